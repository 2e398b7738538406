// The page the program shows in a frame whose load failed.
#pragma once

#include <string>

#include "include/cef_frame.h"
#include "include/internal/cef_types_browser.h"

namespace client {

// The failed address and the error code's name, escaped; `other_info` is
// HTML the program built itself and goes in as it is.
std::string ErrorPageHtml(const std::string& failed_url, cef_errorcode_t error_code,
                          const std::string& other_info);

// Loads that page into `frame` as a data address.
void LoadErrorPage(CefRefPtr<CefFrame> frame, const std::string& failed_url,
                   cef_errorcode_t error_code, const std::string& other_info);

}  // namespace client
