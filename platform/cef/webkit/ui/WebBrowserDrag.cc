// A windowless browser's drags: the host's calls reach the page on the UI
// thread (see WindowlessDrag.h).
#include "framework/browser/FunctionTask.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::OnThread;
using cef_framework::PostFunction;

namespace {

// Runs `work` with the browser's drag on the UI thread: at once when called
// there, so a drag source's end is told in order with its start.
void WithDrag(CefRefPtr<WebBrowser> browser, std::unique_ptr<WindowlessDrag>* drag,
              std::function<void(WindowlessDrag*)> work) {
  if (OnThread(TID_UI)) {
    if (*drag) work(drag->get());
    return;
  }
  PostFunction(TID_UI, [browser, drag, work] {
    if (*drag) work(drag->get());
  });
}

}  // namespace

void WebBrowser::DragTargetDragEnter(CefRefPtr<CefDragData> drag_data, const CefMouseEvent& event,
                                     DragOperationsMask allowed_ops) {
  WithDrag(this, &windowless_drag_, [drag_data, event, allowed_ops](WindowlessDrag* drag) {
    drag->TargetEnter(drag_data, event, allowed_ops);
  });
}

void WebBrowser::DragTargetDragOver(const CefMouseEvent& event, DragOperationsMask allowed_ops) {
  WithDrag(this, &windowless_drag_,
           [event, allowed_ops](WindowlessDrag* drag) { drag->TargetOver(event, allowed_ops); });
}

void WebBrowser::DragTargetDragLeave() {
  WithDrag(this, &windowless_drag_, [](WindowlessDrag* drag) { drag->TargetLeave(); });
}

void WebBrowser::DragTargetDrop(const CefMouseEvent& event) {
  WithDrag(this, &windowless_drag_, [event](WindowlessDrag* drag) { drag->TargetDrop(event); });
}

void WebBrowser::DragSourceEndedAt(int x, int y, DragOperationsMask op) {
  WithDrag(this, &windowless_drag_,
           [x, y, op](WindowlessDrag* drag) { drag->SourceEndedAt(x, y, op); });
}

void WebBrowser::DragSourceSystemDragEnded() {
  WithDrag(this, &windowless_drag_, [](WindowlessDrag* drag) { drag->SourceSystemDragEnded(); });
}

}  // namespace cef_webkit
