/*
 * Connects plug-in elements in a page with instances held by PluginClient. Install runs the script
 * in a new document, hands it Create, Post and Box as native functions and keeps the delivery
 * function it returns. The script calls Create for an element of a registered type and gets a key;
 * Post and Box then send messages and positions under that key, and the instance's JSON comes back
 * through Deliver. Native calls carry their document's id and look it up with Find, so calls that
 * arrive after Release do nothing.
 */
#include "plugin/EmbedElements.h"

#include <json/json.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/plugin/PluginClient.h"
#include "framework/plugin/PluginMessages.h"
#include "framework/plugin/PluginSwitches.h"
#include "plugin/EmbedOrigin.h"
#include "plugin/PluginProcesses.h"

namespace cef_webkit {

namespace {

// Called with the native functions and the registered types; returns the
// function that delivers an instance's message (key, JSON text). What the
// page may replace later (JSON, MessageEvent, observers) is taken now.
const char kEmbedScript[] = R"JS(
(function (create, post, box, types) {
  'use strict';
  var registered = new Set(types.split(',').filter(Boolean));
  var stringify = JSON.stringify, parse = JSON.parse;
  var Message = MessageEvent, frame = requestAnimationFrame.bind(window), URL = window.URL;
  var nativeOnMessage = 'onmessage' in HTMLElement.prototype;
  var keys = new WeakMap(), byKey = new Map(), tracked = [];
  var resizes = typeof ResizeObserver === 'function' ?
      new ResizeObserver(function () { report(); }) : null;

  function typeOf(element) {
    return (element.getAttribute('type') || '').trim().toLowerCase();
  }
  function isPlugin(node) {
    return (node instanceof HTMLEmbedElement || node instanceof HTMLObjectElement) &&
        registered.has(typeOf(node));
  }
  // "480" and "480px" count; a percentage, nothing or no positive number
  // give the fallback.
  function size(value, fallback) {
    var match = /^\s*(\d+)(%?)/.exec(value || '');
    if (!match || match[2] || match[1].length > 9) return fallback;
    var number = parseInt(match[1], 10);
    return number > 0 && number <= 134217727 ? number : fallback;
  }
  // The content's address, resolved against the document.
  function source(element) {
    var value = element.getAttribute(element instanceof HTMLObjectElement ? 'data' : 'src');
    if (!value) return '';
    try { return new URL(value, document.baseURI).href; } catch (error) { return ''; }
  }
  function attributes(element) {
    var list = [];
    for (var i = 0; i < element.attributes.length; ++i) {
      list.push([element.attributes[i].name, element.attributes[i].value]);
    }
    return stringify(list);
  }
  function bind(element) {
    if (keys.has(element)) return keys.get(element);
    if (!isPlugin(element)) return 0;
    var key = create(element.id, typeOf(element), attributes(element),
                     size(element.getAttribute('width'), 300),
                     size(element.getAttribute('height'), 150), source(element));
    keys.set(element, key);
    if (!key) return 0;
    var entry = {element: element, key: key, last: ''};
    byKey.set(key, entry);
    tracked.push(entry);
    if (!nativeOnMessage) {
      // onmessage hears first, as the first listener of the element.
      element.addEventListener('message', function (event) {
        if (typeof element.onmessage === 'function') element.onmessage.call(element, event);
      });
    }
    if (resizes) resizes.observe(element);
    reportOne(entry);
    if (tracked.length === 1) frame(tick);
    return key;
  }
  // Where the element is in the top document's viewport, through the
  // frames this document can see into.
  function boxOf(element) {
    var rect = element.getBoundingClientRect();
    var x = rect.left, y = rect.top, view = window;
    try {
      while (view !== view.top && view.frameElement) {
        var outer = view.frameElement.getBoundingClientRect();
        x += outer.left + view.frameElement.clientLeft;
        y += outer.top + view.frameElement.clientTop;
        view = view.parent;
      }
    } catch (error) {}
    var shown = element.isConnected && rect.width > 0 && rect.height > 0 &&
        getComputedStyle(element).visibility !== 'hidden';
    return [Math.round(x), Math.round(y), Math.round(rect.width), Math.round(rect.height),
            Math.round(view.scrollX || 0), Math.round(view.scrollY || 0),
            window.devicePixelRatio || 1, shown];
  }
  function reportOne(entry) {
    var b = boxOf(entry.element);
    var text = b.join(',');
    if (text === entry.last) return;
    entry.last = text;
    box(entry.key, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  }
  function report() { tracked.forEach(reportOne); }
  // Layout moves an element without an event: look once a frame.
  function tick() { report(); frame(tick); }
  function scan(node) {
    if (!(node instanceof Element)) return;
    if (isPlugin(node)) bind(node);
    var inner = node.querySelectorAll('embed,object');
    for (var i = 0; i < inner.length; ++i) bind(inner[i]);
  }

  function postMessage(value) {
    // Throws for a value without a JSON form (a cyclic one) before anything
    // is sent; undefined and functions go as null.
    var json = stringify(value);
    var key = bind(this);
    if (key) post(key, json === undefined ? 'null' : json);
  }
  [HTMLEmbedElement.prototype, HTMLObjectElement.prototype].forEach(function (proto) {
    Object.defineProperty(proto, 'postMessage',
                          {value: postMessage, writable: true, configurable: true});
  });

  new MutationObserver(function (records) {
    records.forEach(function (record) {
      for (var i = 0; i < record.addedNodes.length; ++i) scan(record.addedNodes[i]);
    });
    report();
  }).observe(document, {childList: true, subtree: true});
  addEventListener('scroll', report, {capture: true, passive: true});
  addEventListener('resize', report);
  addEventListener('load', report);

  return function deliver(key, json) {
    var entry = byKey.get(key);
    if (!entry) return;
    var data;
    try { data = parse(json); } catch (error) { return; }
    entry.element.dispatchEvent(new Message('message', {data: data}));
  };
})
)JS";

// User data of one native function. It holds an id and not a pointer, because script can keep the
// function after its Document has been erased. Each function owns its own DocumentRef, freed
// through FreeDocumentRef.
struct DocumentRef {
  int64_t document_id;
};

void FreeDocumentRef(gpointer data) { delete static_cast<DocumentRef*>(data); }

int64_t DocumentOf(gpointer data) { return static_cast<DocumentRef*>(data)->document_id; }

// Script numbers are doubles; keys are whole and far below 2^53.
int64_t KeyOf(double key) {
  // Zero means no key, so NaN, infinities, negatives and values from 2^53 up give 0. A fraction is
  // cut: 7.9 gives 7, and 0.5 passes the test but still ends as 0. The range is checked first
  // because casting a double that does not fit is undefined.
  return std::isfinite(key) && key > 0 && key < 9007199254740992.0 ? static_cast<int64_t>(key)
                                                                     : 0;
}

// Wraps a callback as a script function; the caller owns the returned reference. `parameters` must
// match the callback's arguments in order, without the closing gpointer, which receives the
// DocumentRef. G_CALLBACK hides the real signature, so the compiler does not notice a mismatch.
JSCValue* NewFunction(JSCContext* js, GCallback callback, int64_t document_id, GType result,
                      std::initializer_list<GType> parameters) {
  GPtrArray* types = g_ptr_array_new();
  for (GType type : parameters) g_ptr_array_add(types, GSIZE_TO_POINTER(type));
  JSCValue* function =
      jsc_value_new_functionv(js, nullptr, callback, new DocumentRef{document_id}, FreeDocumentRef,
                              result, types->len, reinterpret_cast<GType*>(types->pdata));
  g_ptr_array_unref(types);
  return function;
}

}  // namespace

EmbedElements& EmbedElements::Get() {
  static EmbedElements elements;
  return elements;
}

// Reads the switches on the first call only; later calls answer from mimes_. The global command
// line must therefore be in place before the first Install with a context, or plug-ins stay off
// for the life of the process.
bool EmbedElements::Configured() {
  if (configured_) return !mimes_.empty();
  configured_ = true;
  CefRefPtr<cef_framework::CommandLineImpl> line =
      cef_framework::FrameworkContext::Get().global_command_line().Get();
  if (!line) return false;
  const std::string broker = line->GetSwitchValue(cef_framework::kPluginBrokerSwitch).ToString();
  if (broker.empty()) return false;
  mimes_ = line->GetSwitchValue(kPluginMimeTypesSwitch).ToString();
  // Done before any script is installed, so the client knows the broker by the time an element
  // asks for an instance.
  cef_framework::PluginClient::Get().Configure(broker);
  return !mimes_.empty();
}

// The document is entered in documents_ only after the script has returned its delivery function.
// If the script fails there is no entry, and native functions it may have kept find nothing.
void EmbedElements::Install(int browser_id, int64_t frame_id, bool main_frame,
                            WebKitWebPage* page, JSCContext* js) {
  // Comes before the early return, so the frame's previous document loses its instances even when
  // nothing new is installed.
  Release(frame_id);
  if (!js || !Configured()) return;
  // Ids are not reused. Functions left over from the frame's earlier document still carry the old
  // id and cannot reach the new one.
  const int64_t document_id = next_document_++;
  // This only yields the script's outer function; its body runs in the call further down. The -1
  // says the text is null-terminated.
  JSCValue* install = jsc_context_evaluate(js, kEmbedScript, -1);
  JSCValue* deliver = nullptr;
  if (install && jsc_value_is_function(install)) {
    // The type lists here mirror the signatures of Create, Post and Box and must change with them.
    // Keys cross as doubles, the number type of script.
    JSCValue* create = NewFunction(js, G_CALLBACK(&EmbedElements::Create), document_id,
                                   G_TYPE_DOUBLE,
                                   {G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT,
                                    G_TYPE_INT, G_TYPE_STRING});
    JSCValue* post = NewFunction(js, G_CALLBACK(&EmbedElements::Post), document_id, G_TYPE_NONE,
                                 {G_TYPE_DOUBLE, G_TYPE_STRING});
    JSCValue* box = NewFunction(js, G_CALLBACK(&EmbedElements::Box), document_id, G_TYPE_NONE,
                                {G_TYPE_DOUBLE, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT,
                                 G_TYPE_INT, G_TYPE_INT, G_TYPE_DOUBLE, G_TYPE_BOOLEAN});
    // Arguments go as pairs of type and value, closed by G_TYPE_NONE. The script splits the
    // comma-separated types into a set and looks up each element's trimmed, lower-cased type
    // attribute there.
    deliver = jsc_value_function_call(install, JSC_TYPE_VALUE, create, JSC_TYPE_VALUE, post,
                                      JSC_TYPE_VALUE, box, G_TYPE_STRING, mimes_.c_str(),
                                      G_TYPE_NONE);
    // The script's closures keep the functions alive; only the references taken here are dropped.
    g_object_unref(create);
    g_object_unref(post);
    g_object_unref(box);
  }
  if (JSCException* exception = jsc_context_get_exception(js)) {
    cef_framework::FrameworkLog::Write(
        LOGSEVERITY_ERROR, __FILE__, __LINE__,
        std::string("the plug-in elements' script failed: ") + jsc_exception_get_message(exception));
    // Cleared so that the failure does not stay pending on the page's own context.
    jsc_context_clear_exception(js);
  }
  if (install) g_object_unref(install);
  // A failed call can still give a value, such as undefined. Its reference has to be dropped, and
  // it must not be stored as something to call.
  if (deliver && !jsc_value_is_function(deliver)) {
    g_object_unref(deliver);
    deliver = nullptr;
  }
  if (!deliver) return;
  Document& document = documents_[document_id];
  document.browser_id = browser_id;
  document.main_frame = main_frame;
  // GObject remembers where a GWeakRef lies, so it must not move once set up, yet Document is
  // copied in Release. Sharing one heap object lets copies point to the same place, and the
  // deleter clears it before freeing it. Being weak, it does not keep the page alive.
  document.page = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(document.page.get(), page);
  // The reference passes to the Document here and is given up in Release.
  document.deliver = deliver;
  frames_[frame_id] = document_id;
}

void EmbedElements::Release(int64_t frame_id) {
  auto frame = frames_.find(frame_id);
  if (frame == frames_.end()) return;
  auto found = documents_.find(frame->second);
  frames_.erase(frame);
  if (found == documents_.end()) return;
  // The entry is copied and erased before anything is destroyed, so calls that come in during the
  // teardown already find the document gone. The copy takes no new reference on `deliver`, so the
  // single unref below balances Install.
  Document document = found->second;
  documents_.erase(found);
  for (int64_t key : document.keys) cef_framework::PluginClient::Get().Destroy(key);
  if (document.deliver) g_object_unref(document.deliver);
}

EmbedElements::Document* EmbedElements::Find(int64_t document_id, int64_t key) {
  auto found = documents_.find(document_id);
  if (found == documents_.end()) return nullptr;
  // Key 0 asks for the document alone. Any other key must belong to this document, so script that
  // passes a key of another document gets nothing. The returned pointer stays good until Release
  // erases the entry.
  if (key != 0 && !found->second.keys.count(key)) return nullptr;
  return &found->second;
}

// Called from the script's bind, which stores the result for the element. A 0 is stored too, so an
// element whose creation failed is not tried again.
double EmbedElements::Create(const char* element_id, const char* mime, const char* attributes,
                             int width, int height, const char* url, gpointer data) {
  EmbedElements& self = Get();
  const int64_t document_id = DocumentOf(data);
  Document* document = self.Find(document_id, 0);
  if (!document) return 0;
  cef_framework::PluginCreateMessage message;
  message.browser_id = document->browser_id;
  message.element_id = element_id ? element_id : "";
  message.mime = mime ? mime : "";
  message.width = width;
  message.height = height;
  message.url = url ? url : "";
  message.main_frame = document->main_frame;
  if (document->page) {
    // g_weak_ref_get gives a strong reference, or null once the page has gone; in that case
    // top_origin keeps its default.
    if (auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(document->page.get()))) {
      message.top_origin = EmbedOrigin::Of(webkit_web_page_get_uri(page));
      g_object_unref(page);
    }
  }
  Json::Value list;
  Json::Reader reader;
  // The script sends pairs such as [["src","a.bin"],["width","480"]], and their order is kept. A
  // malformed pair is skipped and an unreadable list leaves the attributes empty; neither stops
  // the creation.
  if (attributes && reader.parse(attributes, list) && list.isArray()) {
    for (const Json::Value& pair : list) {
      if (pair.isArray() && pair.size() == 2 && pair[0].isString() && pair[1].isString()) {
        message.attributes.emplace_back(pair[0].asString(), pair[1].asString());
      }
    }
  }
  // The sink learns its key once Create has returned; messages come later,
  // from the main loop.
  auto key_cell = std::make_shared<int64_t>(0);
  // The callback holds the document's id and not the pointer, so a message that arrives after
  // Release is dropped by the lookup in Deliver.
  const int64_t key = cef_framework::PluginClient::Get().Create(
      message, [document_id, key_cell](const std::string& json) {
        Get().Deliver(document_id, *key_cell, json);
      });
  *key_cell = key;
  if (key == 0) return 0;
  // From here on Post, Box and Deliver accept the key, and Release destroys the instance. The
  // script reports the element's first box after Create returns, so that report already passes
  // Find.
  document->keys.insert(key);
  return static_cast<double>(key);
}

void EmbedElements::Post(double key, const char* json, gpointer data) {
  const int64_t instance = KeyOf(key);
  // A bad key, a null text or an instance of another document drops the message silently. The text
  // is the script's own JSON and is passed on unparsed.
  if (!instance || !json || !Get().Find(DocumentOf(data), instance)) return;
  cef_framework::PluginClient::Get().Post(instance, json);
}

// Takes the values of the script's boxOf in order, sent only when one has changed. An element at
// 10.4, 20.6 of 300 by 150, with the view scrolled down 100 and a pixel ratio of 2, arrives as 10,
// 21, 300, 150, 0, 100, 2.0, true. The ratio travels beside the position and size and is not
// multiplied in.
void EmbedElements::Box(double key, int x, int y, int width, int height, int scroll_x,
                        int scroll_y, double zoom, gboolean visible, gpointer data) {
  const int64_t instance = KeyOf(key);
  if (!instance || !Get().Find(DocumentOf(data), instance)) return;
  cef_framework::PluginBoxMessage box;
  box.key = instance;
  box.x = x;
  box.y = y;
  box.width = width < 0 ? 0 : width;
  box.height = height < 0 ? 0 : height;
  box.scroll_x = scroll_x;
  box.scroll_y = scroll_y;
  // NaN, infinity, zero and negative ratios fall back to 1, so the receiver gets a finite positive
  // factor.
  box.zoom = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
  box.visible = visible;
  cef_framework::PluginClient::Get().SendBox(box);
}

void EmbedElements::Deliver(int64_t document_id, int64_t key, const std::string& json) {
  // A key that is still 0 passes this lookup, but the script has no element under 0 and ignores
  // the message.
  Document* document = Find(document_id, key);
  if (!document || !document->deliver) return;
  // A handler may end the document (a navigation) while it runs.
  JSCValue* deliver = JSC_VALUE(g_object_ref(document->deliver));
  JSCValue* result = jsc_value_function_call(deliver, G_TYPE_DOUBLE, static_cast<double>(key),
                                             G_TYPE_STRING, json.c_str(), G_TYPE_NONE);
  if (result) g_object_unref(result);
  // The context is reached through the reference held here, since `document` may have been erased
  // during the call. A leftover exception is cleared so that it does not stay on the page's
  // context.
  if (JSCContext* js = jsc_value_get_context(deliver)) jsc_context_clear_exception(js);
  g_object_unref(deliver);
}

}  // namespace cef_webkit
