/*
 * Runs both directions of drag and drop through a script that lives in its own world of the page.
 * A drag from the page is posted as JSON to OnMessage, which hands it to StartFromPage and on to
 * the render handler; SourceEndedAt reports the end to the page and SourceSystemDragEnded then
 * closes the drag. A drag over the view goes the other way: the Target calls build script
 * expressions, Run evaluates them asynchronously, and OnTargetAnswer turns the answers for enter
 * and over into the drag cursor. The page side keeps the drag between calls, so TargetEnter has to
 * come before TargetOver and TargetDrop, which otherwise answer 0 and dispatch nothing.
 */
#include "ui/WindowlessDrag.h"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <memory>

#include "framework/FrameworkLog.h"
#include "framework/services/DragDataImpl.h"
#include "ui/BrowserList.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::DragDataImpl;
using cef_framework::FrameworkLog;

namespace {

// The injected script, the message handler and each evaluated call have to name this same world.
// Under another name a call would find no windowlessDrop, and the script would find no message
// handler to post to.
const char kWorld[] = "windowless-drag";
// The page script spells this name out in window.webkit.messageHandlers, so a change here has to
// be made there too.
const char kHandler[] = "windowlessDrag";

// Both directions' page side. The page's own scripts live in another world
// and can neither call these nor post to the handler.
const char kPageScript[] = R"JS(window.windowlessDrop || (function() {
  'use strict';
  let source = null;
  // The button's release that ends a drag is no click, as on the platform.
  let swallowClick = false;
  window.addEventListener('mousedown', () => { swallowClick = false; }, true);
  window.addEventListener('click', (event) => {
    if (!swallowClick) return;
    swallowClick = false;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  const post = (message) =>
      window.webkit.messageHandlers.windowlessDrag.postMessage(JSON.stringify(message));
  const elementOf = (node) => node instanceof Element ? node : (node ? node.parentElement : null);
  const fileName = (url) => {
    // A data: image has no name of its own: it is named by its type.
    const data = /^data:image\/([a-z0-9.+-]+)[;,]/i.exec(url || '');
    if (data) return 'image.' + data[1].toLowerCase().replace(/\+.*$/, '');
    try {
      const path = new URL(url, document.baseURI).pathname;
      return decodeURIComponent(path.substring(path.lastIndexOf('/') + 1));
    } catch (e) { return ''; }
  };
  // The bytes of a data: address, base64; '' for any other.
  const dataContents = (url) => {
    const match = /^data:[^,]*?(;base64)?,(.*)$/s.exec(url || '');
    if (!match) return '';
    try { return match[1] ? match[2] : btoa(unescape(encodeURIComponent(decodeURIComponent(match[2])))); }
    catch (e) { return ''; }
  };
  window.addEventListener('dragstart', (event) => {
    if (!event.isTrusted || event.defaultPrevented || !event.dataTransfer) return;
    const transfer = event.dataTransfer;
    const element = elementOf(event.target);
    const link = element ? element.closest('a[href]') : null;
    const image = element && element.tagName === 'IMG' ? element : null;
    const message = {
      url: transfer.getData('text/uri-list').split('\n')[0].trim(),
      title: '', text: transfer.getData('text/plain'), html: transfer.getData('text/html'),
      file_name: '', file_contents: '', effect: transfer.effectAllowed,
      x: event.clientX, y: event.clientY,
    };
    if (!message.url && link) message.url = link.href;
    if (link) message.title = link.title || link.textContent.trim();
    const selection = window.getSelection();
    if (!message.text && selection && !selection.isCollapsed && selection.rangeCount) {
      message.text = selection.toString();
      const holder = document.createElement('div');
      holder.appendChild(selection.getRangeAt(0).cloneContents());
      if (!message.html) message.html = holder.innerHTML;
    }
    if (image) {
      if (!message.url && !link) message.url = image.src;
      message.file_name = fileName(image.src);
      message.file_contents = dataContents(image.src);
    }
    // The host runs the drag; the engine's own cannot leave this window.
    event.preventDefault();
    source = {target: event.target, transfer};
    swallowClick = true;
    post(message);
  }, false);
  const effectNames = ['none', 'copy', 'link', 'move'];
  const allowedEffect = (mask) => {
    const names = [mask & 1 ? 'copy' : '', mask & 2 ? 'link' : '', mask & 16 ? 'move' : ''];
    const key = names.filter((n) => n).join('+');
    return ({'copy': 'copy', 'link': 'link', 'move': 'move', 'copy+link': 'copyLink',
             'copy+move': 'copyMove', 'link+move': 'linkMove', 'copy+link+move': 'all'})[key] || 'none';
  };
  const firstAllowed = (mask) => mask & 1 ? 1 : mask & 2 ? 2 : mask & 16 ? 16 : 0;
  const isEditable = (element) => {
    if (!element) return false;
    if (element.isContentEditable) return true;
    if (element.disabled || element.readOnly) return false;
    if (element.tagName === 'TEXTAREA') return true;
    return element.tagName === 'INPUT' &&
        ['text', 'search', 'url', 'email', 'tel', 'password', ''].includes(element.type);
  };
  const bytesOf = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  let drag = null;
  const fire = (type, element, x, y) => {
    const event = new DragEvent(type, {bubbles: true, cancelable: true, composed: true,
                                       clientX: x, clientY: y, dataTransfer: drag.transfer});
    return !element.dispatchEvent(event);
  };
  const move = (x, y) => {
    const element = document.elementFromPoint(x, y) || document.body || document.documentElement;
    if (element !== drag.over) {
      if (drag.over) fire('dragleave', drag.over, x, y);
      fire('dragenter', element, x, y);
      drag.over = element;
    }
    // The engine keeps a made transfer's dropEffect at none, so a page that
    // takes the drag gets the first operation allowed.
    const taken = fire('dragover', element, x, y);
    if (taken) return firstAllowed(drag.mask);
    return isEditable(element) && drag.data.text ? firstAllowed(drag.mask) : 0;
  };
  const insert = (element, text) => {
    element.focus();
    if (element.setSelectionRange && typeof element.value === 'string') {
      const end = element.value.length;
      element.setSelectionRange(end, end);
    }
    if (!document.execCommand('insertText', false, text) && element.setRangeText) {
      element.setRangeText(text, element.selectionStart, element.selectionEnd, 'end');
      element.dispatchEvent(new InputEvent('input', {bubbles: true, data: text,
                                                     inputType: 'insertFromDrop'}));
    }
  };
  window.windowlessDrop = {
    enter(data, x, y, mask) {
      const transfer = new DataTransfer();
      if (data.text) transfer.setData('text/plain', data.text);
      if (data.html) transfer.setData('text/html', data.html);
      if (data.url) transfer.setData('text/uri-list', data.url);
      for (const file of data.files) transfer.items.add(new File([bytesOf(file.contents)], file.name));
      transfer.effectAllowed = allowedEffect(mask);
      drag = {transfer, data, mask, over: null};
      return move(x, y);
    },
    over(x, y, mask) {
      if (!drag) return 0;
      drag.mask = mask;
      return move(x, y);
    },
    leave() {
      if (drag && drag.over) fire('dragleave', drag.over, 0, 0);
      drag = null;
      return 0;
    },
    drop(x, y) {
      if (!drag) return 0;
      const operation = move(x, y);
      const element = drag.over;
      const taken = operation && fire('drop', element, x, y);
      if (operation && !taken && isEditable(element) && drag.data.text) insert(element, drag.data.text);
      drag = null;
      return operation;
    },
    ended(x, y, operation) {
      if (!source) return 0;
      // Only the drag's own transfer takes a drop effect.
      const transfer = source.transfer;
      transfer.dropEffect = effectNames[[0, 1, 2, 16].indexOf(operation)] || 'none';
      source.target.dispatchEvent(new DragEvent('dragend', {bubbles: true, composed: true,
                                                             clientX: x, clientY: y,
                                                             dataTransfer: transfer}));
      source = null;
      return 0;
    },
  };
})();)JS";

// One row of the effectAllowed table: the name as the page reports it, compared exactly and with
// case, and the operations it permits as a bit mask.
struct EffectOperations {
  const char* effect;
  uint32_t operations;
};
// "all" and a page that set nothing allow what a link or selection allows.
const EffectOperations kEffects[] = {
    {"none", DRAG_OPERATION_NONE},
    {"copy", DRAG_OPERATION_COPY},
    {"link", DRAG_OPERATION_LINK},
    {"move", DRAG_OPERATION_MOVE},
    {"copyLink", DRAG_OPERATION_COPY | DRAG_OPERATION_LINK},
    {"copyMove", DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE},
    {"linkMove", DRAG_OPERATION_LINK | DRAG_OPERATION_MOVE},
    {"all", DRAG_OPERATION_COPY | DRAG_OPERATION_LINK | DRAG_OPERATION_GENERIC | DRAG_OPERATION_MOVE},
    {"uninitialized",
     DRAG_OPERATION_COPY | DRAG_OPERATION_LINK | DRAG_OPERATION_GENERIC | DRAG_OPERATION_MOVE},
};

// The decoded length is passed on explicitly, because image bytes can hold zeros that would end a
// C string early.
std::string Base64Decoded(const std::string& text) {
  if (text.empty()) return std::string();
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string decoded(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return decoded;
}

// Takes the size from the string rather than from a terminator, so files with zero bytes are
// encoded whole. The page script's bytesOf reverses this with atob.
std::string Base64(const std::string& bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text = encoded;
  g_free(encoded);
  return text;
}

// The result is pasted into a script as an object literal. The writer escapes quotes and control
// characters, so dragged text stays inside its string, and the empty indentation keeps the
// expression on one line.
std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Files dropped from outside reach the page with their bytes, up to this
// size each; larger ones are left out rather than read into memory.
constexpr gsize kMaxDroppedFileBytes = 64 * 1024 * 1024;

// Builds the object that windowlessDrop.enter reads: text, html, url and a list of files, each
// with a name and base64 contents. Null drag data still gives every member, with empty strings and
// an empty array, because the script loops over files without a check. Files are read
// synchronously, so large ones hold up the UI thread here.
Json::Value DataForPage(CefRefPtr<CefDragData> data) {
  Json::Value page(Json::objectValue);
  const std::string url = data ? data->GetLinkURL().ToString() : std::string();
  const std::string text = data ? data->GetFragmentText().ToString() : std::string();
  // A link's text is its address, as the page would read it from a drag.
  page["text"] = text.empty() ? url : text;
  page["html"] = data ? data->GetFragmentHtml().ToString() : std::string();
  page["url"] = url;
  page["files"] = Json::Value(Json::arrayValue);
  std::vector<CefString> paths;
  if (data) data->GetFilePaths(paths);
  for (const CefString& path : paths) {
    const std::string file_path = path.ToString();
    GStatBuf info;
    // The size is tested before anything is read, and a file of exactly 67108864 bytes still
    // passes. Directories, pipes and devices are skipped, since only regular files have contents
    // to hand over; g_stat follows symbolic links, so a link to a regular file counts as one.
    if (g_stat(file_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<gsize>(info.st_size) > kMaxDroppedFileBytes) {
      continue;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    // A file that cannot be read is left out and the rest of the drag goes on. GLib sets contents
    // to null on failure, so there is nothing to free on this path.
    if (!g_file_get_contents(file_path.c_str(), &contents, &length, nullptr)) continue;
    Json::Value file(Json::objectValue);
    // The page gets only the last part of the path: /tmp/a/notes.txt arrives as notes.txt, without
    // its directory.
    gchar* name = g_path_get_basename(file_path.c_str());
    file["name"] = name;
    g_free(name);
    file["contents"] = Base64(std::string(contents, length));
    page["files"].append(file);
    g_free(contents);
  }
  return page;
}

// Travels with one script evaluation as its user data. Run allocates it and OnTargetAnswer takes
// it over and frees it. The pointer inside is shared with the WindowlessDrag and becomes null when
// that is destroyed, so a late answer can tell.
struct Answer {
  std::shared_ptr<WindowlessDrag*> drag;
  // True for enter and over, whose number is the operation at the pointer; false for leave, drop
  // and ended, whose number is ignored.
  bool answers_cursor;
};

}  // namespace

// Sets up the page side for future documents with a user script and for the present one with
// Install. The web view is kept without a reference and the destructor still disconnects from it,
// so it has to outlive this object.
WindowlessDrag::WindowlessDrag(CefRefPtr<CefBrowser> browser, WebKitWebView* web_view)
    : browser_(browser.get()),
      web_view_(web_view),
      manager_(webkit_web_view_get_user_content_manager(web_view)),
      browser_id_(browser->GetIdentifier()),
      self_(std::make_shared<WindowlessDrag*>(this)) {
  // The getter hands out no reference of its own, and the destructor needs the manager to
  // disconnect and unregister.
  g_object_ref(manager_);
  // Goes into the top frame only, so a drag that starts inside a child frame is not seen by the
  // dragstart listener. Running at document start puts the listeners in place before the page's
  // own content is parsed.
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, script);
  // The manager holds its own reference to the script, so the local one can go at once.
  webkit_user_script_unref(script);
  // The signal detail limits OnMessage to this handler's messages; without it, messages of other
  // handlers on the same manager would arrive as well.
  const std::string signal = std::string("script-message-received::") + kHandler;
  message_handler_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(OnMessage), this);
  // Registered only after the signal is connected, so that no message can arrive before there is a
  // listener for it.
  webkit_user_content_manager_register_script_message_handler_in_world(manager_, kHandler, kWorld);
  // A document whose load began before the script was added gets it too.
  load_handler_ = g_signal_connect(web_view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  Install();
}

// At the commit the new document has replaced the old one, so an evaluation lands in the new one;
// the finished event is a second chance for the same document.
void WindowlessDrag::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
    static_cast<WindowlessDrag*>(self)->Install();
}

// The script installs itself once per document.
void WindowlessDrag::Install() {
  // The script begins with a test for an existing window.windowlessDrop, so evaluating it again
  // adds no second set of listeners and leaves a drag in progress untouched. Nothing waits for the
  // result, hence no callback.
  webkit_web_view_evaluate_javascript(web_view_, kPageScript, -1, kWorld, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Evaluations still running keep the shared pointer alive; nulling what it points to makes
// OnTargetAnswer skip the cursor update instead of reaching a destroyed object.
WindowlessDrag::~WindowlessDrag() {
  *self_ = nullptr;
  // Both signals carry this object as user data, so they have to be disconnected before it goes.
  g_signal_handler_disconnect(web_view_, load_handler_);
  g_signal_handler_disconnect(manager_, message_handler_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kHandler, kWorld);
  g_object_unref(manager_);
}

// Looks the name up in kEffects: "copyMove" gives 1 | 16 = 17, the same bits the page script tests
// in its masks. A name that is not in the table gives no operation, which StartFromPage treats as
// a drag that must not start.
uint32_t WindowlessDrag::OperationsForEffect(const std::string& effect_allowed) {
  for (const EffectOperations& entry : kEffects) {
    if (effect_allowed == entry.effect) return entry.operations;
  }
  return DRAG_OPERATION_NONE;
}

// Members the message lacks read as empty strings, so a plain text drag simply has no link and no
// file.
CefRefPtr<CefDragData> WindowlessDrag::DataFromPage(const Json::Value& message) {
  if (!message.isObject()) return nullptr;
  DragDataImpl::Contents contents;
  contents.link_url = message["url"].asString();
  contents.link_title = message["title"].asString();
  contents.fragment_text = message["text"].asString();
  contents.fragment_html = message["html"].asString();
  // The script sends contents only for an image with a data: address. An image loaded from the
  // network comes with a name but no contents, and so leaves here without a file name.
  contents.file_contents = Base64Decoded(message["file_contents"].asString());
  // A name only goes with contents.
  if (!contents.file_contents.empty()) contents.file_name = message["file_name"].asString();
  return new DragDataImpl(std::move(contents), true);
}

// The script posts the result of JSON.stringify, so anything but a string is dropped here without
// a word, and text that does not parse to an object is dropped with a warning. The value belongs
// to the result and is not released here, unlike the one in OnTargetAnswer.
void WindowlessDrag::OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  Json::Value message;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const bool parsed = reader->parse(text, text + strlen(text), &message, &errors);
  // The parsed message holds copies of its strings, so the text can be freed before the message is
  // used.
  g_free(text);
  if (!parsed || !message.isObject()) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__, "a page's drag start was unreadable");
    return;
  }
  static_cast<WindowlessDrag*>(self)->StartFromPage(message);
}

// Offers the page's drag to the render handler. The script has already cancelled the engine's drag
// and is waiting for an end, so each path has to lead to SourceEndedAt: either called by the host
// after its drag, or from here when no drag starts.
void WindowlessDrag::StartFromPage(const Json::Value& message) {
  CefRefPtr<CefDragData> data = DataFromPage(message);
  CefRefPtr<CefRenderHandler> handler = Handler();
  const uint32_t allowed = OperationsForEffect(message["effect"].asString());
  // Client coordinates can have fractions, which are cut towards zero: 120.7 becomes 120. A value
  // that is not a number counts as 0.
  const int x = message["x"].isNumeric() ? static_cast<int>(message["x"].asDouble()) : 0;
  const int y = message["y"].isNumeric() ? static_cast<int>(message["y"].asDouble()) : 0;
  // Set before StartDragging because a handler may report the end of the drag from inside that
  // call, and SourceEndedAt ignores reports while this is false.
  source_active_ = true;
  CefRefPtr<CefBrowser> browser(browser_);
  // With no handler or no allowed operation the client is not asked at all, and the drag counts as
  // not started.
  const bool started =
      handler && allowed != DRAG_OPERATION_NONE &&
      handler->StartDragging(browser, data, static_cast<CefRenderHandler::DragOperationsMask>(allowed),
                             x, y);
  // A client that does not run the drag ends it at once.
  if (!started && source_active_) {
    // The flag in the condition prevents a second end when the handler has already finished the
    // drag and then returned false. The order matters: SourceSystemDragEnded clears the flag that
    // SourceEndedAt tests, so swapped the page would get no dragend.
    SourceEndedAt(x, y, DRAG_OPERATION_NONE);
    SourceSystemDragEnded();
  }
}

// Returns before the script has run. The Answer holds a copy of the shared pointer, not this
// object, so the object may be destroyed while the evaluation is pending.
void WindowlessDrag::Run(const std::string& script, bool answers_cursor) {
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, kWorld, nullptr, nullptr,
                                      &OnTargetAnswer, new Answer{self_, answers_cursor});
}

// Completes one evaluation from Run. It uses the view passed in rather than the object's own,
// because the object may be gone by now.
void WindowlessDrag::OnTargetAnswer(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes ownership first, so the Answer is freed on every return below.
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A script that throws ends here, for instance when the document has no windowlessDrop yet. The
  // cursor is then left as it was.
  if (error) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        std::string("a drag over the page failed: ") + error->message);
    g_error_free(error);
    return;
  }
  // An answer that is not a number counts as no operation. Otherwise the script's bits are passed
  // on unchanged: 1 for copy, 2 for link, 16 for move.
  const uint32_t operation = value && jsc_value_is_number(value)
                                 ? static_cast<uint32_t>(jsc_value_to_int32(value))
                                 : DRAG_OPERATION_NONE;
  if (value) g_object_unref(value);
  WindowlessDrag* drag = *answer->drag;
  if (drag && answer->answers_cursor) drag->UpdateCursor(operation);
}

// Looks the browser up anew on each call instead of keeping the handler. The result is null when
// the id is no longer listed, when the browser has no live client or when the client has no render
// handler, so callers have to test it.
CefRefPtr<CefRenderHandler> WindowlessDrag::Handler() const {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(browser_id_);
  CefRefPtr<CefClient> client = browser ? browser->live_client() : nullptr;
  return client ? client->GetRenderHandler() : nullptr;
}

void WindowlessDrag::UpdateCursor(uint32_t operation) {
  CefRefPtr<CefRenderHandler> handler = Handler();
  if (handler) {
    handler->UpdateDragCursor(CefRefPtr<CefBrowser>(browser_),
                              static_cast<CefRenderHandler::DragOperation>(operation));
  }
}

// Starts the page's side of a drag with a call such as windowlessDrop.enter({...}, 10, 20, 17).
// The script replaces whatever drag it held before, and the point is used as client coordinates
// for elementFromPoint. The data goes over only this once; later calls send just the point and the
// mask.
void WindowlessDrag::TargetEnter(CefRefPtr<CefDragData> data, const CefMouseEvent& event,
                                 uint32_t allowed_ops) {
  Run("windowlessDrop.enter(" + JsonText(DataForPage(data)) + ", " + std::to_string(event.x) +
          ", " + std::to_string(event.y) + ", " + std::to_string(allowed_ops) + ")",
      true);
}

// The mask is sent again with each move because the allowed operations can change during a drag,
// for example with a modifier key. Without a preceding enter the script answers 0 and the cursor
// shows no operation.
void WindowlessDrag::TargetOver(const CefMouseEvent& event, uint32_t allowed_ops) {
  Run("windowlessDrop.over(" + std::to_string(event.x) + ", " + std::to_string(event.y) + ", " +
          std::to_string(allowed_ops) + ")",
      true);
}

// Sends dragleave to the element last entered and forgets the drag in the page, so a later over or
// drop does nothing until the next enter.
void WindowlessDrag::TargetLeave() { Run("windowlessDrop.leave()", false); }

// The script first moves to this point, so the element there gets its dragenter and dragover even
// if the last TargetOver was elsewhere. The drop event is fired only if that move yields an
// operation; the page's drag state ends in either case.
void WindowlessDrag::TargetDrop(const CefMouseEvent& event) {
  Run("windowlessDrop.drop(" + std::to_string(event.x) + ", " + std::to_string(event.y) + ")",
      false);
}

// Expects a single operation, not a mask: the script maps 0, 1, 2 and 16 to none, copy, link and
// move, and any other number, such as 17, to none. The flag stays set here, but a repeated call
// fires nothing, as the script drops its source after the first dragend.
void WindowlessDrag::SourceEndedAt(int x, int y, uint32_t operation) {
  if (!source_active_) return;
  Run("windowlessDrop.ended(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
          std::to_string(operation) + ")",
      false);
}

// From here on SourceEndedAt is ignored until StartFromPage begins another drag, so the end point
// has to be reported before this call.
void WindowlessDrag::SourceSystemDragEnded() { source_active_ = false; }

}  // namespace cef_webkit
