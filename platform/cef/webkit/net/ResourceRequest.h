// A request that passed through the framework's proxy, as the client's
// resource hooks see it. Any thread; one lock.
#pragma once

#include <mutex>
#include <string>

#include "include/cef_request.h"

namespace cef_webkit {

class ResourceRequest : public CefRequest {
 public:
  ResourceRequest(const std::string& url, const std::string& method, const HeaderMap& headers,
                  TransitionType transition);

  bool IsReadOnly() override;
  CefString GetURL() override;
  CefString GetMethod() override;
  TransitionType GetTransitionType() override { return transition_; }
  void SetURL(const CefString& url) override;
  void SetMethod(const CefString& method) override;
  CefString GetReferrerURL() override;
  void GetHeaderMap(HeaderMap& headers) override;
  void SetHeaderMap(const HeaderMap& headers) override;
  uint64 GetIdentifier() override { return identifier_; }
  CefRefPtr<CefPostData> GetPostData() override;
  // The body as the engine sent it; the client cannot replace it.
  void KeepPostData(CefRefPtr<CefPostData> post_data);

  void SetReadOnly(bool read_only);
  std::string url();
  std::string method();
  HeaderMap headers();

 private:
  const uint64 identifier_;
  const TransitionType transition_;
  std::mutex lock_;
  std::string url_;
  std::string method_;
  HeaderMap headers_;
  CefRefPtr<CefPostData> post_data_;
  bool read_only_ = true;

  IMPLEMENT_REFCOUNTING(ResourceRequest);
};

}  // namespace cef_webkit
