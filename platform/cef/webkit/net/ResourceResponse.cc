/*
 * Keeps the fields of one response behind a single lock, so hooks on several threads can read and
 * change them. Two macros generate the plain accessors: a getter returns a copy made under the
 * lock, and a setter does nothing while read_only_ is set. SetReadOnly flips that switch and is
 * not bound by it.
 */
#include "net/ResourceResponse.h"

#include <strings.h>

namespace cef_webkit {

#define RESPONSE_GETTER(type, name, field)       \
  type ResourceResponse::name() {                \
    std::lock_guard<std::mutex> guard(lock_);    \
    return field;                                \
  }
// The flag is tested under the same lock as the write, so no setter changes a field once
// SetReadOnly(true) has returned. A refused write gives the caller no sign.
#define RESPONSE_SETTER(type, name, field, value_expression) \
  void ResourceResponse::name(type value) {                  \
    std::lock_guard<std::mutex> guard(lock_);                \
    if (!read_only_) field = value_expression;               \
  }

RESPONSE_GETTER(bool, IsReadOnly, read_only_)
RESPONSE_GETTER(cef_errorcode_t, GetError, error_)
RESPONSE_GETTER(int, GetStatus, status_)
RESPONSE_GETTER(CefString, GetStatusText, status_text_)
RESPONSE_GETTER(CefString, GetMimeType, mime_type_)
RESPONSE_GETTER(CefString, GetURL, url_)
RESPONSE_SETTER(cef_errorcode_t, SetError, error_, value)
RESPONSE_SETTER(int, SetStatus, status_, value)
RESPONSE_SETTER(const CefString&, SetStatusText, status_text_, value.ToString())
RESPONSE_SETTER(const CefString&, SetMimeType, mime_type_, value.ToString())
RESPONSE_SETTER(const CefString&, SetURL, url_, value.ToString())
RESPONSE_SETTER(const HeaderMap&, SetHeaderMap, headers_, value)

#undef RESPONSE_GETTER
#undef RESPONSE_SETTER

CefString ResourceResponse::GetHeader(const CefString& name) {
  const std::string wanted = name.ToString();
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& header : headers_) {
    // Case does not matter: "content-type" finds "Content-Type". Of repeated names only the first
    // in the map's order is returned; GetHeaderMap gives them all.
    if (strcasecmp(header.first.ToString().c_str(), wanted.c_str()) == 0) return header.second;
  }
  return CefString();
}

void ResourceResponse::GetHeaderMap(HeaderMap& header_map) {
  std::lock_guard<std::mutex> guard(lock_);
  header_map = headers_;
}

void ResourceResponse::SetReadOnly(bool read_only) {
  std::lock_guard<std::mutex> guard(lock_);
  read_only_ = read_only;
}

CefResponse::HeaderMap ResourceResponse::headers() {
  std::lock_guard<std::mutex> guard(lock_);
  return headers_;
}

}  // namespace cef_webkit
