/*
 * Keeps the native side of script objects in a map and leaves just a number on each object, so the
 * script heap holds no pointer into C++ data. Attach stores a record and sets the finalizer, Find
 * goes from object to number to record, and Finalize and ReleaseAll take records out again, giving
 * buffers back through their callbacks.
 */
#include "framework/script/ObjectRecords.h"

#include <utility>
#include <vector>

namespace cef_framework {

const char* const ObjectRecords::kRecordKey = "\xFF" "cefRecord";

ObjectRecords::~ObjectRecords() { ReleaseAll(); }

uint64_t ObjectRecords::Attach(duk_context* ctx, duk_idx_t index, duk_idx_t finalized_index,
                               ObjectRecord record, void* finalizer) {
  // Negative indexes count from the top, which the pushes below move.
  index = duk_require_normalize_index(ctx, index);
  finalized_index = duk_require_normalize_index(ctx, finalized_index);
  // Ids are not reused, so a stale one finds nothing.
  const uint64_t id = next_id_++;
  records_.emplace(id, std::move(record));
  duk_push_number(ctx, static_cast<double>(id));
  duk_put_prop_string(ctx, index, kRecordKey);
  if (finalized_index != index) {
    duk_push_number(ctx, static_cast<double>(id));
    duk_put_prop_string(ctx, finalized_index, kRecordKey);
  }
  duk_push_heapptr(ctx, finalizer);
  duk_set_finalizer(ctx, finalized_index);
  return id;
}

uint64_t ObjectRecords::IdOf(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return 0;
  duk_get_prop_string(ctx, index, kRecordKey);
  const uint64_t id = duk_is_number(ctx, -1) ? static_cast<uint64_t>(duk_get_number(ctx, -1)) : 0;
  duk_pop(ctx);
  return id;
}

ObjectRecord* ObjectRecords::Find(duk_context* ctx, duk_idx_t index) {
  const uint64_t id = IdOf(ctx, index);
  return id ? FindById(id) : nullptr;
}

ObjectRecord* ObjectRecords::FindById(uint64_t id) {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : &it->second;
}

void ObjectRecords::Finalize(uint64_t id) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  // Out of the map first: the callback and the destructors may reenter.
  ObjectRecord record = std::move(it->second);
  records_.erase(it);
  ReleaseBuffer(&record);
}

void ObjectRecords::ReleaseBuffer(ObjectRecord* record) {
  if (!record->release_callback || record->buffer_released) return;
  // Set before the call, so a callback that leads back here does not run twice.
  record->buffer_released = true;
  CefRefPtr<CefV8ArrayBufferReleaseCallback> callback = record->release_callback;
  callback->ReleaseBuffer(record->buffer);
}

void ObjectRecords::ReleaseAll() {
  while (!records_.empty()) {
    // The callbacks run over a separate map, so one that attaches a record cannot disturb the
    // loop; the outer loop then picks up what was added.
    std::unordered_map<uint64_t, ObjectRecord> records;
    records.swap(records_);
    for (auto& entry : records) ReleaseBuffer(&entry.second);
  }
}

}  // namespace cef_framework
