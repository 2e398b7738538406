#include "ErrorPage.h"

#include "HtmlEscape.h"
#include "test_runner.h"

namespace client {

std::string ErrorPageHtml(const std::string& failed_url, cef_errorcode_t error_code,
                          const std::string& other_info) {
  const std::string url = EscapeHtml(failed_url);
  std::string html =
      "<html><head><title>Page failed to load</title></head><body bgcolor=\"white\">"
      "<h3>Page failed to load.</h3>URL: <a href=\"" +
      url + "\">" + url + "</a><br/>Error: " + test_runner::GetErrorString(error_code) + " (" +
      std::to_string(error_code) + ")";
  if (!other_info.empty()) html += "<br/>" + other_info;
  html += "</body></html>";
  return html;
}

void LoadErrorPage(CefRefPtr<CefFrame> frame, const std::string& failed_url,
                   cef_errorcode_t error_code, const std::string& other_info) {
  if (!frame) return;
  frame->LoadURL(
      test_runner::GetDataURI(ErrorPageHtml(failed_url, error_code, other_info), "text/html"));
}

}  // namespace client
