/*
 * Presents one engine frame to the client as a CefFrame. Script and navigation go through
 * MainWorld, which gives null once the engine frame is gone, so those calls then do nothing or
 * report failure. The weak reference taken in the constructor ends in one of three ways: the
 * engine's notice, Detach or the destructor; a null frame_ records that it has ended. page_ is a
 * plain pointer that Detach clears, so it is checked before it is followed.
 */
#include "renderer/RendererFrame.h"

#include "renderer/RendererPage.h"

namespace cef_webkit {

RendererFrame::RendererFrame(RendererPage* page, WebKitFrame* frame, int64 id, bool main)
    : page_(page), frame_(frame), id_(id), main_(main) {
  // A notice instead of a reference: the frame's lifetime stays with the engine.
  g_object_weak_ref(G_OBJECT(frame_), &RendererFrame::OnFrameGone, this);
}

RendererFrame::~RendererFrame() {
  if (frame_) g_object_weak_unref(G_OBJECT(frame_), &RendererFrame::OnFrameGone, this);
}

void RendererFrame::OnFrameGone(gpointer self, GObject*) {
  auto* frame = static_cast<RendererFrame*>(self);
  // The weak reference is already spent when this runs. Clearing frame_ first keeps Detach, which
  // the page calls next, from trying to remove it again.
  frame->frame_ = nullptr;
  // The page erases its entry for this frame during the call below, and that may be the last
  // reference.
  CefRefPtr<RendererFrame> keep(frame);
  if (frame->page_) frame->page_->OnFrameGone(frame);
}

bool RendererFrame::IsFocused() { return page_ && page_->focused_frame_id() == id_; }

CefRefPtr<CefFrame> RendererFrame::GetParent() {
  if (main_ || !page_) return nullptr;
  // The parent is unknown when its window was out of the script's reach (id 0) or when it is gone
  // already; the main frame then stands in for it.
  CefRefPtr<CefFrame> parent = page_->GetFrame(parent_id_);
  return parent ? parent : page_->GetMainFrame();
}

CefString RendererFrame::GetURL() {
  const gchar* uri = frame_ ? webkit_frame_get_uri(frame_) : nullptr;
  return uri ? uri : "";
}

CefRefPtr<CefBrowser> RendererFrame::GetBrowser() { return page_; }

JSCContext* RendererFrame::MainWorld() {
  return frame_ ? webkit_frame_get_js_context(frame_) : nullptr;
}

void RendererFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                      int start_line) {
  JSCContext* js = MainWorld();
  if (!js) return;
  const std::string text = code.ToString();
  const std::string url = script_url.ToString();
  // The address and line only label the code in errors. A start line below 1 counts as 1.
  GObject* result = G_OBJECT(jsc_context_evaluate_with_source_uri(
      js, text.c_str(), static_cast<gssize>(text.size()), url.c_str(),
      static_cast<guint>(start_line > 0 ? start_line : 1)));
  if (result) g_object_unref(result);
  // Thrown out of the code as out of a page's own script: reported, and the
  // frame goes on.
  if (JSCException* exception = jsc_context_get_exception(js)) {
    char* message = jsc_exception_to_string(exception);
    // Owned by the exception, so it is copied into `where` before the exception is cleared.
    const char* source = jsc_exception_get_source_uri(exception);
    // The client's handler, reached through OnUncaught, may drop the last other reference to this
    // frame.
    CefRefPtr<RendererFrame> keep(this);
    const std::string what = message ? message : "exception";
    const std::string where = source ? source : url;
    const int line = static_cast<int>(jsc_exception_get_line_number(exception));
    const int column = static_cast<int>(jsc_exception_get_column_number(exception));
    g_free(message);
    jsc_context_clear_exception(js);
    // Checked only now, because the code that just ran may have led to Detach.
    if (page_) page_->OnUncaught(id_, what, where, line, column);
  }
  g_object_unref(js);
}

// Unlike ExecuteJavaScript, an exception goes back to the caller as text and is not reported to
// the page's handler.
bool RendererFrame::Evaluate(const std::string& script, std::string* out) {
  JSCContext* js = MainWorld();
  if (!js) {
    *out = "the frame is gone";
    return false;
  }
  JSCValue* value = jsc_context_evaluate(js, script.c_str(), static_cast<gssize>(script.size()));
  bool ok = true;
  if (JSCException* exception = jsc_context_get_exception(js)) {
    const char* message = jsc_exception_get_message(exception);
    *out = message ? message : "exception";
    ok = false;
    jsc_context_clear_exception(js);
  } else {
    char* json = value ? jsc_value_to_json(value, 0) : nullptr;
    *out = json ? json : "null";
    g_free(json);
  }
  if (value) g_object_unref(value);
  g_object_unref(js);
  return ok;
}

void RendererFrame::LoadURL(const CefString& url) {
  JSCContext* js = MainWorld();
  if (!js) return;
  // Handed over as a value and not pasted into the script, so quotes and backslashes in the
  // address need no escaping.
  JSCValue* location = jsc_value_new_string(js, url.ToString().c_str());
  jsc_context_set_value(js, "__vantirNavigateTo", location);
  JSCValue* done = jsc_context_evaluate(js, "location.href = __vantirNavigateTo; "
                                            "delete window.__vantirNavigateTo;", -1);
  if (done) g_object_unref(done);
  jsc_context_clear_exception(js);
  g_object_unref(location);
  g_object_unref(js);
}

// A second call finds frame_ null and skips the removal.
void RendererFrame::Detach() {
  if (frame_) g_object_weak_unref(G_OBJECT(frame_), &RendererFrame::OnFrameGone, this);
  frame_ = nullptr;
  page_ = nullptr;
}

}  // namespace cef_webkit
