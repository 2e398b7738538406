/*
 * Holds one request's address, method, headers and body, shared between a connection thread and
 * the client's hooks on the IO thread. The accessors here take one mutex and return copies, so no
 * caller keeps a reference into guarded state. Setters do nothing while the request is read-only;
 * the proxy opens it with SetReadOnly(false) around hooks that may edit it.
 */
#include "net/ResourceRequest.h"

#include <strings.h>

#include <atomic>

namespace cef_webkit {

namespace {
// Atomic because several connection threads may create requests at once; the first one gets 1.
std::atomic<uint64> g_next_identifier{1};
}  // namespace

ResourceRequest::ResourceRequest(const std::string& url, const std::string& method,
                                 const HeaderMap& headers, TransitionType transition)
    : identifier_(g_next_identifier++),
      transition_(transition),
      url_(url),
      method_(method),
      headers_(headers) {}

bool ResourceRequest::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

// Leaves the locking to url(): std::mutex is not recursive, so taking lock_ here too would
// deadlock.
CefString ResourceRequest::GetURL() { return url(); }

CefString ResourceRequest::GetMethod() { return method(); }

void ResourceRequest::SetURL(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_) url_ = url.ToString();
}

void ResourceRequest::SetMethod(const CefString& method) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_) method_ = method.ToString();
}

CefString ResourceRequest::GetReferrerURL() {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& header : headers_) {
    if (strcasecmp(header.first.ToString().c_str(), "Referer") == 0) return header.second;
  }
  return CefString();
}

void ResourceRequest::GetHeaderMap(HeaderMap& headers) {
  std::lock_guard<std::mutex> guard(lock_);
  headers = headers_;
}

void ResourceRequest::SetHeaderMap(const HeaderMap& headers) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_) headers_ = headers;
}

void ResourceRequest::SetReadOnly(bool read_only) {
  std::lock_guard<std::mutex> guard(lock_);
  read_only_ = read_only;
}

std::string ResourceRequest::url() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

std::string ResourceRequest::method() {
  std::lock_guard<std::mutex> guard(lock_);
  return method_;
}

CefRequest::HeaderMap ResourceRequest::headers() {
  std::lock_guard<std::mutex> guard(lock_);
  return headers_;
}

CefRefPtr<CefPostData> ResourceRequest::GetPostData() {
  std::lock_guard<std::mutex> guard(lock_);
  return post_data_;
}

// Ignores read_only_, unlike the setters above, as the proxy itself supplies the body.
void ResourceRequest::KeepPostData(CefRefPtr<CefPostData> post_data) {
  std::lock_guard<std::mutex> guard(lock_);
  post_data_ = post_data;
}

}  // namespace cef_webkit
