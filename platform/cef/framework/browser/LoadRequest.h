// What the loader is asked for and what it gives back.
#pragma once

#include <cstdint>
#include <string>

#include "include/internal/cef_types_browser.h"

namespace cef_framework {

struct LoadRequest {
  std::string url;
  int browser_id = 0;
  int64_t frame_id = 0;
  // A script's src, not a frame's document.
  bool is_subresource = false;
};

struct LoadResult {
  cef_errorcode_t error = ERR_NONE;
  int http_status = 0;
  std::string url;
  std::string mime_type;
  std::string body;

  static LoadResult Failure(cef_errorcode_t error, const std::string& url) {
    LoadResult result;
    result.error = error;
    result.url = url;
    return result;
  }
};

// Bodies past this are refused with ERR_FILE_TOO_BIG, so a document always
// fits in one channel frame.
constexpr size_t kMaxBodyBytes = 16u * 1024u * 1024u;

}  // namespace cef_framework
