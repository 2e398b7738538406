// Native data of the objects made through the script API: the handler of a
// function, the accessor and interceptor of an object, an array buffer's
// memory and release callback, user data. The engine knows a record only by
// its id (a process-wide number it hands back to the trampolines and to the
// finalizers), so a finalizer running after the context went finds nothing
// and does nothing. Main thread.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "include/cef_v8.h"

namespace cef_webkit {

class ContextState;

struct NativeRecord {
  enum class Type { kFunction, kObject, kArrayBuffer, kGetter, kSetter };
  Type type = Type::kObject;
  CefRefPtr<CefBaseRefCounted> user_data;
  CefRefPtr<CefV8Handler> handler;
  CefString name;
  CefRefPtr<CefV8Accessor> accessor;
  CefRefPtr<CefV8Interceptor> interceptor;
  // The object itself (interceptors and buffers), without keeping it alive.
  JSCWeakValue* self = nullptr;
  CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback;
  void* buffer = nullptr;
  bool buffer_released = false;
  // Getters and setters: the object whose accessor serves them.
  uint64_t owner = 0;
};

class NativeRecords {
 public:
  NativeRecords() = default;
  ~NativeRecords();

  // The live state that owns record `id`, or null.
  static std::shared_ptr<ContextState> OwnerOf(uint64_t id);

  uint64_t Add(const std::shared_ptr<ContextState>& owner, NativeRecord record);
  // Stable until the record goes; null when it went.
  NativeRecord* Find(uint64_t id);
  // The engine let go of the object: an array buffer gets its memory back.
  static void Collected(uint64_t id);
  // The buffer's memory is no longer script's: the callback runs once.
  static void ReleaseBuffer(NativeRecord* record);
  // Detaches the buffer of record `id` from script and gives the memory back.
  void DetachBuffer(ContextState* state, uint64_t id);
  // Lets go of every record (the context goes); buffers still in script
  // are detached first.
  void ReleaseAll(ContextState* state);

 private:
  void Erase(uint64_t id);

  std::unordered_map<uint64_t, NativeRecord> records_;

  NativeRecords(const NativeRecords&) = delete;
  NativeRecords& operator=(const NativeRecords&) = delete;
};

}  // namespace cef_webkit
