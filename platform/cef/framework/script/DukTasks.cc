/*
 * Runs Duktape operations that may throw as protected calls, so an error ends up as a value on the
 * stack. ProtectedCall puts a dispatcher function below the arguments and two pointers above them;
 * Dispatch takes the pointers off and runs the task in a new frame. The tasks depend on that
 * frame: they address arguments from index 0 and take the stack top as their count.
 */
#include "framework/script/DukTasks.h"

namespace cef_framework {
namespace duk_tasks {

namespace {

// Arguments: the task's, then the task and its udata as pointers.
duk_ret_t Dispatch(duk_context* ctx) {
  duk_safe_call_function task = reinterpret_cast<duk_safe_call_function>(duk_get_pointer(ctx, -2));
  void* udata = duk_get_pointer(ctx, -1);
  duk_pop_2(ctx);
  return task(ctx, udata);
}

}  // namespace

void PushDispatcher(duk_context* ctx) { duk_push_c_function(ctx, &Dispatch, DUK_VARARGS); }

bool ProtectedCall(duk_context* ctx, void* dispatcher, duk_safe_call_function task, void* udata,
                   duk_idx_t nargs) {
  if (dispatcher) {
    duk_push_heapptr(ctx, dispatcher);
  } else {
    PushDispatcher(ctx);
  }
  // With two arguments, [a b f] becomes [f a b]. The two pointers pushed next count as arguments,
  // hence nargs + 2 below.
  duk_insert(ctx, -(nargs + 1));
  duk_push_pointer(ctx, reinterpret_cast<void*>(task));
  duk_push_pointer(ctx, udata);
  return duk_pcall(ctx, nargs + 2) == DUK_EXEC_SUCCESS;
}

duk_ret_t Call(duk_context* ctx, void* /*udata*/) {
  duk_call(ctx, duk_get_top(ctx) - 1);
  return 1;
}

duk_ret_t CallMethod(duk_context* ctx, void* /*udata*/) {
  // The top also counts the function and `this`, so [f this a b] has top 4 and passes 2 arguments.
  duk_call_method(ctx, duk_get_top(ctx) - 2);
  return 1;
}

duk_ret_t New(duk_context* ctx, void* /*udata*/) {
  duk_new(ctx, duk_get_top(ctx) - 1);
  return 1;
}

duk_ret_t GetProp(duk_context* ctx, void* /*udata*/) {
  duk_get_prop(ctx, 0);
  return 1;
}

duk_ret_t PutProp(duk_context* ctx, void* /*udata*/) {
  duk_put_prop(ctx, 0);
  duk_push_true(ctx);
  return 1;
}

duk_ret_t DefineValue(duk_context* ctx, void* udata) {
  duk_def_prop(ctx, 0, *static_cast<duk_uint_t*>(udata) | DUK_DEFPROP_HAVE_VALUE);
  duk_push_true(ctx);
  return 1;
}

duk_ret_t DefineAccessor(duk_context* ctx, void* udata) {
  duk_uint_t flags = *static_cast<duk_uint_t*>(udata) | DUK_DEFPROP_HAVE_GETTER;
  if (duk_is_undefined(ctx, 3)) {
    // duk_def_prop expects just the values its flags announce, so an absent setter has to leave
    // the stack.
    duk_pop(ctx);
  } else {
    flags |= DUK_DEFPROP_HAVE_SETTER;
  }
  duk_def_prop(ctx, 0, flags);
  duk_push_true(ctx);
  return 1;
}

duk_ret_t DeleteProp(duk_context* ctx, void* /*udata*/) {
  duk_del_prop(ctx, 0);
  duk_push_true(ctx);
  return 1;
}

duk_ret_t HasProp(duk_context* ctx, void* /*udata*/) {
  duk_push_boolean(ctx, duk_has_prop(ctx, 0));
  return 1;
}

duk_ret_t OwnKeys(duk_context* ctx, void* /*udata*/) {
  duk_push_array(ctx);
  duk_enum(ctx, 0, DUK_ENUM_OWN_PROPERTIES_ONLY);
  // The array is at index 1 with the enumerator above it. duk_next pushes just the key, which the
  // store pops again.
  duk_uarridx_t count = 0;
  while (duk_next(ctx, -1, 0)) duk_put_prop_index(ctx, 1, count++);
  duk_pop(ctx);
  return 1;
}

duk_ret_t Evaluate(duk_context* ctx, void* udata) {
  duk_compile(ctx, *static_cast<duk_uint_t*>(udata));
  duk_call(ctx, 0);
  return 1;
}

duk_ret_t EncodeJson(duk_context* ctx, void* /*udata*/) {
  if (duk_is_undefined(ctx, 0) || duk_is_function(ctx, 0)) {
    duk_push_string(ctx, "null");
    return 1;
  }
  duk_json_encode(ctx, 0);
  // The value is encoded in place and may still come out undefined, as when its toJSON returns
  // undefined.
  if (!duk_is_string(ctx, 0)) duk_push_string(ctx, "null");
  return 1;
}

duk_ret_t DescribeError(duk_context* ctx, void* /*udata*/) {
  duk_push_array(ctx);
  // A copy, because the conversion to text replaces the value and the original is still needed for
  // its properties. A thrown non-object gives an array with the text alone.
  duk_dup(ctx, 0);
  duk_safe_to_string(ctx, -1);
  duk_put_prop_index(ctx, 1, 0);
  if (duk_is_object(ctx, 0)) {
    duk_get_prop_string(ctx, 0, "fileName");
    duk_put_prop_index(ctx, 1, 1);
    duk_get_prop_string(ctx, 0, "lineNumber");
    duk_put_prop_index(ctx, 1, 2);
  }
  return 1;
}

}  // namespace duk_tasks
}  // namespace cef_framework
