/*
 * Copies the sound a page plays out of the web process, block by block. InstallPageAudioTap
 * evaluates a script in the frame's page world and hands it one native function, Send, through
 * which the script's taps report "open", "data" and "close". Send turns each report into a user
 * message for the page's view; the key it answers to "open" ties the later blocks and the close to
 * their stream. A tap keeps that key for as long as its stream runs. The native function holds the
 * page only weakly, because script can still call it when the page is gone.
 */
#include "renderer/PageAudioTap.h"

#include <string>

#include "channel/UserMessages.h"

namespace cef_webkit {

namespace {

// Evaluates to a function of the native sender. It runs in the page's own
// world (contexts the page makes are nowhere else) and keeps its helpers in
// its closure. A media element is routed through a context of the tap's
// own; a page's context gets a script node beside its destination that
// every node connected to the destination also feeds. Each tap delivers
// blocks of BLOCK frames as planes of CHANNELS channels.
const char kTapScript[] = R"JS((function (send) {
  'use strict';
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context || !window.AudioNode || !window.HTMLMediaElement) return;
  var BLOCK = 1024, CHANNELS = 2;
  var connect = AudioNode.prototype.connect;
  var disconnect = AudioNode.prototype.disconnect;
  var createProcessor = Context.prototype.createScriptProcessor;
  var createElementSource = Context.prototype.createMediaElementSource;
  var play = HTMLMediaElement.prototype.play;
  var contextTaps = new WeakMap(), elementTaps = new WeakMap();
  var open = new Set();

  function Tap(context) {
    var tap = this;
    this.context = context;
    this.key = 0;
    this.node = createProcessor.call(context, BLOCK, CHANNELS, 1);
    this.node.onaudioprocess = function (event) { tap.block(event.inputBuffer); };
    connect.call(this.node, context.destination);
  }
  Tap.prototype.start = function () {
    this.ending = false;
    this.heard = false;
    this.quiet = 0;
    if (this.key || this.handedOver) return;
    this.key = send('open', 0, this.context.sampleRate, CHANNELS, null);
    if (this.key) open.add(this);
  };
  Tap.prototype.stop = function () {
    if (!this.key) return;
    send('close', this.key, 0, 0, null);
    this.key = 0;
    open.delete(this);
  };
  // A media element's samples still come after it paused or ended (the
  // engine decodes ahead of what the context plays): its stream ends at the
  // first silent block after that. On a busy machine the element's sound can
  // reach the context only after it ended, so a stream that has heard
  // nothing yet waits up to two seconds of silence for it.
  Tap.prototype.finish = function () {
    if (this.key) this.ending = true;
  };
  Tap.prototype.block = function (buffer) {
    if (!this.key) return;
    var quiet = silent(buffer);
    if (this.ending && quiet &&
        (this.heard || ++this.quiet * buffer.length > 2 * this.context.sampleRate)) {
      this.stop();
      return;
    }
    if (!quiet) this.heard = true;
    var frames = buffer.length, planes = new Float32Array(frames * CHANNELS);
    for (var c = 0; c < CHANNELS; c++) planes.set(buffer.getChannelData(c), c * frames);
    send('data', this.key, 0, 0, planes);
  };

  function silent(buffer) {
    for (var c = 0; c < buffer.numberOfChannels; c++) {
      var samples = buffer.getChannelData(c);
      for (var i = 0; i < samples.length; i++) if (samples[i] !== 0) return false;
    }
    return true;
  }

  function contextTap(context) {
    var tap = contextTaps.get(context);
    if (tap) return tap;
    tap = new Tap(context);
    contextTaps.set(context, tap);
    var follow = function () { if (context.state === 'running') tap.start(); else tap.stop(); };
    context.addEventListener('statechange', follow);
    follow();
    return tap;
  }
  AudioNode.prototype.connect = function (target) {
    var result = connect.apply(this, arguments);
    // Offline contexts render into buffers: nothing is played.
    if (target instanceof AudioDestinationNode && target.context instanceof Context) {
      connect.call(this, contextTap(target.context).node, arguments[1] || 0);
    }
    return result;
  };
  AudioNode.prototype.disconnect = function (target) {
    var result = disconnect.apply(this, arguments);
    var tap = contextTaps.get(this.context);
    if (tap && tap.node !== this && target instanceof AudioDestinationNode) {
      try { disconnect.call(this, tap.node); } catch (e) {}
    }
    return result;
  };

  // The engine reroutes an element's output only before the element loads:
  // elements are routed through one context of the frame's when they are
  // made or inserted, each with its own tap.
  var shared = null;
  function elementTap(element) {
    if (elementTaps.has(element)) return elementTaps.get(element);
    var tap = null;
    try {
      shared = shared || new Context();
      var source = createElementSource.call(shared, element);
      connect.call(source, shared.destination);
      tap = new Tap(shared);
      tap.source = source;
      connect.call(source, tap.node);
    } catch (e) {
      // The page routes this element through a context of its own: that
      // context's tap hears it.
    }
    elementTaps.set(element, tap);
    if (tap) watch(element);
    return tap;
  }
  // A page that routes an element itself gets its sound from the frame's
  // context as a stream: an element has one source node for good. The
  // page's context then plays it, and that context's tap hears it.
  Context.prototype.createMediaElementSource = function (element) {
    var tap = elementTaps.get(element);
    if (!tap) return createElementSource.call(this, element);
    if (!tap.handedOver) {
      tap.stop();
      disconnect.call(tap.source);
      tap.handedOver = shared.createMediaStreamDestination();
      connect.call(tap.source, tap.handedOver);
    }
    return this.createMediaStreamSource(tap.handedOver.stream);
  };
  function tapMedia(node) {
    if (node instanceof HTMLMediaElement) {
      elementTap(node);
    } else if (node.querySelectorAll) {
      Array.prototype.forEach.call(node.querySelectorAll('audio,video'), elementTap);
    }
  }
  function watch(element) {
    element.addEventListener('play', function () { shared.resume(); });
    element.addEventListener('playing', function () {
      shared.resume();
      elementTaps.get(element).start();
    });
    ['pause', 'ended', 'emptied'].forEach(function (name) {
      element.addEventListener(name, function () { elementTaps.get(element).finish(); });
    });
  }
  new MutationObserver(function (records) {
    records.forEach(function (record) { Array.prototype.forEach.call(record.addedNodes, tapMedia); });
  }).observe(document, {childList: true, subtree: true});
  var createElement = Document.prototype.createElement;
  Document.prototype.createElement = function () {
    var made = createElement.apply(this, arguments);
    if (made instanceof HTMLMediaElement) elementTap(made);
    return made;
  };
  if (window.Audio) {
    var NativeAudio = window.Audio;
    var Audio = function (source) {
      var made = arguments.length ? new NativeAudio(source) : new NativeAudio();
      elementTap(made);
      return made;
    };
    Audio.prototype = NativeAudio.prototype;
    window.Audio = Audio;
  }
  HTMLMediaElement.prototype.play = function () {
    elementTap(this);
    return play.apply(this, arguments);
  };
  window.addEventListener('pagehide', function () {
    open.forEach(function (tap) { tap.stop(); });
  }, true);
}))JS";

// Shared by every page and frame of this process, so no two streams opened here get the same key.
// It starts at 1 because the script reads 0 as "no stream": a tap whose "open" answers 0 stays
// closed and asks again at its next start.
int g_next_key = 1;

// A missing or non-numeric argument counts as 0, so a short call still fills every field of the
// message.
double NumberAt(GPtrArray* args, guint index) {
  if (index >= args->len) return 0;
  // Borrowed from the array, which keeps its own reference; it must not be released here.
  JSCValue* value = static_cast<JSCValue*>(g_ptr_array_index(args, index));
  return jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
}

// Packs a Float32Array as the message's byte array. Anything else, such as the null that "open"
// and "close" pass, gives an empty array. The result is a floating variant, which the "@ay" in
// Send takes over.
GVariant* SamplesAt(GPtrArray* args, guint index) {
  JSCValue* value = index < args->len ? static_cast<JSCValue*>(g_ptr_array_index(args, index))
                                      : nullptr;
  // Counts elements, not bytes, hence the factor 4 below: a block of 1024 frames in 2 planes is
  // 2048 floats, sent as 8192 bytes.
  gsize length = 0;
  const void* data = nullptr;
  if (value && jsc_value_is_typed_array(value) &&
      jsc_value_typed_array_get_type(value) == JSC_TYPED_ARRAY_FLOAT32) {
    data = jsc_value_typed_array_get_data(value, &length);
  }
  // The bytes are copied into the variant, so the message no longer depends on the script's array
  // once this returns.
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data ? data : "", data ? length * 4 : 0, 1);
}

// send(event, key, sample rate, channels, planes): "open" answers the new
// stream's key, the others 0.
gint Send(GPtrArray* args, gpointer weak_page) {
  // Gives a strong reference or null, so the page cannot go away during the call; each path past
  // this point has to drop it.
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(static_cast<GWeakRef*>(weak_page)));
  if (page == nullptr || args->len < 1) {
    if (page) g_object_unref(page);
    return 0;
  }
  char* event_text = jsc_value_to_string(static_cast<JSCValue*>(g_ptr_array_index(args, 0)));
  const std::string event = event_text ? event_text : "";
  g_free(event_text);
  int key = static_cast<int>(NumberAt(args, 1));
  // The script passes 0 with "open". Replacing it before the message is built lets the view learn
  // the same key that the script gets back.
  if (event == "open") key = g_next_key++;
  GVariant* parameters =
      g_variant_new("(siii@ay)", event.c_str(), key, static_cast<int>(NumberAt(args, 2)),
                    static_cast<int>(NumberAt(args, 3)), SamplesAt(args, 4));
  // Sent without a callback: no reply is awaited and a failed delivery is not noticed here. The
  // message takes over the floating parameters, and the send takes over the message.
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(messages::kAudio, parameters),
                                       nullptr, nullptr, nullptr);
  g_object_unref(page);
  return event == "open" ? key : 0;
}

// Runs when the script function is destroyed. GObject remembers the address of a weak reference,
// so it has to be cleared before its memory is freed.
void FreeWeakPage(gpointer weak_page) {
  g_weak_ref_clear(static_cast<GWeakRef*>(weak_page));
  g_free(weak_page);
}

}  // namespace

// Has to run again for each new document, since the hooks sit on the prototypes of the window they
// were installed in.
void InstallPageAudioTap(WebKitWebPage* page, WebKitFrame* frame) {
  JSCContext* js = webkit_frame_get_js_context(frame);
  if (js == nullptr) return;
  JSCValue* tap = jsc_context_evaluate(js, kTapScript, -1);
  // The script's value is the installer function itself; an evaluation that threw gives no
  // function, and then nothing is installed.
  if (tap && jsc_value_is_function(tap)) {
    // On the heap because it must keep one address for as long as the script function lives;
    // FreeWeakPage ends it.
    auto* weak_page = g_new0(GWeakRef, 1);
    g_weak_ref_init(weak_page, page);
    // Variadic, so that Send gets the raw script values in an array and can check the type of each
    // one itself; the fifth is either null or a typed array.
    JSCValue* send = jsc_value_new_function_variadic(js, nullptr, G_CALLBACK(Send), weak_page,
                                                     FreeWeakPage, G_TYPE_INT);
    // This one call installs all the hooks. Their closure then keeps `send` alive, which is why
    // the reference held here can be dropped right after.
    JSCValue* result = jsc_value_function_call(tap, JSC_TYPE_VALUE, send, G_TYPE_NONE);
    if (result) g_object_unref(result);
    g_object_unref(send);
  }
  if (tap) g_object_unref(tap);
  // An exception left pending here would otherwise stay on the page's own context.
  jsc_context_clear_exception(js);
  g_object_unref(js);
}

}  // namespace cef_webkit
