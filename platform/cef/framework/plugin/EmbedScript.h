// What a page script sees of a plug-in element (<embed> or <object>):
// postMessage(value) to the instance, and message events from it through
// onmessage and addEventListener("message", f), with event.data the value.
#pragma once

#include <duktape.h>

#include <string>

namespace cef_framework {

struct PageElement;
class ScriptWorldState;

class EmbedScript {
 public:
  static bool IsEmbed(const PageElement& element);
  // While the page globals are installed; after the element prototype.
  static void InstallPrototype(duk_context* ctx);
  // Turns the new element object at `index` into a plug-in element.
  static void Decorate(duk_context* ctx, duk_idx_t index, const std::string& element_id);
  // Delivers one instance message (JSON text) to the element's handlers; an
  // exception in a handler is reported as uncaught and the next still runs.
  static void Dispatch(ScriptWorldState* state, const std::string& element_id,
                       const std::string& json);

 private:
  static duk_ret_t PostMessage(duk_context* ctx);
  static duk_ret_t AddEventListener(duk_context* ctx);
  static duk_ret_t RemoveEventListener(duk_context* ctx);
  static duk_ret_t PrepareEvent(duk_context* ctx, void* udata);
  static duk_ret_t CallHandler(duk_context* ctx, void* udata);
};

}  // namespace cef_framework
