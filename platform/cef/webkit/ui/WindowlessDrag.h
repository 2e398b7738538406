// Drag and drop of a windowless browser. The engine's own drag needs a
// pointer grab on a real window, which an off-screen window has not, so
// both directions go through the page, in a script world of their own that
// the page's scripts cannot reach:
// - a drag the user starts in the page: the page's trusted dragstart (after
//   the page's handlers) is read for the link, text, markup and image it
//   carries, the engine's drag is cancelled, and the render handler's
//   StartDragging runs the platform's drag; its end reaches the page as
//   dragend;
// - a drag over the view: dragenter, dragover, dragleave and drop are
//   dispatched at the element under the point with the drag's data, the
//   page's answer becomes the drag cursor (UpdateDragCursor), and a drop on
//   an editable element that the page did not take inserts the text there.
// UI thread only.
#pragma once

#include <json/json.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_drag_data.h"
#include "include/cef_render_handler.h"

namespace cef_webkit {

class WindowlessDrag {
 public:
  WindowlessDrag(CefRefPtr<CefBrowser> browser, WebKitWebView* web_view);
  ~WindowlessDrag();
  WindowlessDrag(const WindowlessDrag&) = delete;
  WindowlessDrag& operator=(const WindowlessDrag&) = delete;

  void TargetEnter(CefRefPtr<CefDragData> data, const CefMouseEvent& event, uint32_t allowed_ops);
  void TargetOver(const CefMouseEvent& event, uint32_t allowed_ops);
  void TargetLeave();
  void TargetDrop(const CefMouseEvent& event);
  void SourceEndedAt(int x, int y, uint32_t operation);
  void SourceSystemDragEnded();

  // The page's effectAllowed as operations.
  static uint32_t OperationsForEffect(const std::string& effect_allowed);
  // The drag data a page's drag start carries; null for a message that is
  // not one.
  static CefRefPtr<CefDragData> DataFromPage(const Json::Value& message);

 private:
  static void OnMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                        gpointer self);
  static void OnTargetAnswer(GObject* view, GAsyncResult* result, gpointer data);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void Install();
  void StartFromPage(const Json::Value& message);
  void Run(const std::string& script, bool answers_cursor);
  void UpdateCursor(uint32_t operation);
  // The client's render handler; null once the client went.
  CefRefPtr<CefRenderHandler> Handler() const;

  // Not kept alive: the browser owns this object.
  CefBrowser* browser_;
  WebKitWebView* web_view_;
  WebKitUserContentManager* manager_;
  // By id, so no answer keeps the browser alive.
  const int browser_id_;
  gulong message_handler_ = 0;
  gulong load_handler_ = 0;
  // Answers of scripts still running hold this, not the object.
  std::shared_ptr<WindowlessDrag*> self_;
  bool source_active_ = false;
};

}  // namespace cef_webkit
