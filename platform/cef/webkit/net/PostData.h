// A request body the proxy kept: one element of bytes. Read-only.
#pragma once

#include <string>

#include "include/cef_request.h"

namespace cef_webkit {

// The reference count lets the client hold on to an element after the request that handed it out
// is gone.
class PostDataBytes : public CefPostDataElement {
 public:
  explicit PostDataBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  Type GetType() override { return PDE_TYPE_BYTES; }
  // Empty because the element carries bytes, not the path of a file; GetType tells the client
  // which to ask for.
  CefString GetFile() override { return CefString(); }
  size_t GetBytesCount() override { return bytes_.size(); }
  size_t GetBytes(size_t size, void* bytes) override;

 private:
  const std::string bytes_;
  IMPLEMENT_REFCOUNTING(PostDataBytes);
};

class PostData : public CefPostData {
 public:
  explicit PostData(std::string bytes) : element_(new PostDataBytes(std::move(bytes))) {}
  size_t GetElementCount() override { return 1; }
  // Replaces whatever the caller's vector held, so the result has exactly one entry, matching
  // GetElementCount.
  void GetElements(ElementVector& elements) override { elements.assign(1, element_.get()); }

 private:
  const CefRefPtr<PostDataBytes> element_;
  IMPLEMENT_REFCOUNTING(PostData);
};

}  // namespace cef_webkit
