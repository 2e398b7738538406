// Native data of the objects made through the script API: the handler of a
// function, the accessor and interceptor of an object, an array buffer's
// memory and release callback, user data. A record lives as long as its
// object: a finalizer drops it, and whatever is left goes with the heap.
#pragma once

#include <duktape.h>

#include <cstdint>
#include <unordered_map>

#include "include/cef_v8.h"

namespace cef_framework {

struct ObjectRecord {
  CefRefPtr<CefBaseRefCounted> user_data;
  CefRefPtr<CefV8Accessor> accessor;
  CefRefPtr<CefV8Interceptor> interceptor;
  CefRefPtr<CefV8Handler> handler;
  CefString function_name;
  CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback;
  void* buffer = nullptr;
  bool buffer_released = false;
};

class ObjectRecords {
 public:
  // Hidden key of the record id on an object (and on a proxy's target).
  static const char* const kRecordKey;

  ObjectRecords() = default;
  ~ObjectRecords();

  // Records the object at `index`, finalized by `finalizer` (a function on
  // the heap) set on `finalized_index` (the object itself, or a proxy's
  // target: proxies are never finalized). Returns the id.
  uint64_t Attach(duk_context* ctx, duk_idx_t index, duk_idx_t finalized_index,
                  ObjectRecord record, void* finalizer);
  // The record of the object at `index`, or null; stable until finalized.
  ObjectRecord* Find(duk_context* ctx, duk_idx_t index);
  ObjectRecord* FindById(uint64_t id);
  static uint64_t IdOf(duk_context* ctx, duk_idx_t index);

  // Drops the record; an array buffer not released yet gets its memory back.
  void Finalize(uint64_t id);
  // Once the memory is no longer script's: the callback runs once.
  static void ReleaseBuffer(ObjectRecord* record);
  // Drops every record (the heap is gone).
  void ReleaseAll();

 private:
  std::unordered_map<uint64_t, ObjectRecord> records_;
  uint64_t next_id_ = 1;

  ObjectRecords(const ObjectRecords&) = delete;
  ObjectRecords& operator=(const ObjectRecords&) = delete;
};

}  // namespace cef_framework
