/*
 * Runs the web process's side of one browser: its frames and their script contexts, and the
 * traffic between the page, the client's handler and the view. Frames wait for the program's start
 * message, which brings the ids; those seen earlier queue in early_frames_ until Start replays
 * them. For each new document OnWindowObjectCleared drops the frame's old context, mirrors the
 * frame to the view, installs the listeners and makes the new context. The listeners' native
 * callbacks carry ids, look the page up and call its On methods, which pass the news on. Program
 * messages enter through OnUserMessage; after Close, closed_ turns late callbacks away.
 */
#include "renderer/RendererPage.h"

#include "renderer/ContentSizeWatch.h"
#include "renderer/PageAccessibility.h"
#include "renderer/PageAudioTap.h"

#include <unistd.h>

#include <json/json.h>

#include <memory>

#include "channel/ListValueVariant.h"
#include "channel/UserMessages.h"
#include "framework/FrameworkLog.h"
#include "framework/browser/ProcessMessageImpl.h"
#include "net/RequestTag.h"
#include "plugin/EmbedElements.h"
#include "renderer/FocusedNode.h"
#include "renderer/RendererRuntime.h"
#include "script/FrameScriptContexts.h"
#include "script/JscV8Exception.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

// Every frame's window in the isolated world carries its framework id, so
// frames find each other by window without the page seeing it.
constexpr char kFrameIdProperty[] = "__vantirFrameId";

// The id of the frame holding this document, from the child's side.
constexpr char kParentIdScript[] =
    "(function() { try { return window.parent === window ? 0 : "
    "(window.parent.__vantirFrameId || 0); } catch (e) { return 0; } })()";

// A frame's name: its element's name attribute, else the element's id; the
// window's name when the element is out of reach.
constexpr char kFrameNameScript[] =
    "(function() { try { var e = window.frameElement;"
    " if (e) return e.hasAttribute('name') ? e.getAttribute('name') : e.id; } catch (x) {}"
    " return window.name; })()";

// A frame's place among the page's frames: the index of each window in its
// parent's frames, from the top down ("" for the top). Windows of other
// origins still tell their parent, their frames and whether they are the
// same window, so this holds across origins.
constexpr char kFramePathScript[] =
    "(function() { var path = []; var w = window;"
    " try { while (w !== w.parent) { var p = w.parent, i = 0;"
    "  while (i < p.length && p[i] !== w) ++i; path.unshift(i); w = p; } }"
    " catch (x) { return null; } return path.join('/'); })()";

// In a frame's own document: the index among its frames of the window of
// the iframe element whose id is in `__vantirElementId`, or -1.
constexpr char kElementFrameIndexScript[] =
    "(function() { var e = document.getElementById(__vantirElementId);"
    " if (!e || !e.contentWindow) return -1;"
    " for (var i = 0; i < window.length; ++i) if (window[i] === e.contentWindow) return i;"
    " return -1; })()";

// Focus moves or the element with the id in `__vantirElementId` gets it.
constexpr char kFocusScript[] =
    "(function find(w) { try { var e = w.document.getElementById(__vantirElementId);"
    " if (e) { e.focus(); return true; }"
    " for (var i = 0; i < w.frames.length; ++i) if (find(w.frames[i])) return true;"
    " } catch (x) {} return false; })(window)";
// Reports the loss of focus itself instead of leaving it to the blur listener, which answers only
// after a timeout and does not run at all when no element had focus.
constexpr char kBlurScript[] =
    "(function() { var e = document.activeElement; if (e && e !== document.body) e.blur();"
    " __vantirFocus(null); })()";

// Capture-phase listeners: each focus change is reported with the element's
// tag, editability, value and attributes; focus leaving to no element too.
constexpr char kFocusListenerScript[] =
    "(function() {"
    " var plain = ['button','checkbox','radio','submit','reset','image','file','hidden',"
    "  'range','color'];"
    " function editable(e) {"
    "  if (e.isContentEditable) return true;"
    "  if (e.disabled || e.readOnly) return false;"
    "  if (e.tagName === 'TEXTAREA') return true;"
    "  return e.tagName === 'INPUT' && plain.indexOf((e.type || 'text').toLowerCase()) < 0; }"
    " function report(e) {"
    "  if (!e || !(e instanceof Element)) { __vantirFocus(null); return; }"
    "  var attributes = {};"
    "  for (var i = 0; i < e.attributes.length; ++i)"
    "   attributes[e.attributes[i].name] = e.attributes[i].value;"
    "  __vantirFocus(JSON.stringify({tag: e.tagName, editable: editable(e),"
    "   value: typeof e.value === 'string' ? e.value : '', attributes: attributes})); }"
    " document.addEventListener('focus', function(event) { report(event.target); }, true);"
    " document.addEventListener('blur', function() { setTimeout(function() {"
    "  var a = document.activeElement;"
    "  if (!a || a === document.body) report(null); }, 0); }, true);"
    "})();";

// Uncaught errors of the page's own scripts: the engine keeps them on its
// console, the window's error events carry them to the isolated world.
// A frame's load event comes once its own sub-frames finished, and before
// the engine ends the load.
constexpr char kLoadListenerScript[] =
    "window.addEventListener('load', function() { __vantirLoaded(String(document.title)); });";

// The capture phase also brings the failed loads of elements such as images. Those are plain
// events, not ErrorEvents, and are dropped. `| 0` turns a missing line or column into 0, which
// OnUncaught takes as an unknown position.
constexpr char kErrorListenerScript[] =
    "window.addEventListener('error', function(e) {"
    " if (!(e instanceof ErrorEvent)) return;"
    " __vantirError(String(e.message), String(e.filename || ''), e.lineno | 0, e.colno | 0);"
    "}, true);";

// The engine reports no console calls to extensions: each console method of
// the main world is wrapped to report the call, then does what it did.
constexpr char kConsoleHookScript[] =
    "(function(report) {"
    " ['log', 'info', 'debug', 'warn', 'error'].forEach(function(kind) {"
    "  var original = console[kind];"
    "  if (typeof original !== 'function') return;"
    "  console[kind] = function() {"
    "   var text = Array.prototype.map.call(arguments, function(a) { return String(a); })"
    "    .join(' ');"
    "   var line = 0;"
    "   try { var m = /:(\\d+):\\d+\\)?\\s*$/.exec(String(new Error().stack).split('\\n')[1]);"
    "    if (m) line = Number(m[1]); } catch (e) {}"
    "   report(kind, text, String(location.href), line, String(document.title));"
    "   return original.apply(console, arguments); };"
    " });"
    "})";

// The user data of all the report callbacks below, not only those for focus. It holds ids and no
// pointers, because a script function can outlive the page or frame it reports for; the callback
// looks the page up again and does nothing if it is gone. Each function owns a FocusTarget of its
// own, freed by FreeFocusTarget.
struct FocusTarget {
  guint64 page_id;
  int64 frame_id;
};

// Null for a null text, for text that does not parse and for JSON that is not an object.
CefRefPtr<CefDOMNode> NodeFromJson(const char* text) {
  if (!text) return nullptr;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  const std::string json(text);
  if (!reader->parse(json.data(), json.data() + json.size(), &value, &errors) ||
      !value.isObject()) {
    return nullptr;
  }
  std::map<std::string, std::string> attributes;
  // A missing member reads as a null value, whose list of names is empty: the node then simply has
  // no attributes.
  const Json::Value& list = value["attributes"];
  for (const std::string& name : list.getMemberNames()) attributes[name] = list[name].asString();
  return new FocusedNode(value["tag"].asString(), value["editable"].asBool(),
                         value["value"].asString(), attributes);
}

void OnFocusReport(const char* node_json, gpointer data) {
  const auto* target = static_cast<const FocusTarget*>(data);
  RendererRuntime* runtime = RendererRuntime::Get();
  CefRefPtr<RendererPage> page = runtime ? runtime->FindPage(target->page_id) : nullptr;
  // Whether an element has focus is decided by the text being there, not by its parsing: a
  // malformed report still counts as an element, with a null node.
  if (page) page->OnFocus(target->frame_id, node_json != nullptr, NodeFromJson(node_json));
}

void FreeFocusTarget(gpointer data) { delete static_cast<FocusTarget*>(data); }

void OnAccessibilityReport(const char* json, gpointer data) {
  const auto* target = static_cast<const FocusTarget*>(data);
  RendererRuntime* runtime = RendererRuntime::Get();
  CefRefPtr<RendererPage> page = runtime ? runtime->FindPage(target->page_id) : nullptr;
  if (page && json) page->OnAccessibilityTree(json);
}

void OnErrorReport(const char* message, const char* source, int line, int column,
                   gpointer data) {
  const auto* target = static_cast<const FocusTarget*>(data);
  RendererRuntime* runtime = RendererRuntime::Get();
  CefRefPtr<RendererPage> page = runtime ? runtime->FindPage(target->page_id) : nullptr;
  if (page) {
    // The strings may be null, and a std::string cannot be made from a null pointer.
    page->OnUncaught(target->frame_id, message ? message : "", source ? source : "", line,
                     column);
  }
}

void OnLoadReport(const char* title, gpointer data) {
  const auto* target = static_cast<const FocusTarget*>(data);
  RendererRuntime* runtime = RendererRuntime::Get();
  CefRefPtr<RendererPage> page = runtime ? runtime->FindPage(target->page_id) : nullptr;
  if (page) page->OnFrameLoaded(target->frame_id, title ? title : "");
}

// "log", "info" and any unknown kind are reported as information.
int ConsoleLevel(const std::string& kind) {
  if (kind == "error") return LOGSEVERITY_ERROR;
  if (kind == "warn") return LOGSEVERITY_WARNING;
  if (kind == "debug") return LOGSEVERITY_VERBOSE;
  return LOGSEVERITY_INFO;
}

void OnContentSizeReport(int width, int height, gpointer data) {
  const auto* target = static_cast<const FocusTarget*>(data);
  RendererRuntime* runtime = RendererRuntime::Get();
  CefRefPtr<RendererPage> page = runtime ? runtime->FindPage(target->page_id) : nullptr;
  if (page) page->OnContentSize(width, height);
}

void OnConsoleReport(const char* kind, const char* text, const char* source, int line,
                     const char* title, gpointer data) {
  const auto* target = static_cast<const FocusTarget*>(data);
  RendererRuntime* runtime = RendererRuntime::Get();
  CefRefPtr<RendererPage> page = runtime ? runtime->FindPage(target->page_id) : nullptr;
  if (page) {
    page->OnConsole(target->frame_id, ConsoleLevel(kind ? kind : ""), text ? text : "",
                    source ? source : "", line, title ? title : "");
  }
}

// Evaluates `script` in `js` and returns its value as a number, 0 on failure.
double EvaluateNumber(JSCContext* js, const char* script) {
  // Failure and a real 0 look alike to the caller. That suits the parent lookup, where 0 already
  // means that no parent is known.
  JSCValue* value = jsc_context_evaluate(js, script, -1);
  const double number = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
  if (value) g_object_unref(value);
  jsc_context_clear_exception(js);
  return number;
}

// The scripts read their input from such a global, so an element id with quotes in it needs no
// escaping.
void SetGlobalString(JSCContext* js, const char* name, const std::string& text) {
  JSCValue* value = jsc_value_new_string(js, text.c_str());
  jsc_context_set_value(js, name, value);
  g_object_unref(value);
}

}  // namespace

RendererPage::RendererPage(WebKitWebPage* page, CefRefPtr<CefRenderProcessHandler> handler,
                           WebKitScriptWorld* isolated_world)
    : page_(page), handler_(handler), isolated_world_(isolated_world) {
  // Connected from the start, because the start message itself arrives through this signal.
  g_signal_connect(page_, "user-message-received", G_CALLBACK(OnUserMessage), this);
  g_signal_connect(page_, "send-request", G_CALLBACK(OnSendRequest), this);
}

RendererPage::~RendererPage() = default;

// ---- CefBrowser ----

bool RendererPage::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == browser_id_;
}

bool RendererPage::HasDocument() { return main_frame() != nullptr; }

// Null until the first document of the main frame has been taken up, and again after the engine
// destroyed that frame.
CefRefPtr<RendererFrame> RendererPage::main_frame() const {
  auto it = frames_.find(main_frame_id_);
  return it == frames_.end() ? nullptr : it->second;
}

CefRefPtr<CefFrame> RendererPage::GetMainFrame() { return main_frame().get(); }

CefRefPtr<CefFrame> RendererPage::GetFocusedFrame() {
  CefRefPtr<RendererFrame> focused = FindFrame(focused_frame_id_);
  return focused ? focused.get() : GetMainFrame();
}

CefRefPtr<CefFrame> RendererPage::GetFrame(int64 identifier) {
  return FindFrame(identifier).get();
}

// Names need not be unique: the map is walked by ascending id and the first match wins. An empty
// name finds the first frame without a name.
CefRefPtr<CefFrame> RendererPage::GetFrame(const CefString& name) {
  for (const auto& entry : frames_) {
    if (entry.second->GetName() == name) return entry.second.get();
  }
  return nullptr;
}

void RendererPage::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.clear();
  for (const auto& entry : frames_) identifiers.push_back(entry.first);
}

void RendererPage::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  for (const auto& entry : frames_) names.push_back(entry.second->GetName());
}

bool RendererPage::SendProcessMessage(CefProcessId target_process,
                                      CefRefPtr<CefProcessMessage> message) {
  // Only the browser process can be reached from here, and a closed page has no view left to send
  // through.
  if (target_process != PID_BROWSER || !message || !message->IsValid() || closed_) return false;
  SendToView(messages::kProcessMessage,
             g_variant_new("(s@av)", message->GetName().ToString().c_str(),
                           ListToVariant(message->GetArgumentList())));
  // Done after the arguments were turned into a variant: the message has been sent, so later
  // changes to it could not reach the receiver.
  if (auto* impl = dynamic_cast<cef_framework::ProcessMessageImpl*>(message.get())) {
    impl->SetReadOnly();
  }
  return true;
}

// Takes over the floating `parameters`; no answer is awaited. page_ is null after Close, so
// callers have to turn a closed page away first.
void RendererPage::SendToView(const char* name, GVariant* parameters) {
  webkit_web_page_send_message_to_view(page_, webkit_user_message_new(name, parameters), nullptr,
                                       nullptr, nullptr);
}

// ---- Frames and contexts ----

CefRefPtr<RendererFrame> RendererPage::FindFrame(int64 id) {
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

// Finds the entry of an engine frame, or makes one. A frame keeps its entry and its id across
// documents, so ids the client holds stay good while the frame lives.
CefRefPtr<RendererFrame> RendererPage::FrameFor(WebKitFrame* frame) {
  const guint64 engine_id = webkit_frame_get_id(frame);
  auto known = engine_ids_.find(engine_id);
  if (known != engine_ids_.end()) {
    CefRefPtr<RendererFrame> found = FindFrame(known->second);
    // The engine's id alone is not enough: the entry must still hold this very object, otherwise a
    // new one is made.
    if (found && found->engine_frame() == frame) return found;
  }
  const bool main = webkit_frame_is_main_frame(frame);
  // Sub-frame ids are the browser's id over a count, apart from main ids.
  const int64 id =
      main ? main_frame_id_ : (static_cast<int64>(browser_id_) << 32) | next_sub_frame_++;
  if (main) {
    // A new main engine frame takes over the same id. The old entry is detached first, which
    // removes its weak reference; a later notice of its end would otherwise reach OnFrameGone and
    // erase the new entry under the shared id.
    if (CefRefPtr<RendererFrame> old = main_frame()) {
      ReleaseContext(old);
      old->Detach();
    }
  }
  CefRefPtr<RendererFrame> made = new RendererFrame(this, frame, id, main);
  frames_[id] = made;
  engine_ids_[engine_id] = id;
  return made;
}

// Runs for every new document of a frame, before the page's own scripts, so everything tied to the
// old window is set up again here.
void RendererPage::OnWindowObjectCleared(WebKitFrame* frame) {
  if (closed_) return;
  if (!started_) {
    // The ids are not known yet. The reference keeps the frame alive until Start replays it and
    // drops the reference.
    early_frames_.push_back(WEBKIT_FRAME(g_object_ref(frame)));
    return;
  }
  CefRefPtr<RendererFrame> entry = FrameFor(frame);
  // The client hears of the old context's release before it hears of the new one.
  ReleaseContext(entry);
  JSCContext* isolated = webkit_frame_get_js_context_for_script_world(frame, isolated_world_);
  if (isolated) {
    // Script numbers hold whole values exactly up to 2^53, so a sub-frame id comes back unchanged
    // for browser ids below 2^21 = 2097152.
    JSCValue* id = jsc_value_new_number(isolated, static_cast<double>(entry->GetIdentifier()));
    jsc_context_set_value(isolated, kFrameIdProperty, id);
    g_object_unref(id);
    // Reads the id that the parent's window was given by the lines above when its own document
    // began. It is 0 when the parent is out of reach, for example on another origin.
    if (!entry->IsMain()) entry->set_parent_id(static_cast<int64>(EvaluateNumber(isolated, kParentIdScript)));
    JSCValue* name = jsc_context_evaluate(isolated, kFrameNameScript, -1);
    char* text = name && jsc_value_is_string(name) ? jsc_value_to_string(name) : nullptr;
    entry->set_name(text ? text : "");
    g_free(text);
    if (name) g_object_unref(name);
    g_object_unref(isolated);
  }
  // Comes before the load message below, so the view knows the frame when it hears that the frame
  // is loading.
  MirrorFrame(entry);
  if (!entry->IsMain()) {
    // FALSE marks the start of a sub-frame's load; OnFrameLoaded sends TRUE at its end.
    SendToView(messages::kFrameLoad,
               g_variant_new("(xb)", static_cast<gint64>(entry->GetIdentifier()), FALSE));
  }
  // Before MakeContext, because the client's handler can already run code in the new document
  // there.
  InstallListeners(entry);
  MakeContext(entry);
  InstallPageAudioTap(page_, frame);
  // These watches belong to a document, so while they are switched on each new main document needs
  // them again.
  if (accessibility_ && entry->IsMain()) InstallAccessibility();
  if (auto_resize_ && entry->IsMain()) InstallContentSizeWatch();
}

void RendererPage::MirrorFrame(CefRefPtr<RendererFrame> frame) {
  // 0 means that the frame has no parent. A sub-frame whose parent could not be read is listed
  // under the main frame, the same answer that RendererFrame::GetParent gives.
  const int64 parent = frame->IsMain() ? 0 : (frame->parent_id() ? frame->parent_id() : main_frame_id_);
  SendToView(messages::kFrame,
             g_variant_new("(xxss)", static_cast<gint64>(frame->GetIdentifier()),
                           static_cast<gint64>(parent), frame->GetName().ToString().c_str(),
                           frame->GetURL().ToString().c_str()));
}

// The script evaluates to an installer that takes the native reporter as its argument. The
// reporter thus lives in a closure and not as a global that the page could see.
void RendererPage::InstallConsoleHook(CefRefPtr<RendererFrame> frame, JSCContext* js) {
  JSCValue* install = jsc_context_evaluate(js, kConsoleHookScript, -1);
  if (install && jsc_value_is_function(install)) {
    // Owned by the function made next, which frees it through FreeFocusTarget.
    auto* target = new FocusTarget{webkit_web_page_get_id(page_), frame->GetIdentifier()};
    JSCValue* report = jsc_value_new_function(js, nullptr, G_CALLBACK(OnConsoleReport), target,
                                              FreeFocusTarget, G_TYPE_NONE, 5, G_TYPE_STRING,
                                              G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT,
                                              G_TYPE_STRING);
    JSCValue* done = jsc_value_function_call(install, JSC_TYPE_VALUE, report, G_TYPE_NONE);
    if (done) g_object_unref(done);
    g_object_unref(report);
  }
  if (install) g_object_unref(install);
  jsc_context_clear_exception(js);
}

// Also carries the uncaught errors from OnUncaught, which pass no title. The title counts only for
// the main frame; a sub-frame's message goes out with an empty one.
void RendererPage::OnConsole(int64 frame_id, int level, const std::string& text,
                             const std::string& source, int line, const std::string& title) {
  if (!started_ || closed_) return;
  // Only the main document's title is the browser's.
  const std::string& browser_title = frame_id == main_frame_id_ ? title : std::string();
  SendToView(messages::kConsole,
             g_variant_new("(xissis)", static_cast<gint64>(frame_id), static_cast<gint32>(level),
                           text.c_str(), source.c_str(), static_cast<gint32>(line),
                           browser_title.c_str()));
}

void RendererPage::MakeContext(CefRefPtr<RendererFrame> frame) {
  JSCContext* js = frame->MainWorld();
  if (!js) return;
  // Hooked before the client's handler runs, so console calls made by its code are reported too.
  InstallConsoleHook(frame, js);
  EmbedElements::Get().Install(browser_id_, frame->GetIdentifier(), frame->IsMain(), page_, js);
  CefRefPtr<CefV8Context> context = FrameScriptContexts::Create(js, this, frame.get());
  g_object_unref(js);
  // Without a context the client is not told of one, and ReleaseContext later finds nothing to
  // release.
  if (!context) return;
  // Set before the handler is called, so that GetV8Context already answers with this context
  // inside OnContextCreated.
  frame->set_context(context);
  if (!handler_) return;
  // The handler runs inside the new context, so it can make values there.
  const bool entered = context->Enter();
  handler_->OnContextCreated(this, frame.get(), context);
  // Left only if it was entered, which keeps the two calls in balance.
  if (entered) context->Exit();
}

// Undoes MakeContext; a frame that has no context only gives up its embedded elements.
void RendererPage::ReleaseContext(CefRefPtr<RendererFrame> frame) {
  EmbedElements::Get().Release(frame->GetIdentifier());
  CefRefPtr<CefV8Context> context = frame->context();
  if (!context) return;
  // Cleared before the handler is told, so a nested call for the same frame finds no context and
  // the client is not told twice.
  frame->set_context(nullptr);
  if (handler_) handler_->OnContextReleased(this, frame.get(), context);
  // Comes last, because the handler may still use the context while it is told of the release.
  FrameScriptContexts::Release(context);
}

// Puts the reporters into the isolated world as globals, where the listener scripts find them and
// the page's own scripts do not. Each reporter gets a FocusTarget of its own, since each frees its
// own.
void RendererPage::InstallListeners(CefRefPtr<RendererFrame> frame) {
  WebKitFrame* engine_frame = frame->engine_frame();
  if (!engine_frame) return;
  JSCContext* isolated =
      webkit_frame_get_js_context_for_script_world(engine_frame, isolated_world_);
  if (!isolated) return;
  const guint64 page_id = webkit_web_page_get_id(page_);
  JSCValue* focus = jsc_value_new_function(
      isolated, "__vantirFocus", G_CALLBACK(OnFocusReport),
      new FocusTarget{page_id, frame->GetIdentifier()}, FreeFocusTarget, G_TYPE_NONE, 1,
      G_TYPE_STRING);
  jsc_context_set_value(isolated, "__vantirFocus", focus);
  g_object_unref(focus);
  JSCValue* error = jsc_value_new_function(
      isolated, "__vantirError", G_CALLBACK(OnErrorReport),
      new FocusTarget{page_id, frame->GetIdentifier()}, FreeFocusTarget, G_TYPE_NONE, 4,
      G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT, G_TYPE_INT);
  jsc_context_set_value(isolated, "__vantirError", error);
  g_object_unref(error);
  JSCValue* loaded = jsc_value_new_function(
      isolated, "__vantirLoaded", G_CALLBACK(OnLoadReport),
      new FocusTarget{page_id, frame->GetIdentifier()}, FreeFocusTarget, G_TYPE_NONE, 1,
      G_TYPE_STRING);
  jsc_context_set_value(isolated, "__vantirLoaded", loaded);
  g_object_unref(loaded);
  // Evaluated after the reporters are set, so no event can find its reporter missing. The
  // exception is cleared after each script, so the next one starts without an error pending.
  for (const char* script : {kFocusListenerScript, kErrorListenerScript, kLoadListenerScript}) {
    JSCValue* done = jsc_context_evaluate(isolated, script, -1);
    if (done) g_object_unref(done);
    jsc_context_clear_exception(isolated);
  }
  g_object_unref(isolated);
}

void RendererPage::OnFrameLoaded(int64 frame_id, const std::string& title) {
  // The report can come late, when the frame has been removed already.
  if (!started_ || closed_ || !FindFrame(frame_id)) return;
  // For the main frame only the title is sent; the kFrameLoad messages are for sub-frames.
  if (frame_id == main_frame_id_) {
    SendToView(messages::kTitle, g_variant_new("(s)", title.c_str()));
  } else {
    SendToView(messages::kFrameLoad, g_variant_new("(xb)", static_cast<gint64>(frame_id), TRUE));
  }
}

// Takes errors from two sides: the error events of the page's scripts and the exceptions of code
// run through RendererFrame::ExecuteJavaScript. Both get the same form, go to the console first
// and then to the client's handler.
void RendererPage::OnUncaught(int64 frame_id, const std::string& message,
                              const std::string& source, int line, int column) {
  CefRefPtr<RendererFrame> frame = FindFrame(frame_id);
  if (!frame || !started_ || closed_) return;
  JscV8Exception::Details details;
  // "Uncaught " has 9 characters. "TypeError: x" becomes "Uncaught TypeError: x", while a message
  // that already begins that way is kept as it is.
  details.message = message.compare(0, 9, "Uncaught ") == 0 ? message : "Uncaught " + message;
  // A line of 0 means that the position is unknown, and the source is then left out as well.
  details.resource_name = line > 0 ? source : std::string();
  details.line_number = line > 0 ? line : 0;
  // Turns a column counted from 1 into one counted from 0: 5 becomes 4, and an unknown 0 stays 0.
  details.start_column = column > 0 ? column - 1 : 0;
  // Has to come before `details` is moved into the exception below. The console hears of the error
  // even when there is no handler.
  OnConsole(frame_id, LOGSEVERITY_ERROR, details.message, details.resource_name,
            details.line_number, std::string());
  if (!handler_) return;
  CefRefPtr<CefV8Exception> exception = new JscV8Exception(std::move(details));
  handler_->OnUncaughtException(this, frame.get(), frame->context(), exception,
                                new JscV8StackTrace(0));
}

void RendererPage::OnFrameGone(CefRefPtr<RendererFrame> frame) {
  // Close has already released and detached the frames by itself.
  if (closed_) return;
  ReleaseContext(frame);
  frames_.erase(frame->GetIdentifier());
  // The map is keyed by the engine's id, and the engine's frame can no longer be asked for it, so
  // the entry is searched by its value.
  for (auto it = engine_ids_.begin(); it != engine_ids_.end(); ++it) {
    if (it->second == frame->GetIdentifier()) {
      engine_ids_.erase(it);
      break;
    }
  }
  // Keeps the focused id from naming a frame that is gone.
  if (focused_frame_id_ == frame->GetIdentifier()) focused_frame_id_ = main_frame_id_;
  if (!frame->IsMain()) {
    SendToView(messages::kFrameGone, g_variant_new("(x)", static_cast<gint64>(frame->GetIdentifier())));
  }
  // Last, because it clears the frame's pointer to this page, which the client may still ask for
  // while its context is released.
  frame->Detach();
}

void RendererPage::OnFocus(int64 frame_id, bool has_element, CefRefPtr<CefDOMNode> node) {
  CefRefPtr<RendererFrame> frame = FindFrame(frame_id);
  if (!frame || closed_) return;
  // A frame's focus leaving is told a moment later than another frame's
  // element getting it: then it is not news.
  if (!has_element && frame_id != focused_frame_id_) return;
  // Suppose focus moves from frame A to frame B. B's report stores B here, and A's delayed "no
  // element" then arrives with an id that differs from the stored one and is dropped above.
  // Without that check the client would be told that nothing has focus.
  focused_frame_id_ = frame_id;
  SendToView(messages::kFocusedFrame, g_variant_new("(x)", static_cast<gint64>(frame_id)));
  if (handler_) handler_->OnFocusedNodeChanged(this, frame.get(), has_element ? node : nullptr);
}

void RendererPage::Close() {
  if (closed_) return;
  // Set before the handlers are called, so a message sent or a frame lost during these calls is
  // turned away.
  closed_ = true;
  std::map<int64, CefRefPtr<RendererFrame>> frames;
  // The frames are moved out first: lookups made by the handlers find none, and nothing can change
  // the map while it is walked.
  frames.swap(frames_);
  for (auto& entry : frames) {
    CefRefPtr<CefV8Context> context = entry.second->context();
    if (context) {
      entry.second->set_context(nullptr);
      if (handler_) handler_->OnContextReleased(this, entry.second.get(), context);
      FrameScriptContexts::Release(context);
    }
    entry.second->Detach();
  }
  // Told only if Start ran, which is where OnBrowserCreated was called, and only after all
  // contexts are released.
  if (started_ && handler_) handler_->OnBrowserDestroyed(this);
  page_ = nullptr;
}

// ---- Requests ----

gboolean RendererPage::OnSendRequest(WebKitWebPage*, WebKitURIRequest* request,
                                     WebKitURIResponse*, gpointer self) {
  auto* page = static_cast<RendererPage*>(self);
  RendererRuntime* runtime = RendererRuntime::Get();
  const gchar* uri = webkit_uri_request_get_uri(request);
  // Null for a request that is not HTTP. Every path of this handler returns FALSE, which lets the
  // request go on.
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  if (!runtime || !headers || !uri) return FALSE;
  // A page's own header of that name never reaches the proxy.
  soup_message_headers_remove(headers, kRequestTagHeader);
  // Only plain http goes through the proxy in the clear; anything else would
  // carry the secret to the site.
  if (g_ascii_strncasecmp(uri, "http:", 5) != 0 || runtime->tag_secret().empty() ||
      !page->started_ || page->closed_) {
    return FALSE;
  }
  // The engine does not tell which frame asks: requests are the main frame's.
  const RequestTag tag{page->browser_id_, page->main_frame_id_};
  // Replaces and does not append, so the request carries exactly one such header.
  soup_message_headers_replace(headers, kRequestTagHeader,
                               FormatRequestTag(runtime->tag_secret(), tag).c_str());
  return FALSE;
}

// ---- Messages from the program ----

gboolean RendererPage::OnUserMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer self) {
  auto* page = static_cast<RendererPage*>(self);
  // The client's code, run from one of the handlers below, may drop the last other reference to
  // this page.
  CefRefPtr<RendererPage> keep(page);
  if (page->closed_) return FALSE;
  const std::string name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // Kept out of the table because it needs the message itself, to send the reply.
  if (name == messages::kEvaluate) {
    page->Evaluate(message);
    return TRUE;
  }
  struct Route {
    const char* name;
    const char* type;
    void (RendererPage::*handle)(GVariant*);
  };
  // Each type here must agree with the format its handler gives to g_variant_get. The handlers
  // unpack without a check of their own and rely on the one in the loop below.
  static const Route kRoutes[] = {
      {messages::kStart, "(ixv)", &RendererPage::Start},
      {messages::kProcessMessage, "(sav)", &RendererPage::ProcessMessage},
      {messages::kExecute, "(xssi)", &RendererPage::Execute},
      {messages::kFocus, "(bs)", &RendererPage::Focus},
      {messages::kLoadUrl, "(xs)", &RendererPage::LoadUrl},
      {messages::kLoadUrlInFailedFrame, "(ss)", &RendererPage::LoadUrlInFailedFrame},
      {messages::kAccessibility, "(b)", &RendererPage::SetAccessibility},
      {messages::kAutoResize, "(b)", &RendererPage::SetAutoResize},
  };
  for (const Route& route : kRoutes) {
    if (name != route.name) continue;
    // A known name with the wrong type ends up in the warning below, just like an unknown name.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(route.type))) break;
    (page->*route.handle)(parameters);
    return TRUE;
  }
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      "message \"" + name + "\" from the program refused");
  // A refused message still counts as handled.
  return TRUE;
}

void RendererPage::Start(GVariant* parameters) {
  // The ids are set once; a repeated start message changes nothing.
  if (started_) return;
  gint32 browser_id = 0;
  gint64 main_id = 0;
  GVariant* extra = nullptr;
  g_variant_get(parameters, "(ixv)", &browser_id, &main_id, &extra);
  // Not used here, but unpacking "v" hands out a new reference that has to be dropped.
  if (extra) g_variant_unref(extra);
  browser_id_ = browser_id;
  main_frame_id_ = main_id;
  focused_frame_id_ = main_id;
  // Has to be set before the early frames are replayed, or OnWindowObjectCleared would queue them
  // again.
  started_ = true;
  SendToView(messages::kReady, g_variant_new("(i)", static_cast<gint32>(getpid())));
  // Comes before the replay, so the client knows the browser before its first OnContextCreated.
  if (handler_) handler_->OnBrowserCreated(this);
  std::vector<WebKitFrame*> early;
  // Moved out first, so the loop walks a list that nothing else adds to.
  early.swap(early_frames_);
  for (WebKitFrame* frame : early) {
    OnWindowObjectCleared(frame);
    // Drops the reference taken when the frame was queued.
    g_object_unref(frame);
  }
}

// ---- Accessibility ----

void RendererPage::SetAccessibility(GVariant* parameters) {
  gboolean on = FALSE;
  g_variant_get(parameters, "(b)", &on);
  // A repeated setting is ignored, which keeps a second observer from being installed in the same
  // document.
  if (static_cast<bool>(on) == accessibility_) return;
  accessibility_ = on;
  if (accessibility_) {
    InstallAccessibility();
  } else {
    CefRefPtr<RendererFrame> main = main_frame();
    PageAccessibility::Uninstall(main ? main->engine_frame() : nullptr, isolated_world_);
  }
}

void RendererPage::InstallAccessibility() {
  CefRefPtr<RendererFrame> main = main_frame();
  // Only the page's id in the FocusTarget matters to OnAccessibilityReport; the tree is reported
  // for the page as a whole.
  PageAccessibility::Install(main ? main->engine_frame() : nullptr, isolated_world_,
                             &OnAccessibilityReport,
                             new FocusTarget{webkit_web_page_get_id(page_), main_frame_id_},
                             FreeFocusTarget);
}

void RendererPage::OnAccessibilityTree(const char* json) {
  // A report may still arrive after the tree was switched off.
  if (!started_ || closed_ || !accessibility_) return;
  SendToView(messages::kAccessibilityTree, g_variant_new("(s)", json));
}

// ---- Auto-resize ----

void RendererPage::SetAutoResize(GVariant* parameters) {
  gboolean on = FALSE;
  g_variant_get(parameters, "(b)", &on);
  // As with accessibility, only a real change acts on the current document; later main documents
  // get the watch in OnWindowObjectCleared.
  if (static_cast<bool>(on) == auto_resize_) return;
  auto_resize_ = on;
  if (auto_resize_) {
    InstallContentSizeWatch();
  } else {
    CefRefPtr<RendererFrame> main = main_frame();
    ContentSizeWatch::Uninstall(main ? main->engine_frame() : nullptr, isolated_world_);
  }
}

void RendererPage::InstallContentSizeWatch() {
  CefRefPtr<RendererFrame> main = main_frame();
  ContentSizeWatch::Install(main ? main->engine_frame() : nullptr, isolated_world_,
                            &OnContentSizeReport,
                            new FocusTarget{webkit_web_page_get_id(page_), main_frame_id_},
                            FreeFocusTarget);
}

void RendererPage::OnContentSize(int width, int height) {
  // Drops sizes measured before the switch-off that arrive after it.
  if (!started_ || closed_ || !auto_resize_) return;
  SendToView(messages::kContentSize,
             g_variant_new("(ii)", static_cast<gint32>(width), static_cast<gint32>(height)));
}

void RendererPage::ProcessMessage(GVariant* parameters) {
  const gchar* name = nullptr;
  GVariant* arguments = nullptr;
  // "&s" borrows the name from `parameters`, while "@av" gives a new reference, which is dropped
  // as soon as the list is built.
  g_variant_get(parameters, "(&s@av)", &name, &arguments);
  CefRefPtr<CefListValue> list = ListFromVariant(arguments);
  g_variant_unref(arguments);
  if (!list || !name || !*name) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "malformed process message from the program refused");
    return;
  }
  // A well-formed message that comes before the start, or without a handler, is dropped without a
  // warning.
  if (!handler_ || !started_) return;
  CefRefPtr<cef_framework::ProcessMessageImpl> received =
      cef_framework::ProcessMessageImpl::Received(name, list);
  handler_->OnProcessMessageReceived(this, PID_BROWSER, received.get());
}

void RendererPage::Execute(GVariant* parameters) {
  gint64 frame_id = 0;
  const gchar* code = nullptr;
  const gchar* url = nullptr;
  gint32 line = 0;
  g_variant_get(parameters, "(x&s&si)", &frame_id, &code, &url, &line);
  // The frame may have gone while the message was on its way; the code is then not run and nothing
  // is reported.
  if (CefRefPtr<RendererFrame> frame = FindFrame(frame_id)) frame->ExecuteJavaScript(code, url, line);
}

// Gives the main frame for an empty id, otherwise the frame shown by the iframe element with that
// id, or null. Suppose the top document's second iframe holds a document whose first iframe has
// the id. That document answers index 0, its own path is "1", so the target is "1/0", and the
// frame whose path equals that is the result.
CefRefPtr<RendererFrame> RendererPage::FrameForElement(const std::string& element_id) {
  CefRefPtr<RendererFrame> main = main_frame();
  // A page whose loads all failed still has its first, empty document; only
  // the page itself leads to its frame then.
  if (!main && started_ && page_) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // FrameFor also enters the frame into the map, so later lookups find it, but no script context
    // is made for the client here.
    main = FrameFor(webkit_web_page_get_main_frame(page_));
#pragma GCC diagnostic pop
  }
  if (element_id.empty() || !main || !main->engine_frame()) return main;
  // The element lives in its parent's document, whatever the child's origin:
  // each frame's own document is searched, and the child found by its place.
  std::string target;
  for (const auto& entry : frames_) {
    const double index = EvaluateIn(entry.second, element_id, kElementFrameIndexScript);
    // Negative when the element is not in this document, shows no window or could not be looked
    // up.
    if (index < 0) continue;
    const std::string parent = FramePath(entry.second);
    if (parent == "-") continue;
    // A frame in the top document, whose path is empty, gets just its index, with no slash in
    // front.
    target = (parent.empty() ? "" : parent + "/") + std::to_string(static_cast<int>(index));
    // When several documents use the same id, the frame with the lowest framework id decides.
    break;
  }
  if (target.empty()) return nullptr;
  // Paths are worked out afresh on each call, since adding or removing an iframe shifts the
  // indexes of those after it.
  for (const auto& entry : frames_) {
    if (FramePath(entry.second) == target) return entry.second;
  }
  return nullptr;
}

// Runs a script that reads its element id from the isolated world. -1 stands for every failure: no
// engine frame, no context, an exception or a value that is no number. It cannot be mistaken for
// an index, as these start at 0.
double RendererPage::EvaluateIn(CefRefPtr<RendererFrame> frame, const std::string& element_id,
                                const char* script) {
  if (!frame->engine_frame()) return -1;
  JSCContext* isolated =
      webkit_frame_get_js_context_for_script_world(frame->engine_frame(), isolated_world_);
  if (!isolated) return -1;
  SetGlobalString(isolated, "__vantirElementId", element_id);
  JSCValue* value = jsc_context_evaluate(isolated, script, -1);
  const double number = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : -1;
  if (value) g_object_unref(value);
  jsc_context_clear_exception(isolated);
  g_object_unref(isolated);
  return number;
}

// The empty string is a real answer, the top frame's path, so failure needs a mark of its own:
// "-", which no path of digits and slashes can equal.
std::string RendererPage::FramePath(CefRefPtr<RendererFrame> frame) {
  if (!frame->engine_frame()) return "-";
  JSCContext* isolated =
      webkit_frame_get_js_context_for_script_world(frame->engine_frame(), isolated_world_);
  if (!isolated) return "-";
  JSCValue* value = jsc_context_evaluate(isolated, kFramePathScript, -1);
  char* text = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string path = text ? text : "-";
  g_free(text);
  if (value) g_object_unref(value);
  jsc_context_clear_exception(isolated);
  g_object_unref(isolated);
  return path;
}

// Every path ends in a reply, also for a malformed request or a missing frame, so the program can
// tell failure from silence.
void RendererPage::Evaluate(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  bool ok = false;
  std::string text;
  // This message bypasses the table in OnUserMessage, so its type is checked here.
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
    text = "malformed evaluation request";
  } else {
    const gchar* element_id = nullptr;
    const gchar* script = nullptr;
    g_variant_get(parameters, "(&s&s)", &element_id, &script);
    CefRefPtr<RendererFrame> frame = FrameForElement(element_id);
    if (!frame) {
      text = *element_id ? "no frame for the iframe element \"" + std::string(element_id) + "\""
                         : "the browser has no document";
    } else {
      // Fills `text` with the value as JSON, or with the exception's text when it returns false.
      ok = frame->Evaluate(script, &text);
    }
  }
  webkit_user_message_send_reply(
      message, webkit_user_message_new(messages::kEvaluate, g_variant_new("(bs)", ok, text.c_str())));
}

void RendererPage::Focus(GVariant* parameters) {
  gboolean has_element = FALSE;
  const gchar* element_id = nullptr;
  g_variant_get(parameters, "(b&s)", &has_element, &element_id);
  // An element is searched from the main frame downwards, through the frames its script can reach.
  // Taking focus away concerns only the frame that has it.
  CefRefPtr<RendererFrame> target = has_element ? main_frame() : FindFrame(focused_frame_id_);
  if (!target) target = main_frame();
  if (!target || !target->engine_frame()) return;
  JSCContext* isolated =
      webkit_frame_get_js_context_for_script_world(target->engine_frame(), isolated_world_);
  if (!isolated) return;
  if (has_element) {
    SetGlobalString(isolated, "__vantirElementId", element_id);
    JSCValue* found = jsc_context_evaluate(isolated, kFocusScript, -1);
    // False when no reachable document holds the id. The script answers true as soon as it has
    // found the element and called focus() on it.
    if (!found || !jsc_value_to_boolean(found)) {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          "no focusable element with id \"" + std::string(element_id) + "\"");
    }
    if (found) g_object_unref(found);
  } else {
    JSCValue* done = jsc_context_evaluate(isolated, kBlurScript, -1);
    if (done) g_object_unref(done);
  }
  jsc_context_clear_exception(isolated);
  g_object_unref(isolated);
}

void RendererPage::LoadUrl(GVariant* parameters) {
  gint64 frame_id = 0;
  const gchar* url = nullptr;
  g_variant_get(parameters, "(x&s)", &frame_id, &url);
  // An unknown frame id is ignored.
  if (CefRefPtr<RendererFrame> frame = FindFrame(frame_id)) frame->LoadURL(url);
}

// A frame whose first document failed has no window of its own yet: its
// element in a known frame is found by the address and navigated.
void RendererPage::LoadUrlInFailedFrame(GVariant* parameters) {
  // `element.src` reads as the resolved, absolute address, so `failed` has to be absolute as well
  // to match. Every iframe or frame element with that address is navigated.
  static const char kNavigateScript[] =
      "(function(failed, next) {"
      "  for (const element of document.querySelectorAll('iframe, frame'))"
      "    if (element.src === failed) element.src = next;"
      "})";
  const gchar* failed = nullptr;
  const gchar* url = nullptr;
  g_variant_get(parameters, "(&s&s)", &failed, &url);
  // The failed frame has no entry to look up, and its parent is not known, so every known document
  // is searched.
  for (const auto& entry : frames_) {
    WebKitFrame* engine_frame = entry.second->engine_frame();
    if (!engine_frame) continue;
    JSCContext* isolated =
        webkit_frame_get_js_context_for_script_world(engine_frame, isolated_world_);
    if (!isolated) continue;
    JSCValue* navigate = jsc_context_evaluate(isolated, kNavigateScript, -1);
    if (navigate && jsc_value_is_function(navigate)) {
      // The addresses go in as arguments and need no escaping.
      JSCValue* done = jsc_value_function_call(navigate, G_TYPE_STRING, failed, G_TYPE_STRING, url,
                                               G_TYPE_NONE);
      if (done) g_object_unref(done);
    }
    if (navigate) g_object_unref(navigate);
    // Cleared per frame, so an error in one document does not keep the others from being searched.
    jsc_context_clear_exception(isolated);
    g_object_unref(isolated);
  }
}

}  // namespace cef_webkit
