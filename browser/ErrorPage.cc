/*
 * Turns a load failure into a small HTML document and shows it in the frame that failed.
 * LoadErrorPage builds the document and wraps it in a data address, so displaying it needs no
 * network. The failed address is escaped on the way in, but the extra information is not, so
 * callers must escape that themselves.
 */
#include "ErrorPage.h"

#include <tinyxml2.h>

#include "test_runner.h"

namespace client {

std::string EscapeHtml(const std::string& text) {
  // The printer escapes an attribute value's quotes as well as <, > and &.
  tinyxml2::XMLPrinter printer(nullptr, true);
  printer.OpenElement("a", true);
  printer.PushAttribute("v", text.c_str());
  printer.CloseElement(true);
  // For the text R&D the escaped value has seven characters; the head is six long and the tail is
  // found at 13, so substr(6, 7) returns just the value. Quotes inside the value are escaped, so
  // the last match of the tail is the real end. Output of another shape gives an empty string.
  const std::string element = printer.CStr();
  const std::string head = "<a v=\"";
  const size_t tail = element.rfind("\"/>");
  if (element.compare(0, head.size(), head) != 0 || tail == std::string::npos) return std::string();
  return element.substr(head.size(), tail - head.size());
}

std::string BuildErrorPage(const std::string& failed_url, cef_errorcode_t error_code,
                           const std::string& other_info_html) {
  // Escaped once for two places: the link's quoted attribute and its visible text.
  const std::string url = EscapeHtml(failed_url);
  std::string page =
      "<html><head><title>Page failed to load</title></head><body bgcolor=\"white\">"
      "<h3>Page failed to load.</h3>URL: <a href=\"" +
      url + "\">" + url + "</a><br/>Error: " + test_runner::GetErrorString(error_code) + " (" +
      std::to_string(static_cast<int>(error_code)) + ")";
  if (!other_info_html.empty()) page += "<br/>" + other_info_html;
  page += "</body></html>";
  return page;
}

void LoadErrorPage(CefRefPtr<CefFrame> frame, const std::string& failed_url,
                   cef_errorcode_t error_code, const std::string& other_info_html) {
  if (!frame) return;
  frame->LoadURL(test_runner::GetDataURI(BuildErrorPage(failed_url, error_code, other_info_html),
                                         "text/html"));
}

}  // namespace client
