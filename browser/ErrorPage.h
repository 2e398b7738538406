// The generated page that replaces a document that failed to load.
#pragma once

#include <string>

#include "include/cef_frame.h"
#include "include/internal/cef_types_browser.h"

namespace client {

// The text with "&", "<", ">" and both quotes written as entities, for page
// text or an attribute value built from outside text.
std::string EscapeHtml(const std::string& text);

// The document: a heading, the failed address (escaped) as a link, the
// error's name and number, and `other_info_html` (already markup, inserted
// as it is) when not empty.
std::string BuildErrorPage(const std::string& failed_url, cef_errorcode_t error_code,
                           const std::string& other_info_html);

// Loads the document into `frame` as a data address.
void LoadErrorPage(CefRefPtr<CefFrame> frame, const std::string& failed_url,
                   cef_errorcode_t error_code, const std::string& other_info_html);

}  // namespace client
