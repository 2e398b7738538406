// Auto-resize: while the client has it on, the page's process watches the
// main document's content size (renderer/ContentSizeWatch) and reports each
// change; the size within the client's bounds reaches the display
// handler's OnAutoResize.
#include <string>

#include "channel/UserMessages.h"
#include "framework/FrameworkLog.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

void WebBrowser::SetAutoResizeEnabled(bool enabled, const CefSize& min_size,
                                      const CefSize& max_size) {
  if (!enabled) {
    auto_resize_.Disable();
  } else if (!auto_resize_.Enable(min_size, max_size)) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "SetAutoResizeEnabled: bounds " + std::to_string(min_size.width) + "x" +
                            std::to_string(min_size.height) + " to " +
                            std::to_string(max_size.width) + "x" +
                            std::to_string(max_size.height) + " refused; auto-resize is off");
  }
  SendAutoResizeState();
}

void WebBrowser::SendAutoResizeState() {
  SendToPage(messages::kAutoResize, g_variant_new("(b)", auto_resize_.enabled() ? TRUE : FALSE));
}

void WebBrowser::OnPageContentSize(GVariant* parameters) {
  gint32 width = 0;
  gint32 height = 0;
  g_variant_get(parameters, "(ii)", &width, &height);
  CefSize size;
  if (!auto_resize_.Next(width, height, &size)) return;
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefDisplayHandler> handler = client ? client->GetDisplayHandler() : nullptr;
  if (handler) handler->OnAutoResize(this, size);
}

}  // namespace cef_webkit
