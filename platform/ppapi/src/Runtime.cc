/*
 * Holds the state that the plug-in objects and the host share, with one mutex around the maps,
 * pointers and sinks. A bound surface is painted elsewhere; RecordFlush stores its pixels under
 * the instance id, NotifyFlush tells the host's sink, and LastFlush copies the stored image out.
 * Sinks are called with the mutex released, so they may call back into the runtime.
 */
#include "Runtime.h"

#include <algorithm>

namespace pp {
namespace internal {

Runtime& Runtime::Get() {
  static Runtime runtime;
  return runtime;
}

void Runtime::SetLoop(MainLoop* loop) {
  std::lock_guard<std::mutex> lock(mutex_);
  loop_ = loop;
}

bool Runtime::PostToMain(std::function<void()> task, int64_t delay_ms) {
  // The lock is held during Post, so SetLoop cannot swap the loop out halfway through. The mutex
  // is not recursive: Post must not run a task inline that uses the runtime.
  std::lock_guard<std::mutex> lock(mutex_);
  return loop_ && loop_->Post(std::move(task), delay_ms);
}

bool Runtime::OnMainThread() {
  std::lock_guard<std::mutex> lock(mutex_);
  return loop_ && loop_->IsCurrentThread();
}

void Runtime::SetModule(Module* module) {
  std::lock_guard<std::mutex> lock(mutex_);
  module_ = module;
}

Module* Runtime::module() {
  std::lock_guard<std::mutex> lock(mutex_);
  return module_;
}

PP_Instance Runtime::NextInstanceId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_instance_++;
}

PP_Resource Runtime::NextResourceId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_resource_++;
}

void Runtime::AddInstance(PP_Instance id, Instance* instance) {
  std::lock_guard<std::mutex> lock(mutex_);
  instances_[id] = instance;
}

void Runtime::RemoveInstance(PP_Instance id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The binding and the flush record go too, so a later lookup by this id finds nothing.
  instances_.erase(id);
  bound_.erase(id);
  flushed_.erase(id);
}

Instance* Runtime::FindInstance(PP_Instance id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = instances_.find(id);
  return it == instances_.end() ? nullptr : it->second;
}

void Runtime::SetMessageSink(MessageSink sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
}

void Runtime::DeliverMessage(PP_Instance id, const Var& message) {
  MessageSink sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Works on a copy, so a sink replaced meanwhile may still receive this one message.
    sink = sink_;
  }
  if (sink) sink(id, message);
}

void Runtime::Bind(PP_Instance id, std::shared_ptr<Surface2D> surface) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The binding is weak and does not keep the surface alive; a null surface unbinds.
  if (surface)
    bound_[id] = surface;
  else
    bound_.erase(id);
}

bool Runtime::IsBound(PP_Instance id, const Surface2D* surface) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = bound_.find(id);
  return it != bound_.end() && it->second.lock().get() == surface;
}

// Keeps the surface's pixels rather than a copy: the surface copies them
// before it is painted again (see Surface2D::Writable).
void Runtime::RecordFlush(PP_Instance id, Surface2D* surface) {
  surface->Settle();
  std::lock_guard<std::mutex> lock(mutex_);
  FlushRecord& record = flushed_[id];
  record.size = surface->size;
  // The record is reused between flushes, so this counts all flushes since the instance's first.
  record.flushes++;
  record.format = native_format_;
  record.pixels = surface->pixels;
}

void Runtime::SetFlushSink(FlushSink sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  flush_sink_ = std::move(sink);
}

void Runtime::NotifyFlush(PP_Instance id) {
  FlushSink sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sink = flush_sink_;
  }
  if (sink) sink(id);
}

bool Runtime::LastFlush(PP_Instance id, ppapi_host::FlushedImage* image) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = flushed_.find(id);
  if (it == flushed_.end()) return false;
  // A null image just asks whether there has been a flush.
  if (!image) return true;
  const FlushRecord& record = it->second;
  image->width = record.size.width();
  image->height = record.size.height();
  image->flushes = record.flushes;
  if (record.pixels)
    image->pixels.assign(record.pixels->data(), record.pixels->data() + record.pixels->size());
  else
    image->pixels.clear();
  // Swaps the first and third byte of each pixel to give B, G, R, A: 10, 20, 30, 255 becomes 30,
  // 20, 10, 255.
  if (record.format == PP_IMAGEDATAFORMAT_RGBA_PREMUL) {
    for (size_t i = 0; i + 3 < image->pixels.size(); i += 4)
      std::swap(image->pixels[i], image->pixels[i + 2]);
  }
  return true;
}

bool Runtime::TakeImageFailure() {
  int count = failing_images_.load();
  while (count > 0) {
    // A failed exchange reloads count, so the loop tests the fresh value and concurrent callers
    // never take the same failure twice. After FailImages(2), two calls return true and the third
    // false.
    if (failing_images_.compare_exchange_weak(count, count - 1)) return true;
  }
  return false;
}

}  // namespace internal
}  // namespace pp
