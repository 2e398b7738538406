// The user's input for tests and drivers, over the control socket:
//   "key"                 a key press and release typed into a browser
//   "context_menu"        "open" a right-click at x, y; "read" the menu shown
//                         last; "choose" its item with "id"
//   "drag"                a drag offering "operations" enters a browser at x, y
//   "file_dialog_answers" answers of the next file dialogs: paths, lists of
//                         paths (a dialog taking several files), or null
//                         for cancel
//   "alerts"              the alerts shown so far, oldest first
// And the module that ties downloads and the framework's own pages to the
// engine's context.
#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "PlatformJournal.h"
#include "ViewFocusProvider.h"
#include "framework/FrameworkModule.h"
#include "framework/browser/BrowserView.h"
#include "ui/BrowserList.h"
#include "ui/ChromePages.h"
#include "ui/ContextMenus.h"
#include "ui/Downloads.h"
#include "ui/EngineContext.h"
#include "ui/FileDialogs.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

using platform::ControlReply;

// Finds the browser a command names. When it returns null the error has already been sent, so the
// callers just return and must not reply again.
CefRefPtr<WebBrowser> RequestedBrowser(const Json::Value& request, const ControlReply& reply) {
  const Json::Value& id = request["browser"];
  if (!id.isInt()) {
    reply.Error("\"browser\" must be a browser id");
    return nullptr;
  }
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(id.asInt());
  if (!browser) reply.Error("no browser " + std::to_string(id.asInt()));
  return browser;
}

struct NamedModifier {
  const char* name;
  GdkModifierType mask;
};

// Several names share a mask, so "alt" and "option" ask for the same modifier, as do "super" and
// "command".
constexpr NamedModifier kModifiers[] = {
    {"shift", GDK_SHIFT_MASK}, {"control", GDK_CONTROL_MASK}, {"alt", GDK_MOD1_MASK},
    {"option", GDK_MOD1_MASK}, {"super", GDK_SUPER_MASK},     {"command", GDK_SUPER_MASK},
    {"meta", GDK_META_MASK},   {"lock", GDK_LOCK_MASK},       {"caps_lock", GDK_LOCK_MASK},
};

// Joins the named masks into one state. A missing list means no modifiers, and one unknown name
// fails the whole list. For example, ["shift", "control"] gives 1 | 4 = 5.
bool ParseModifiers(const Json::Value& names, GdkModifierType* state, std::string* error) {
  *state = static_cast<GdkModifierType>(0);
  if (names.isNull()) return true;
  if (!names.isArray()) {
    *error = "\"modifiers\" is a list of names";
    return false;
  }
  for (const Json::Value& name : names) {
    bool known = false;
    for (const NamedModifier& modifier : kModifiers) {
      // The isString test comes first because asString throws on a list or an object.
      if (name.isString() && name.asString() == modifier.name) {
        *state = static_cast<GdkModifierType>(*state | modifier.mask);
        known = true;
      }
    }
    if (!known) {
      *error = "unknown modifier " + name.toStyledString();
      return false;
    }
  }
  return true;
}

void Key(const Json::Value& request, ControlReply reply) {
  CefRefPtr<WebBrowser> browser = RequestedBrowser(request, reply);
  if (!browser) return;
  if (!request["key"].isString()) {
    reply.Error("key needs a \"key\" name (a GDK key name such as F12 or a)");
    return;
  }
  const guint keyval = gdk_keyval_from_name(request["key"].asCString());
  // GDK answers a name it does not know with GDK_KEY_VoidSymbol, so that value is an error here
  // and not a key to send.
  if (keyval == GDK_KEY_VoidSymbol || keyval == 0) {
    reply.Error("unknown key " + request["key"].asString());
    return;
  }
  GdkModifierType state;
  std::string error;
  // The order matters: the key is sent only once the modifiers have parsed. Either step leaves its
  // reason in the same string, so one reply serves both.
  if (!ParseModifiers(request["modifiers"], &state, &error) ||
      !browser->SendKey(keyval, state, &error)) {
    reply.Error(error);
    return;
  }
  reply.Ok();
}

void ContextMenu(const Json::Value& request, ControlReply reply) {
  CefRefPtr<WebBrowser> browser = RequestedBrowser(request, reply);
  if (!browser) return;
  // A request without an action, or with one that is not a string, reads the menu, which changes
  // nothing.
  const std::string action = request["action"].isString() ? request["action"].asString() : "read";
  std::string error;
  if (action == "open") {
    if (!request["x"].isInt() || !request["y"].isInt()) {
      reply.Error("open needs integer \"x\" and \"y\"");
      return;
    }
    if (!ContextMenus::Open(browser.get(), request["x"].asInt(), request["y"].asInt(), &error)) {
      reply.Error(error);
      return;
    }
    reply.Ok();
  } else if (action == "read") {
    // The description is passed on as it comes, under "menu"; this branch has no error reply of
    // its own.
    Json::Value fields(Json::objectValue);
    fields["menu"] = ContextMenus::Describe(browser->GetIdentifier());
    reply.Ok(fields);
  } else if (action == "choose") {
    if (!request["id"].isInt()) {
      reply.Error("choose needs the item's integer \"id\"");
      return;
    }
    if (!ContextMenus::Choose(browser->GetIdentifier(), request["id"].asInt(), &error)) {
      reply.Error(error);
      return;
    }
    reply.Ok();
  } else {
    reply.Error("unknown context_menu action \"" + action + "\"");
  }
}

// ---- Drags: a real drag of this process's own, over the window system ----

struct NamedAction {
  const char* name;
  GdkDragAction action;
};

constexpr NamedAction kActions[] = {
    {"copy", GDK_ACTION_COPY},       {"link", GDK_ACTION_LINK}, {"move", GDK_ACTION_MOVE},
    {"private", GDK_ACTION_PRIVATE}, {"ask", GDK_ACTION_ASK},
};

// How long a test drag hovers before it is let go.
constexpr guint kDragHoverMs = 1500;

// What a running test drag holds. Drag creates it, and the hover timer hands it to EndDrag, which
// releases it.
struct DragSource {
  GtkWidget* invisible = nullptr;
  GdkDragContext* context = nullptr;
};

// Ends the drag after the hover time. It aborts instead of dropping, so the page sees a drag enter
// and hover but gets no drop. The context is released before the widget whose window began the
// drag is destroyed.
gboolean EndDrag(gpointer data) {
  std::unique_ptr<DragSource> source(static_cast<DragSource*>(data));
  gdk_drag_abort(source->context, GDK_CURRENT_TIME);
  g_object_unref(source->context);
  gtk_widget_destroy(source->invisible);
  // The timer must not fire again, because the source it points to is deleted on return.
  return G_SOURCE_REMOVE;
}

void Drag(const Json::Value& request, ControlReply reply) {
  CefRefPtr<WebBrowser> browser = RequestedBrowser(request, reply);
  if (!browser) return;
  WebKitWebView* view = browser->web_view();
  // An unrealized view has no GdkWindow, and both the position and the destination below are taken
  // from that window.
  if (view == nullptr || !gtk_widget_get_realized(GTK_WIDGET(view))) {
    reply.Error("the browser shows no page to drag onto");
    return;
  }
  if (!request["x"].isInt() || !request["y"].isInt() || !request["operations"].isArray()) {
    reply.Error("drag needs integer \"x\" and \"y\" and an \"operations\" list");
    return;
  }
  // The offered operations are gathered as a bit mask: ["copy", "move"] gives 2 | 4 = 6. An
  // unknown name refuses the request before any drag object exists, so there is nothing to release
  // on that path.
  int actions = 0;
  for (const Json::Value& name : request["operations"]) {
    bool known = false;
    for (const NamedAction& entry : kActions) {
      if (name.isString() && name.asString() == entry.name) {
        actions |= entry.action;
        known = true;
      }
    }
    if (!known) {
      reply.Error("unknown drag operation " + name.toStyledString());
      return;
    }
  }
  GList* targets = nullptr;
  const Json::Value& types = request["types"];
  // The listed types are offered in their order and entries that are not strings are skipped.
  // Without a list the drag offers files, as text/uri-list.
  if (types.isArray()) {
    for (const Json::Value& type : types) {
      if (type.isString())
        targets =
            g_list_append(targets, GDK_ATOM_TO_POINTER(gdk_atom_intern(type.asCString(), FALSE)));
    }
  } else {
    targets = g_list_append(targets, GDK_ATOM_TO_POINTER(gdk_atom_intern("text/uri-list", FALSE)));
  }
  auto* source = new DragSource;
  // The drag needs a source window of this process. The invisible widget supplies one, and it must
  // be realized first, since a widget has no window before that.
  source->invisible = gtk_invisible_new();
  gtk_widget_realize(source->invisible);
  source->context = gdk_drag_begin(gtk_widget_get_window(source->invisible), targets);
  // Frees only the list cells; the atoms in them are interned and stay.
  g_list_free(targets);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  gint root_x = 0;
  gint root_y = 0;
  gdk_window_get_origin(window, &root_x, &root_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
  // A view without a window of its own draws in its parent's, so the origin found above is the
  // parent's and the view's offset must be added. With an origin of 100, an offset of 20 and a
  // requested x of 5, the root x is 125; a view with its own window gives 105.
  const bool own_window = gtk_widget_get_has_window(GTK_WIDGET(view));
  const gint x = root_x + request["x"].asInt() + (own_window ? 0 : allocation.x);
  const gint y = root_y + request["y"].asInt() + (own_window ? 0 : allocation.y);
  // Straight to the browser's own window, whatever else the screen shows
  // at that point.
  GdkWindow* dest = GDK_WINDOW(g_object_ref(gdk_window_get_toplevel(window)));
  const GdkDragProtocol protocol = GDK_DRAG_PROTO_XDND;
  // One operation is suggested out of those offered: copy before link, and link before move. An
  // offer of move and link therefore suggests link.
  const GdkDragAction suggested = (actions & GDK_ACTION_COPY)   ? GDK_ACTION_COPY
                                  : (actions & GDK_ACTION_LINK) ? GDK_ACTION_LINK
                                                                : GDK_ACTION_MOVE;
  gdk_drag_motion(source->context, dest, protocol, x, y, suggested,
                  static_cast<GdkDragAction>(actions), GDK_CURRENT_TIME);
  g_object_unref(dest);
  // From here the timer owns the source. The reply goes out while the drag still hovers, so a
  // driver can look at the page in the meantime.
  g_timeout_add(kDragHoverMs, &EndDrag, source);
  reply.Ok();
}

// An empty string does not count as a path, so it cannot stand in for a cancel, which is null.
bool IsPath(const Json::Value& value) { return value.isString() && !value.asString().empty(); }

// Fills one queued answer from its JSON form. Null leaves the entry as it was made, which is how a
// cancel is queued. False means the form is wrong, as with a number, an empty string or an empty
// list.
bool ReadFileDialogAnswer(const Json::Value& answer, FileDialogs::QueuedAnswer* entry) {
  if (answer.isNull()) return true;
  if (IsPath(answer)) {
    entry->chosen = true;
    entry->path = answer.asString();
    return true;
  }
  if (!answer.isArray() || answer.empty()) return false;
  // Every path is tested before the entry is written, so a bad one leaves it unchanged.
  for (const Json::Value& path : answer) {
    if (!IsPath(path)) return false;
  }
  entry->chosen = true;
  entry->path = answer[0].asString();
  // The first path has its own field and the rest follow in order: ["/a", "/b", "/c"] gives path
  // "/a" and more_paths "/b", "/c".
  for (Json::ArrayIndex i = 1; i < answer.size(); ++i)
    entry->more_paths.push_back(answer[i].asString());
  return true;
}

void FileDialogAnswers(const Json::Value& request, ControlReply reply) {
  const Json::Value& answers = request["answers"];
  if (!answers.isArray()) {
    reply.Error("file_dialog_answers needs an \"answers\" list of paths or null");
    return;
  }
  // The answers are collected first and queued together, so one bad answer queues none of them. An
  // empty list is accepted and reports 0.
  std::vector<FileDialogs::QueuedAnswer> queued;
  for (const Json::Value& answer : answers) {
    FileDialogs::QueuedAnswer entry;
    if (!ReadFileDialogAnswer(answer, &entry)) {
      reply.Error("a file dialog answer is a path, or null to cancel, or a list of paths");
      return;
    }
    queued.push_back(entry);
  }
  FileDialogs::QueueAnswers(queued);
  Json::Value fields(Json::objectValue);
  fields["queued"] = static_cast<Json::UInt64>(queued.size());
  reply.Ok(fields);
}

void Alerts(const Json::Value&, ControlReply reply) {
  Json::Value alerts(Json::arrayValue);
  // The journal holds entries of other kinds too; the alerts are picked out and keep the journal's
  // order.
  for (const Json::Value& entry : platform::PlatformJournal::Entries()) {
    if (entry["kind"] == "alert") alerts.append(entry);
  }
  Json::Value fields(Json::objectValue);
  fields["alerts"] = alerts;
  reply.Ok(fields);
}

// The browser among a window's views that holds the keyboard focus.
Json::Value FocusedBrowser(const std::vector<const void*>& views) {
  for (const CefRefPtr<WebBrowser>& browser : BrowserList::Get().All()) {
    // Views are compared by address alone. A browser without a view is passed over, so a null
    // among the window's views cannot match it.
    const void* own = browser->view();
    for (const void* view : views) {
      if (own != nullptr && view == own && browser->HasKeyboardFocus())
        return browser->GetIdentifier();
    }
  }
  // A null value means that no browser in these views has the focus.
  return Json::Value();
}

struct Command {
  const char* name;
  platform::ControlServer::Handler handler;
};

const std::vector<Command>& Commands() {
  // Built on first use and then kept, so OnInitialize and OnShutdown go through the same names. A
  // new command needs only a row here.
  static const std::vector<Command> commands = {
      {"key", Key},       {"context_menu", ContextMenu},
      {"drag", Drag},     {"file_dialog_answers", FileDialogAnswers},
      {"alerts", Alerts}};
  return commands;
}

// Ties this input to the framework's start and end. The constructor registers the module,
// OnInitialize installs the commands and the focus provider, and OnShutdown takes them out again.
class InputModule : public cef_framework::FrameworkModule {
 public:
  InputModule() { cef_framework::RegisterFrameworkModule(this); }
  // After the engine context, before the browsers.
  int Order() const override { return 250; }
  void OnInitialize(const CefSettings&, CefRefPtr<CefApp>) override {
    // Without an engine context, downloads and the framework's pages are left out, but the
    // commands are registered all the same.
    if (EngineContext* context = EngineContext::Get()) {
      Downloads::Attach(context->web_context());
      ChromePages::Register(context->web_context());
    }
    for (const Command& command : Commands())
      platform::ControlServer::Register(command.name, command.handler);
    platform::SetViewFocusProvider(FocusedBrowser);
  }
  void OnShutdown() override {
    // Undoes OnInitialize, commands first, and then drops any dialog answers still queued, so they
    // do not outlast the module.
    for (const Command& command : Commands()) platform::ControlServer::Unregister(command.name);
    platform::SetViewFocusProvider(nullptr);
    FileDialogs::ClearAnswers();
    if (EngineContext* context = EngineContext::Get()) Downloads::Detach(context->web_context());
  }
};

// Constructing this object is what registers the module; nothing else in the code refers to it.
InputModule g_input_module;

}  // namespace

}  // namespace cef_webkit
