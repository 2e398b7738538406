/*
 * Gives the script objects of plug-in elements a postMessage method and message events.
 * InstallPrototype keeps one shared prototype in the global stash, and Decorate sets it on an
 * element together with a hidden id. PostMessage encodes its argument as JSON and hands it with
 * that id to the page host. Dispatch goes the other way: it finds the element by id, lets
 * PrepareEvent build an array of the event and its handlers, then runs each handler in a protected
 * call of its own.
 */
#include "framework/plugin/EmbedScript.h"

#include "framework/script/DukText.h"
#include "framework/script/PageGlobals.h"
#include "framework/script/ScriptWorld.h"
#include "framework/script/ScriptWorldState.h"

namespace cef_framework {

namespace {

// A leading 0xFF byte makes the key a hidden symbol in Duktape, out of reach of ordinary script.
// The literal is split because the "cef" after \xFF would otherwise be read as more hex digits.
const char kEmbedIdKey[] =
    "\xFF"
    "cefEmbedId";
const char kListenersKey[] =
    "\xFF"
    "cefMessageListeners";
const char kEmbedPrototype[] = "embedPrototype";
const char kMessageType[] = "message";

PageHost* HostOf(duk_context* ctx) {
  ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
  return state ? state->host() : nullptr;
}

// Pushes this element's listener array, made on first use.
void PushListeners(duk_context* ctx, duk_idx_t element) {
  // A relative index such as -1 would mean another value once something is pushed.
  element = duk_normalize_index(ctx, element);
  duk_get_prop_string(ctx, element, kListenersKey);
  if (duk_is_array(ctx, -1)) return;
  duk_pop(ctx);
  duk_push_array(ctx);
  // The put below consumes one copy; the other stays on top as the result, as in the early return
  // above.
  duk_dup_top(ctx);
  duk_put_prop_string(ctx, element, kListenersKey);
}

// The index of `listener` in the array at `list`; -1 when absent.
long FindListener(duk_context* ctx, duk_idx_t list, duk_idx_t listener) {
  list = duk_normalize_index(ctx, list);
  listener = duk_normalize_index(ctx, listener);
  const duk_size_t length = duk_get_length(ctx, list);
  for (duk_size_t i = 0; i < length; ++i) {
    duk_get_prop_index(ctx, list, static_cast<duk_uarridx_t>(i));
    const bool same = duk_strict_equals(ctx, -1, listener);
    duk_pop(ctx);
    if (same) return static_cast<long>(i);
  }
  return -1;
}

// True when the call is ("message", function) on an element.
bool IsMessageListenerCall(duk_context* ctx) {
  // Both methods are registered with two arguments, so Duktape fills a missing one with undefined
  // and index 1 exists.
  return duk_is_string(ctx, 0) && ReadUtf8(ctx, 0) == kMessageType && duk_is_callable(ctx, 1);
}

}  // namespace

bool EmbedScript::IsEmbed(const PageElement& element) {
  return element.tag_name == "EMBED" || element.tag_name == "OBJECT";
}

void EmbedScript::InstallPrototype(duk_context* ctx) {
  struct Method {
    const char* name;
    duk_c_function function;
    duk_idx_t nargs;
  };
  static const Method kMethods[] = {
      {"postMessage", &EmbedScript::PostMessage, 1},
      {"addEventListener", &EmbedScript::AddEventListener, 2},
      {"removeEventListener", &EmbedScript::RemoveEventListener, 2},
  };
  duk_push_global_stash(ctx);
  duk_push_object(ctx);
  // Has to be in the stash already, so that plug-in elements inherit the ordinary element members.
  duk_get_prop_string(ctx, -2, "elementPrototype");
  duk_set_prototype(ctx, -2);
  for (const Method& method : kMethods) {
    duk_push_c_function(ctx, method.function, method.nargs);
    duk_put_prop_string(ctx, -2, method.name);
  }
  duk_put_prop_string(ctx, -2, kEmbedPrototype);
  duk_pop(ctx);
}

void EmbedScript::Decorate(duk_context* ctx, duk_idx_t index, const std::string& element_id) {
  index = duk_normalize_index(ctx, index);
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kEmbedPrototype);
  // Drops the stash from under the prototype, which must be on top for the next call.
  duk_remove(ctx, -2);
  duk_set_prototype(ctx, index);
  PushUtf8(ctx, element_id);
  duk_put_prop_string(ctx, index, kEmbedIdKey);
  // An own null lets a page read onmessage before setting it; PrepareEvent skips it as not
  // callable.
  duk_push_null(ctx);
  duk_put_prop_string(ctx, index, "onmessage");
}

duk_ret_t EmbedScript::PostMessage(duk_context* ctx) {
  duk_push_this(ctx);
  if (!duk_is_object(ctx, -1)) return 0;
  duk_get_prop_string(ctx, -1, kEmbedIdKey);
  if (!duk_is_string(ctx, -1)) return 0;
  // Encoding may throw (a cyclic value): before any C++ object exists.
  // Values without a JSON form (undefined, functions) arrive as null.
  duk_dup(ctx, 0);
  const bool encoded = duk_json_encode(ctx, -1) != nullptr;
  {
    const std::string element_id = ReadUtf8(ctx, -2);
    const std::string json = encoded ? ReadUtf8(ctx, -1) : std::string("null");
    PageHost* host = HostOf(ctx);
    if (host) host->PostToPlugin(element_id, json);
  }
  return 0;
}

duk_ret_t EmbedScript::AddEventListener(duk_context* ctx) {
  if (!IsMessageListenerCall(ctx)) return 0;
  duk_push_this(ctx);
  if (!duk_is_object(ctx, -1)) return 0;
  PushListeners(ctx, -1);
  // A function that is already registered is not added twice, so it runs once per message.
  if (FindListener(ctx, -1, 1) < 0) {
    duk_dup(ctx, 1);
    // Writing at the present length appends. The list is at -2 because the function now lies above
    // it.
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(duk_get_length(ctx, -2)));
  }
  return 0;
}

duk_ret_t EmbedScript::RemoveEventListener(duk_context* ctx) {
  if (!IsMessageListenerCall(ctx)) return 0;
  duk_push_this(ctx);
  if (!duk_is_object(ctx, -1)) return 0;
  PushListeners(ctx, -1);
  const long found = FindListener(ctx, -1, 1);
  if (found < 0) return 0;
  // Array.prototype.splice keeps the others in order.
  duk_push_string(ctx, "splice");
  duk_push_int(ctx, static_cast<duk_int_t>(found));
  duk_push_int(ctx, 1);
  // With the name and two arguments pushed, the array is at -4.
  duk_call_prop(ctx, -4, 2);
  return 0;
}

// Stack: [element, json] -> [event, handler...], the handlers as they are
// now (a handler that adds or removes another changes the next message).
duk_ret_t EmbedScript::PrepareEvent(duk_context* ctx, void* /*udata*/) {
  // Decodes in place and throws on malformed JSON, which is why Dispatch runs this function
  // through SafeCall.
  duk_json_decode(ctx, 1);
  duk_push_array(ctx);
  duk_push_object(ctx);
  duk_push_string(ctx, kMessageType);
  duk_put_prop_string(ctx, -2, "type");
  duk_dup(ctx, 1);
  duk_put_prop_string(ctx, -2, "data");
  duk_dup(ctx, 0);
  duk_put_prop_string(ctx, -2, "target");
  duk_dup(ctx, 0);
  duk_put_prop_string(ctx, -2, "currentTarget");
  // Slot 0 is the event; the handlers follow from slot 1, onmessage before the listeners.
  duk_put_prop_index(ctx, -2, 0);
  duk_uarridx_t next = 1;
  duk_get_prop_string(ctx, 0, "onmessage");
  if (duk_is_callable(ctx, -1)) {
    duk_put_prop_index(ctx, -2, next++);
  } else {
    duk_pop(ctx);
  }
  PushListeners(ctx, 0);
  const duk_size_t length = duk_get_length(ctx, -1);
  for (duk_size_t i = 0; i < length; ++i) {
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
    // The stack is now result, listeners, handler, so the result array is at -3.
    duk_put_prop_index(ctx, -3, next++);
  }
  duk_pop(ctx);
  return 1;
}

// Stack: [handler, event] -> the handler's result; `this` is the element.
duk_ret_t EmbedScript::CallHandler(duk_context* ctx, void* /*udata*/) {
  // duk_call_method wants function, this and arguments in that order, so the handler is copied
  // above the event first.
  duk_dup(ctx, 0);
  duk_get_prop_string(ctx, 1, "target");
  duk_dup(ctx, 1);
  duk_call_method(ctx, 1);
  return 1;
}

void EmbedScript::Dispatch(ScriptWorldState* state, const std::string& element_id,
                           const std::string& json) {
  ScriptWorldState::ApiScope scope(state, "plug-in message");
  if (!scope) return;
  duk_context* ctx = state->ctx();
  // Each way out below restores this height, so nothing is left on the shared stack.
  const duk_idx_t top = duk_get_top(ctx);
  if (!PageGlobals::PushElementById(ctx, element_id)) {
    duk_set_top(ctx, top);
    return;
  }
  PushUtf8(ctx, json);
  if (!state->SafeCall(&EmbedScript::PrepareEvent, nullptr, 2)) {
    state->ReportUncaught(-1);
    duk_set_top(ctx, top);
    return;
  }
  const duk_idx_t list = duk_get_top_index(ctx);
  const duk_size_t length = duk_get_length(ctx, list);
  // Starts at 1 to skip the event. The handlers share that one object, so a change made by one is
  // seen by the next.
  for (duk_size_t i = 1; i < length; ++i) {
    duk_get_prop_index(ctx, list, static_cast<duk_uarridx_t>(i));
    duk_get_prop_index(ctx, list, 0);
    if (!state->SafeCall(&EmbedScript::CallHandler, nullptr, 2)) state->ReportUncaught(-1);
    // Removes the single value of the call, be it a result or an error, before the next round.
    duk_pop(ctx);
  }
  duk_set_top(ctx, top);
}

}  // namespace cef_framework
