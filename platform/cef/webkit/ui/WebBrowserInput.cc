// A browser's keys, focus, drags and developer tools over the engine: key
// presses reach the keyboard handler before the page, the view's focus
// passes the focus handler, drags entering the view pass the drag handler,
// and the developer tools are the engine's inspector in a browser of their
// own.
#include <json/json.h>

#include <algorithm>
#include <deque>

#include "PlatformJournal.h"
#include "framework/FrameworkLog.h"
#include "framework/browser/BrowserView.h"
#include "framework/browser/FunctionTask.h"
#include "ui/BrowserList.h"
#include "ui/ContextMenus.h"
#include "ui/DragData.h"
#include "ui/KeyEvents.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;
using cef_framework::OnThread;
using cef_framework::PostFunction;

namespace {

// Puts the client's handlers between GTK's signals and the engine's view: a handler's refusal
// stops the signal, anything else lets the engine go on. Developer tools are a second WebBrowser,
// and the two browsers know each other only by id, through devtools_id_ and inspected_id_, looked
// up in BrowserList at each use. ShowDevTools creates that browser and connects the inspector's
// signals before it shows the inspector, whose view OpenDevToolsPage then places in the waiting
// overlay. DropInput undoes these ties for either side.
const char kDevToolsUrl[] = "chrome-devtools://devtools/devtools_app.html";
// Keys remembered per browser to know the engine's second delivery.
constexpr size_t kRecentKeys = 32;

// Drag actions as the framework's operation bits.
uint32_t DragOperations(GdkDragAction actions) {
  static const struct {
    GdkDragAction action;
    uint32_t operation;
  } kActions[] = {
      {GDK_ACTION_COPY, DRAG_OPERATION_COPY},   {GDK_ACTION_LINK, DRAG_OPERATION_LINK},
      {GDK_ACTION_MOVE, DRAG_OPERATION_MOVE},   {GDK_ACTION_PRIVATE, DRAG_OPERATION_PRIVATE},
      {GDK_ACTION_ASK, DRAG_OPERATION_GENERIC},
  };
  uint32_t operations = 0;
  // The two sets of bits have different values, so each one is translated: copy and move together
  // are 2 | 4 = 6 in GDK and become 1 | 16 = 17. An action outside the table adds nothing, and no
  // match gives 0.
  for (const auto& entry : kActions) {
    if (actions & entry.action) operations |= entry.operation;
  }
  return operations;
}

}  // namespace

// These handlers run before the view's own default ones, which is why a TRUE from a key or drag
// handler keeps the event from the page. The signals hold a bare pointer to the browser, not a
// reference.
void WebBrowser::ConnectInputSignals() {
  g_signal_connect(web_view_, "key-press-event", G_CALLBACK(OnKeyEvent), this);
  g_signal_connect(web_view_, "key-release-event", G_CALLBACK(OnKeyEvent), this);
  g_signal_connect(web_view_, "grab-focus", G_CALLBACK(OnGrabFocus), this);
  g_signal_connect(web_view_, "drag-motion", G_CALLBACK(OnDragMotion), this);
  g_signal_connect(web_view_, "drag-drop", G_CALLBACK(OnDragDrop), this);
  g_signal_connect(web_view_, "context-menu", G_CALLBACK(ContextMenus::OnContextMenu), this);
}

// ---- Keys ----

gboolean WebBrowser::OnKeyEvent(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  // Holds the browser for the length of the client's call, which may let go of the last other
  // reference.
  CefRefPtr<WebBrowser> keep(browser);
  CefRefPtr<CefClient> client = browser->LiveClient();
  CefRefPtr<CefKeyboardHandler> handler = client ? client->GetKeyboardHandler() : nullptr;
  if (!handler) return FALSE;
  // A key the page did not take comes back once more from the engine, for
  // the window's shortcuts: the handler hears each key once.
  const KeySeen seen{event->type, event->time, event->keyval, event->state,
                     event->hardware_keycode};
  // An event without a time cannot be told from an earlier one like it, so it goes to the handler
  // unchecked and is not remembered. For the others a press and its release differ by type and
  // both get through.
  if (event->time != GDK_CURRENT_TIME) {
    std::deque<KeySeen>& recent = browser->recent_keys_;
    // FALSE and not TRUE for the second delivery: the handler has had its say, and the window's
    // shortcuts still need the key.
    if (std::find(recent.begin(), recent.end(), seen) != recent.end()) return FALSE;
    // The engine answers in order, within a few keys.
    recent.push_back(seen);
    if (recent.size() > kRecentKeys) recent.pop_front();
  }
  const CefKeyEvent key = KeyEventFromGdk(*event);
  bool is_shortcut = false;
  if (handler->OnPreKeyEvent(browser, key, reinterpret_cast<GdkEvent*>(event), &is_shortcut))
    return TRUE;
  return FALSE;
}

// Types one key as a press and a release through the top-level window, so it takes the same way as
// a real key and meets OnKeyEvent as well. The result only says that the events were dispatched,
// not that the page used them; `error` is written on failure alone.
bool WebBrowser::SendKey(guint keyval, GdkModifierType state, std::string* error) {
  if (web_view_ == nullptr || !gtk_widget_get_realized(GTK_WIDGET(web_view_))) {
    *error = "the browser shows no page to type into";
    return false;
  }
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(web_view_));
  GdkWindow* window = gtk_widget_get_window(toplevel);
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 hardware = 0;
  // A keyval may sit on several keys; the first is taken. One that the keymap lacks is still sent,
  // with hardware code 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    hardware = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  // Each key of its own time, as the window system stamps them.
  static guint32 last_time = 0;
  const guint32 now = static_cast<guint32>(g_get_monotonic_time() / 1000);
  // Times must rise even within one millisecond, or OnKeyEvent would take a repeated key for the
  // engine's second delivery. With the clock at 5000 for three calls, the keys get 5000, 5001 and
  // 5002. The counter is shared by all browsers.
  last_time = now > last_time ? now : last_time + 1;
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops the event's window reference and frees its string, so the event needs a
    // reference and an allocated copy of its own.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = FALSE;
    event->key.time = last_time;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.hardware_keycode = hardware;
    event->key.length = 0;
    event->key.string = g_strdup("");
    if (keyboard != nullptr) gdk_event_set_device(event, keyboard);
    // As the window system delivers it: the window passes it to its focus.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  return true;
}

// ---- Focus ----

void WebBrowser::TakeFocus(cef_focus_source_t source) {
  if (web_view_ == nullptr) return;
  CefRefPtr<WebBrowser> keep(this);
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefFocusHandler> handler = client ? client->GetFocusHandler() : nullptr;
  if (handler && handler->OnSetFocus(this, source)) return;
  // The grab emits "grab-focus" at once, which lands in OnGrabFocus; the flag keeps the client
  // from being asked a second time for the same focus.
  focus_allowed_ = true;
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  focus_allowed_ = false;
  if (handler) handler->OnGotFocus(this);
}

void WebBrowser::OnGrabFocus(GtkWidget* widget, gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  if (browser->focus_allowed_) return;
  CefRefPtr<WebBrowser> keep(browser);
  CefRefPtr<CefClient> client = browser->LiveClient();
  CefRefPtr<CefFocusHandler> handler = client ? client->GetFocusHandler() : nullptr;
  if (handler && handler->OnSetFocus(browser, FOCUS_SOURCE_SYSTEM)) {
    // Focus that did not come through TakeFocus, such as from a click, is refused by ending the
    // signal before GTK's default handler moves the focus.
    g_signal_stop_emission_by_name(widget, "grab-focus");
  }
}

bool WebBrowser::HasKeyboardFocus() const {
  // True when the view is the focus widget inside its window, even if that window is not the
  // active one.
  return web_view_ != nullptr && gtk_widget_is_focus(GTK_WIDGET(web_view_));
}

// ---- Drags ----

gboolean WebBrowser::OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                  gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  CefRefPtr<WebBrowser> keep(browser);
  // Motion is signalled again and again during one drag; once refused, the drag is answered here
  // without asking the client again.
  if (context == browser->refused_drag_) {
    // An action of 0 tells the source that no drop is possible here, and TRUE keeps the view's own
    // handler from answering otherwise.
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }
  CefRefPtr<CefClient> client = browser->LiveClient();
  CefRefPtr<CefDragHandler> handler = client ? client->GetDragHandler() : nullptr;
  if (!handler) return FALSE;
  const uint32_t operations = DragOperations(gdk_drag_context_get_actions(context));
  CefRefPtr<CefDragData> data = DragData::FromContext(context);
  const bool refused =
      handler->OnDragEnter(browser, data, static_cast<cef_drag_operations_mask_t>(operations));
  Json::Value entry(Json::objectValue);
  entry["kind"] = "drag_enter";
  entry["browser"] = browser->id_;
  entry["operations"] = operations;
  entry["refused"] = refused;
  platform::PlatformJournal::Record(entry);
  if (!refused) return FALSE;
  // Weak: the drag ends and goes, and a later one may reuse its address.
  if (browser->refused_drag_ != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(browser->refused_drag_),
                                 reinterpret_cast<gpointer*>(&browser->refused_drag_));
  // The earlier drag's weak pointer is removed before this: it watches the same field and would
  // clear it when that drag ends, though the field now names the new one.
  browser->refused_drag_ = context;
  g_object_add_weak_pointer(G_OBJECT(context),
                            reinterpret_cast<gpointer*>(&browser->refused_drag_));
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean WebBrowser::OnDragDrop(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  if (context != browser->refused_drag_) return FALSE;
  // The source is told that the drop failed and that it must not delete its data.
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

// ---- Developer tools ----

bool WebBrowser::HasDevTools() {
  std::lock_guard<std::mutex> guard(lock_);
  // Tells only whether an id is held; it does not look the browser up.
  return devtools_id_ != 0;
}

void WebBrowser::ShowDevTools(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                              const CefBrowserSettings&, const CefPoint& inspect_element_at) {
  CefRefPtr<WebBrowser> self(this);
  if (!OnThread(TID_UI)) {
    // The task holds a reference to the browser until it runs. The settings are not used, so an
    // empty set goes along.
    PostFunction(TID_UI, [self, window_info, client, inspect_element_at] {
      self->ShowDevTools(window_info, client, CefBrowserSettings(), inspect_element_at);
    });
    return;
  }
  if (web_view_ == nullptr) return;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(web_view_);
  int devtools_id = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    devtools_id = devtools_id_;
  }
  // Tools already open are shown again, not made twice. An id whose browser has left the list
  // counts as none, and a new browser replaces it.
  if (devtools_id != 0 && BrowserList::Get().Find(devtools_id)) {
    ShowInspector(inspect_element_at);
    return;
  }
  CefRefPtr<WebBrowser> devtools = CreateDevTools(window_info, client, self);
  if (!devtools) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Must be set before ShowInspector: OnInspectorOpenWindow finds the tools' browser by this id.
    devtools_id_ = devtools->id_;
  }
  // The inspector outlives one opening of the tools, so handlers left from an earlier one go
  // first; otherwise each signal would be answered twice.
  g_signal_handlers_disconnect_by_data(inspector, this);
  g_signal_connect(inspector, "open-window", G_CALLBACK(OnInspectorOpenWindow), this);
  g_signal_connect(inspector, "attach", G_CALLBACK(OnInspectorAttach), this);
  g_signal_connect(inspector, "closed", G_CALLBACK(OnInspectorClosed), this);
  ShowInspector(inspect_element_at);
}

void WebBrowser::ShowInspector(const CefPoint& inspect_element_at) {
  // The engine inspects an element only from its own menu's entry, at the
  // point that menu was opened.
  if (!inspect_element_at.IsEmpty() &&
      ContextMenus::InspectElementAt(id_, inspect_element_at.x, inspect_element_at.y))
    return;
  if (!inspect_element_at.IsEmpty()) {
    FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                        "no menu at that point: the developer tools open on the page");
  }
  // Reached without a point, or when no menu entry fits it. The engine answers with "open-window"
  // or "attach", and both lead to OpenDevToolsPage.
  webkit_web_inspector_show(webkit_web_view_get_inspector(web_view_));
}

void WebBrowser::CloseDevTools() {
  CefRefPtr<WebBrowser> self(this);
  // Posted even from the UI thread, so the close never runs inside the caller's own call.
  PostFunction(TID_UI, [self] {
    int devtools_id = 0;
    {
      std::lock_guard<std::mutex> guard(self->lock_);
      devtools_id = self->devtools_id_;
    }
    if (CefRefPtr<WebBrowser> devtools = BrowserList::Get().Find(devtools_id))
      devtools->CloseBrowser(false);
  });
}

CefRefPtr<WebBrowser> WebBrowser::CreateDevTools(const CefWindowInfo& window_info,
                                                 CefRefPtr<CefClient> client,
                                                 CefRefPtr<WebBrowser> inspected) {
  CefRefPtr<WebBrowser> browser;
  // The browser is built inside the list's call because its constructor needs the id the list
  // gives out. An id of 0 means it was not added.
  const int id = BrowserList::Get().Add([&](int new_id) {
    browser = new WebBrowser(new_id, window_info, client, nullptr, inspected->request_context_);
    return browser;
  });
  if (id == 0) return nullptr;
  CefRefPtr<WebFrame> main_frame =
      new WebFrame(browser, BrowserList::NextMainFrameId(), nullptr, std::string());
  {
    // The main frame is in place before OnAfterCreated, so a client that asks for it there finds
    // it.
    std::lock_guard<std::mutex> guard(browser->lock_);
    browser->main_frame_ = main_frame;
    browser->frames_[main_frame->id()] = main_frame;
    browser->focused_frame_id_ = main_frame->id();
  }
  browser->inspected_id_ = inspected->id_;
  // The inspector's own view comes into this box once the engine opens it.
  browser->overlay_ = gtk_overlay_new();
  // Turns the new widget's floating reference into one the browser owns; DropInput gives it back.
  g_object_ref_sink(browser->overlay_);
  browser->MakeView();
  browser->PlaceWebView();
  if (client) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler())
      handler->OnAfterCreated(browser.get());
  }
  // Stays loading until OpenDevToolsPage has the inspector's view.
  browser->SetLoading(true);
  browser->ReportAddress(kDevToolsUrl);
  return browser;
}

gboolean WebBrowser::OnInspectorOpenWindow(WebKitWebInspector*, gpointer self) {
  auto* inspected = static_cast<WebBrowser*>(self);
  CefRefPtr<WebBrowser> devtools = BrowserList::Get().Find(inspected->devtools_id_);
  if (!devtools) return FALSE;
  // TRUE tells the engine that the inspector has its window; after FALSE it opens one of its own.
  return devtools->OpenDevToolsPage() ? TRUE : FALSE;
}

bool WebBrowser::OpenDevToolsPage() {
  CefRefPtr<WebBrowser> inspected = BrowserList::Get().Find(inspected_id_);
  if (!inspected || inspected->web_view_ == nullptr || overlay_ == nullptr) return false;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(inspected->web_view_);
  GtkWidget* page = GTK_WIDGET(webkit_web_inspector_get_web_view(inspector));
  if (page == nullptr) return false;
  // The signals can come again for a view that is already placed, and GTK allows a widget only one
  // parent.
  if (gtk_widget_get_parent(page) == nullptr) gtk_container_add(GTK_CONTAINER(overlay_), page);
  gtk_widget_show_all(overlay_);
  SetLoading(false);
  return true;
}

// Asked to attach to the page, the inspector goes to its own window too.
gboolean WebBrowser::OnInspectorAttach(WebKitWebInspector* inspector, gpointer self) {
  return OnInspectorOpenWindow(inspector, self);
}

void WebBrowser::OnInspectorClosed(WebKitWebInspector*, gpointer self) {
  auto* inspected = static_cast<WebBrowser*>(self);
  int devtools_id = 0;
  {
    std::lock_guard<std::mutex> guard(inspected->lock_);
    // Copied out so that the lock is not held during CloseBrowser: DropInput takes this same
    // mutex, which is not recursive.
    devtools_id = inspected->devtools_id_;
  }
  if (CefRefPtr<WebBrowser> devtools = BrowserList::Get().Find(devtools_id))
    devtools->CloseBrowser(true);
}

// Serves both kinds of browser: the first part closes the tools that inspect this one, and the
// part after the inspected_id_ check takes down a tools browser's own view and widgets.
void WebBrowser::DropInput() {
  ContextMenus::Forget(id_);
  if (refused_drag_ != nullptr) {
    // The weak pointer is the address of a field in this object; left in place, the drag's end
    // would write to it after the browser is gone.
    g_object_remove_weak_pointer(G_OBJECT(refused_drag_),
                                 reinterpret_cast<gpointer*>(&refused_drag_));
    refused_drag_ = nullptr;
  }
  // The inspected page goes: its developer tools go with it.
  int devtools_id = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    devtools_id = devtools_id_;
    // Cleared before the tools are closed, so their own DropInput finds no id of theirs here to
    // clear.
    devtools_id_ = 0;
  }
  if (web_view_ != nullptr) {
    // Comes before the tools close, so the inspector's "closed" signal cannot call back into a
    // browser that is being dropped.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(web_view_), this);
  }
  if (CefRefPtr<WebBrowser> devtools = BrowserList::Get().Find(devtools_id))
    devtools->CloseBrowser(true);
  if (inspected_id_ == 0) return;
  // The developer tools' browser: the inspector's view belongs to the engine.
  CefRefPtr<WebBrowser> inspected = BrowserList::Get().Find(inspected_id_);
  inspected_id_ = 0;
  if (inspected) {
    {
      std::lock_guard<std::mutex> guard(inspected->lock_);
      // Only this browser's own id is cleared: if 7 goes while the inspected page already has
      // newer tools with id 9, the 9 stays.
      if (inspected->devtools_id_ == id_) inspected->devtools_id_ = 0;
    }
    if (inspected->web_view_ != nullptr) {
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(inspected->web_view_);
      // Closing the inspector below emits "closed", which would otherwise have OnInspectorClosed
      // close this browser again.
      g_signal_handlers_disconnect_by_data(inspector, inspected.get());
      GtkWidget* page = GTK_WIDGET(webkit_web_inspector_get_web_view(inspector));
      // Destroying a GTK container destroys its children, so the engine's view is taken out before
      // the overlay goes.
      if (page != nullptr && overlay_ != nullptr && gtk_widget_get_parent(page) == overlay_)
        gtk_container_remove(GTK_CONTAINER(overlay_), page);
      webkit_web_inspector_close(inspector);
    }
  }
  if (view_ != nullptr) {
    view_->Detach();
    view_->release();
    view_ = nullptr;
  }
  if (offscreen_ != nullptr) {
    gtk_widget_destroy(offscreen_);
    offscreen_ = nullptr;
  } else if (overlay_ != nullptr) {
    if (GtkWidget* parent = gtk_widget_get_parent(overlay_))
      gtk_container_remove(GTK_CONTAINER(parent), overlay_);
  }
  if (overlay_ != nullptr) {
    // The browser's own reference has kept the pointer valid through the steps above, even if its
    // container was destroyed; it is released last.
    gtk_widget_destroy(overlay_);
    g_object_unref(overlay_);
    overlay_ = nullptr;
  }
}

}  // namespace cef_webkit
