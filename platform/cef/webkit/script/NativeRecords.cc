#include "script/NativeRecords.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "script/ContextState.h"
#include "script/JscV8Exception.h"

namespace cef_webkit {

namespace {

std::atomic<uint64_t> g_next_id{1};

// Record ids to their state. Finalizers may run at any collection, so the
// map is guarded even though everything here runs on the main thread.
std::mutex& OwnersLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::unordered_map<uint64_t, std::weak_ptr<ContextState>>& Owners() {
  static auto* owners = new std::unordered_map<uint64_t, std::weak_ptr<ContextState>>;
  return *owners;
}

void Forget(uint64_t id) {
  std::lock_guard<std::mutex> guard(OwnersLock());
  Owners().erase(id);
}

void DropSelf(NativeRecord* record) {
  if (record->self) g_object_unref(record->self);
  record->self = nullptr;
}

}  // namespace

NativeRecords::~NativeRecords() {
  for (auto& entry : records_) {
    Forget(entry.first);
    DropSelf(&entry.second);
  }
}

std::shared_ptr<ContextState> NativeRecords::OwnerOf(uint64_t id) {
  std::lock_guard<std::mutex> guard(OwnersLock());
  auto it = Owners().find(id);
  if (it == Owners().end()) return nullptr;
  std::shared_ptr<ContextState> state = it->second.lock();
  return state && state->valid() ? state : nullptr;
}

uint64_t NativeRecords::Add(const std::shared_ptr<ContextState>& owner, NativeRecord record) {
  const uint64_t id = g_next_id++;
  {
    std::lock_guard<std::mutex> guard(OwnersLock());
    Owners()[id] = owner;
  }
  records_.emplace(id, std::move(record));
  return id;
}

NativeRecord* NativeRecords::Find(uint64_t id) {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : &it->second;
}

void NativeRecords::Erase(uint64_t id) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  Forget(id);
  // Whatever the record holds goes after it left the table: releasing a
  // handler may drop values that call back in here.
  NativeRecord record = std::move(it->second);
  records_.erase(it);
  DropSelf(&record);
}

void NativeRecords::Collected(uint64_t id) {
  std::shared_ptr<ContextState> state = OwnerOf(id);
  if (!state || !state->OnOwnerThread()) return;
  NativeRecord* record = state->records().Find(id);
  if (!record) return;
  ReleaseBuffer(record);
  state->records().Erase(id);
}

void NativeRecords::ReleaseBuffer(NativeRecord* record) {
  if (record->type != NativeRecord::Type::kArrayBuffer || record->buffer_released) return;
  record->buffer_released = true;
  CefRefPtr<CefV8ArrayBufferReleaseCallback> callback = record->release_callback;
  if (callback) callback->ReleaseBuffer(record->buffer);
}

void NativeRecords::DetachBuffer(ContextState* state, uint64_t id) {
  NativeRecord* record = Find(id);
  if (!record || record->buffer_released) return;
  JSCValue* buffer = record->self ? jsc_weak_value_get_value(record->self) : nullptr;
  if (buffer) {
    // Detaching lets the engine drop its contents, which may run the
    // finalizer (and erase the record) right here.
    CefRefPtr<JscV8Exception> ignored;
    JSCValue* result = state->Call(state->helpers().detach(), {buffer}, &ignored);
    if (result) g_object_unref(result);
    g_object_unref(buffer);
  }
  record = Find(id);
  if (record) ReleaseBuffer(record);
}

void NativeRecords::ReleaseAll(ContextState* state) {
  std::vector<uint64_t> buffers;
  for (auto& entry : records_) {
    if (entry.second.type == NativeRecord::Type::kArrayBuffer) buffers.push_back(entry.first);
  }
  for (uint64_t id : buffers) DetachBuffer(state, id);
  std::unordered_map<uint64_t, NativeRecord> records;
  records.swap(records_);
  for (auto& entry : records) {
    Forget(entry.first);
    DropSelf(&entry.second);
  }
  // Handlers, accessors and user data are let go here, outside the table.
  records.clear();
}

}  // namespace cef_webkit
