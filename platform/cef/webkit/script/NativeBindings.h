// Script objects backed by native code: functions calling a CefV8Handler,
// objects with accessors and interceptors, array buffers over caller
// memory. Each made object is recorded (NativeRecords) under an id the
// engine hands back to the trampolines here and to the finalizer.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <memory>

#include "include/cef_v8.h"

namespace cef_webkit {

class ContextState;
class JscV8Exception;

class NativeBindings {
 public:
  // The classes of made objects, registered once per context.
  static void RegisterClasses(JSCContext* js, JSCClass** plain, JSCClass** intercepted);

  // Each returns a new reference to the made value (null on failure) and
  // its record id in `id`.
  static JSCValue* MakeFunction(const std::shared_ptr<ContextState>& state, const CefString& name,
                                CefRefPtr<CefV8Handler> handler, uint64_t* id);
  static JSCValue* MakeObject(const std::shared_ptr<ContextState>& state,
                              CefRefPtr<CefV8Accessor> accessor,
                              CefRefPtr<CefV8Interceptor> interceptor, uint64_t* id);
  static JSCValue* MakeArrayBuffer(const std::shared_ptr<ContextState>& state, void* buffer,
                                   size_t length,
                                   CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback,
                                   uint64_t* id);
  // Property `key` of `object` (record `owner`) served by its accessor.
  static bool DefineAccessor(const std::shared_ptr<ContextState>& state, JSCValue* object,
                             uint64_t owner, const CefString& key, bool read_only,
                             bool enumerable, bool configurable,
                             CefRefPtr<JscV8Exception>* exception);

  // The record id of an object made through the API, or 0.
  static uint64_t RecordOf(ContextState* state, JSCValue* object);

 private:
  static JSCValue* MakeNative(const std::shared_ptr<ContextState>& state, uint64_t id,
                              const CefString& name);
  static JSCValue* Trampoline(GPtrArray* arguments, gpointer user_data);
  static JSCValue* CallHandler(ContextState* state, uint64_t id, GPtrArray* arguments);
  static JSCValue* CallGetter(ContextState* state, uint64_t id, GPtrArray* arguments);
  static JSCValue* CallSetter(ContextState* state, uint64_t id, GPtrArray* arguments);
  static JSCValue* InterceptGet(JSCClass* klass, JSCContext* js, gpointer instance,
                                const char* name);
  static gboolean InterceptSet(JSCClass* klass, JSCContext* js, gpointer instance,
                               const char* name, JSCValue* value);
  static void OnCollected(gpointer id);
};

}  // namespace cef_webkit
