// Script objects backed by native code: functions calling a CefV8Handler,
// objects with accessors and interceptors (proxies), array buffers over
// caller memory, and the finalizer that drops their records.
//
// The engine reports errors by long jumps, so a native function must not
// throw while C++ objects are alive in its frame: each one does its C++ work
// in an inner scope and throws after it.
#pragma once

#include <duktape.h>

#include <cstdint>

#include "include/cef_v8.h"

namespace cef_framework {

class ScriptWorldState;

class NativeBindings {
 public:
  // Each pushes the new value and records it as user-created.
  static void PushFunction(ScriptWorldState* state, const CefString& name,
                           CefRefPtr<CefV8Handler> handler);
  static void PushObject(ScriptWorldState* state, CefRefPtr<CefV8Accessor> accessor,
                         CefRefPtr<CefV8Interceptor> interceptor);
  static void PushArrayBuffer(ScriptWorldState* state, void* buffer, size_t length,
                              CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback);

  // Getter and setter of accessor property `key` of record `record_id`.
  static void PushAccessorGetter(ScriptWorldState* state, uint64_t record_id,
                                 const CefString& key);
  static void PushAccessorSetter(ScriptWorldState* state, uint64_t record_id,
                                 const CefString& key);

  // Pushes the target of the proxy at `index`; false (nothing pushed) for
  // other values.
  static bool PushProxyTarget(duk_context* ctx, duk_idx_t index);
  // The array buffer at `index` no longer uses its memory.
  static void DetachArrayBuffer(duk_context* ctx, duk_idx_t index);

  // The shared finalizer of recorded objects.
  static duk_ret_t Finalize(duk_context* ctx);

  // Ends a native function: a rethrow pending from a nested call, else the
  // error on the stack when `failed`, else the value on the stack.
  static duk_ret_t Finish(duk_context* ctx, bool failed);
  // Pushes an Error with `message`.
  static void PushError(duk_context* ctx, const CefString& message);

 private:
  static duk_ret_t CallHandler(duk_context* ctx);
  static duk_ret_t GetAccessor(duk_context* ctx);
  static duk_ret_t SetAccessor(duk_context* ctx);
  static duk_ret_t InterceptGet(duk_context* ctx);
  static duk_ret_t InterceptSet(duk_context* ctx);
  static void PushAccessorFunction(ScriptWorldState* state, duk_c_function function, int nargs,
                                   uint64_t record_id, const CefString& key);
};

}  // namespace cef_framework
