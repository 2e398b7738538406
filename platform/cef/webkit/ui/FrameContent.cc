// A frame's source and text, generated pages, mute and the print dialog.
#include <jsc/jsc.h>

#include <memory>

#include <string>

#include "framework/FrameworkLog.h"
#include "framework/browser/FunctionTask.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

using cef_framework::FrameworkLog;
using cef_framework::PostFunction;

// The visitor of one read; deleted by the callback that answers it.
struct VisitRequest {
  CefRefPtr<CefStringVisitor> visitor;
};

// Finishes the read GetSourceIn began. The unique_ptr takes the request back from the raw pointer,
// so it is freed on the early return too; a failed read ends without a call to the visitor.
void OnSourceRead(GObject* resource, GAsyncResult* result, gpointer data) {
  std::unique_ptr<VisitRequest> request(static_cast<VisitRequest*>(data));
  gsize length = 0;
  guchar* bytes =
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result, &length, nullptr);
  if (!bytes) return;
  // The length is passed along, so zero bytes inside the source do not cut it short. Copying first
  // lets the buffer be freed before the visitor runs.
  const std::string source(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  request->visitor->Visit(source);
}

void OnTextRead(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<VisitRequest> request(static_cast<VisitRequest*>(data));
  // The finish call hands over a reference to the value, so it is unreferenced here once its text
  // has been taken.
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!value) return;
  gchar* text = jsc_value_to_string(value);
  g_object_unref(value);
  const std::string copy = text ? text : "";
  g_free(text);
  request->visitor->Visit(copy);
}

// A document without a body gives an empty string instead of a script exception, so the visitor is
// still answered.
const char kTextScript[] = "document.body ? document.body.innerText : ''";

}  // namespace

// Only the main frame's document is reachable from the view.
void WebBrowser::GetSourceIn(int64 frame_id, CefRefPtr<CefStringVisitor> visitor) {
  // The captured reference keeps the browser alive until the task has run. The view and the main
  // frame are tested inside the task, since either may have changed after it was posted.
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, frame_id, visitor] {
    if (!self->web_view_ || !self->main_frame_ || self->main_frame_->id() != frame_id) return;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(self->web_view_);
    if (!resource) return;
    webkit_web_resource_get_data(resource, nullptr, &OnSourceRead, new VisitRequest{visitor});
  });
}

void WebBrowser::GetTextIn(int64 frame_id, CefRefPtr<CefStringVisitor> visitor) {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, frame_id, visitor] {
    if (!self->web_view_ || !self->main_frame_ || self->main_frame_->id() != frame_id) return;
    // The length of -1 marks the script as zero-terminated. The request now belongs to OnTextRead,
    // which deletes it.
    webkit_web_view_evaluate_javascript(self->web_view_, kTextScript, -1, nullptr, nullptr,
                                        nullptr, &OnTextRead, new VisitRequest{visitor});
  });
}

void WebBrowser::LoadStringIn(int64 frame_id, const std::string& html, const std::string& url) {
  CefRefPtr<WebBrowser> self(this);
  // Both strings are captured by value, because the caller's may be gone by the time the task
  // runs.
  PostFunction(TID_UI, [self, frame_id, html, url] {
    if (!self->web_view_ || !self->main_frame_ || self->main_frame_->id() != frame_id) {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          "LoadString: only the main frame can show a generated page");
      return;
    }
    // The page keeps `url` as its address, so it is of that origin.
    webkit_web_view_load_alternate_html(self->web_view_, html.c_str(), url.c_str(), url.c_str());
  });
}

void WebBrowser::SetAudioMuted(bool mute) {
  {
    // The wish is stored at once, so IsAudioMuted gives the new value even before the UI task
    // reaches the view. The block drops the lock before anything is posted.
    std::lock_guard<std::mutex> guard(lock_);
    audio_muted_ = mute;
  }
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, mute] {
    if (self->web_view_) webkit_web_view_set_is_muted(self->web_view_, mute);
  });
}

bool WebBrowser::IsAudioMuted() {
  std::lock_guard<std::mutex> guard(lock_);
  return audio_muted_;
}

void WebBrowser::Print() {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self] {
    if (!self->web_view_) return;
    WebKitPrintOperation* operation = webkit_print_operation_new(self->web_view_);
    // A view that is in no window gets a toplevel that is not a GtkWindow, and the dialog then
    // runs without a parent.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(self->web_view_));
    webkit_print_operation_run_dialog(operation,
                                      GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
    g_object_unref(operation);
  });
}

}  // namespace cef_webkit
