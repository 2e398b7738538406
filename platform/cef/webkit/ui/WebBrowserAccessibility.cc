// A windowless browser's accessibility tree: the page's process computes it
// (renderer/PageAccessibility) and sends it as the framework's tree events
// in JSON; they reach the accessibility handler of the client's render
// handler as values.
#include <cstring>
#include <string>

#include "channel/UserMessages.h"
#include "framework/FrameworkLog.h"
#include "services/JsonValueReader.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

// A page's tree is large but not unbounded: a report past this is refused
// rather than held in memory twice over.
constexpr size_t kMaxTreeJson = 32u << 20;

}  // namespace

void WebBrowser::SendAccessibilityState() {
  bool on = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    on = accessibility_on_;
  }
  SendToPage(messages::kAccessibility, g_variant_new("(b)", on ? TRUE : FALSE));
}

void WebBrowser::OnPageAccessibility(GVariant* parameters) {
  if (!window_info_.windowless_rendering_enabled) return;
  gsize length = 0;
  const gchar* json = nullptr;
  g_variant_get(parameters, "(&s)", &json);
  length = json ? strlen(json) : 0;
  if (length > kMaxTreeJson) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "accessibility tree too large, refused");
    return;
  }
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefRenderHandler> render = client ? client->GetRenderHandler() : nullptr;
  CefRefPtr<CefAccessibilityHandler> handler = render ? render->GetAccessibilityHandler() : nullptr;
  if (!handler) return;
  std::string error;
  CefRefPtr<CefValue> value = JsonValueReader::Parse(std::string(json, length), 0, &error);
  if (!value) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "malformed accessibility tree refused: " + error);
    return;
  }
  handler->OnAccessibilityTreeChange(value);
}

}  // namespace cef_webkit
