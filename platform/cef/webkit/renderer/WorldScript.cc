/*
 * Both functions find the JSCContext that `world` has in `frame`, evaluate a script there and
 * clear the exception it may leave, so a failing script is dropped silently. The installer also
 * passes on the ownership of `data`.
 */
#include "renderer/WorldScript.h"

#include <vector>

namespace cef_webkit {

void InstallWorldScript(WebKitFrame* frame, WebKitScriptWorld* world, const char* script,
                        GCallback callback, gpointer data, GDestroyNotify free_data,
                        std::initializer_list<GType> parameters) {
  JSCContext* js = frame ? webkit_frame_get_js_context_for_script_world(frame, world) : nullptr;
  if (!js) {
    free_data(data);
    return;
  }
  JSCValue* install = jsc_context_evaluate(js, script, -1);
  if (install && jsc_value_is_function(install)) {
    std::vector<GType> types(parameters);
    // From here `send` owns `data`: `free_data` runs when the engine lets go of the function,
    // which may be long after the unref below if the script kept it.
    JSCValue* send = jsc_value_new_functionv(js, nullptr, callback, data, free_data, G_TYPE_NONE,
                                             static_cast<guint>(types.size()), types.data());
    // The variable arguments are type and value pairs, closed by G_TYPE_NONE.
    JSCValue* done = jsc_value_function_call(install, JSC_TYPE_VALUE, send, G_TYPE_NONE);
    if (done) g_object_unref(done);
    g_object_unref(send);
  } else {
    free_data(data);
  }
  if (install) g_object_unref(install);
  jsc_context_clear_exception(js);
  g_object_unref(js);
}

void RunWorldScript(WebKitFrame* frame, WebKitScriptWorld* world, const char* script) {
  JSCContext* js = frame ? webkit_frame_get_js_context_for_script_world(frame, world) : nullptr;
  if (!js) return;
  JSCValue* done = jsc_context_evaluate(js, script, -1);
  if (done) g_object_unref(done);
  jsc_context_clear_exception(js);
  g_object_unref(js);
}

}  // namespace cef_webkit
