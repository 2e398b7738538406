// The header by which the web processes tell the framework's proxy which
// browser and frame a request comes from. Its value holds a secret made
// once per run and handed to the web processes at their start, so a page
// (which never sees the header) cannot pass a request off as another
// browser's. Only plain http requests carry it: https travels encrypted
// through the proxy to the site, which must never see the secret.
#pragma once

#include <string>

#include "include/internal/cef_types.h"

namespace cef_webkit {

constexpr char kRequestTagHeader[] = "X-Vantir-Request-Tag";

struct RequestTag {
  int browser_id = 0;
  int64 frame_id = 0;
};

// 32 hexadecimal digits from the system's random source.
std::string MakeTagSecret();
std::string FormatRequestTag(const std::string& secret, const RequestTag& tag);
// False unless `value` is a tag made with `secret`.
bool ParseRequestTag(const std::string& secret, const std::string& value, RequestTag* tag);

}  // namespace cef_webkit
