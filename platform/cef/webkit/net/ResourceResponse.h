// The answer to a proxied request, as the client's resource hooks see it.
// Any thread; one lock.
#pragma once

#include <mutex>
#include <string>

#include "include/cef_response.h"

namespace cef_webkit {

class ResourceResponse : public CefResponse {
 public:
  ResourceResponse() = default;

  bool IsReadOnly() override;
  cef_errorcode_t GetError() override;
  void SetError(cef_errorcode_t error) override;
  int GetStatus() override;
  void SetStatus(int status) override;
  CefString GetStatusText() override;
  void SetStatusText(const CefString& status_text) override;
  CefString GetMimeType() override;
  void SetMimeType(const CefString& mime_type) override;
  CefString GetHeader(const CefString& name) override;
  void GetHeaderMap(HeaderMap& header_map) override;
  void SetHeaderMap(const HeaderMap& header_map) override;
  CefString GetURL() override;
  void SetURL(const CefString& url) override;

  void SetReadOnly(bool read_only);
  // A copy, so the caller can walk it without holding the lock.
  HeaderMap headers();

 private:
  // Guards the fields below. It is not recursive: a method that holds it must not call another
  // accessor of the same object.
  std::mutex lock_;
  // A new response is writable, so it can be filled in before SetReadOnly(true); ResourceRequest
  // starts the other way round.
  bool read_only_ = false;
  cef_errorcode_t error_ = ERR_NONE;
  int status_ = 0;
  std::string status_text_;
  std::string mime_type_;
  HeaderMap headers_;
  std::string url_;

  IMPLEMENT_REFCOUNTING(ResourceResponse);
};

}  // namespace cef_webkit
