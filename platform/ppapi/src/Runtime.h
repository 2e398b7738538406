// Process-wide state shared by the plug-in API and its host.
#ifndef PLATFORM_PPAPI_SRC_RUNTIME_H_
#define PLATFORM_PPAPI_SRC_RUNTIME_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "MainLoop.h"
#include "PixelBuffer.h"
#include "host/PluginHost.h"
#include "ppapi/c/pp_types.h"
#include "ppapi/cpp/resource.h"
#include "ppapi/cpp/size.h"
#include "ppapi/cpp/var.h"

namespace pp {

class Instance;
class Module;

namespace internal {

struct ImageBuffer : ResourceData {
  PP_ImageDataFormat format = PP_IMAGEDATAFORMAT_BGRA_PREMUL;
  Size size;
  int32_t stride = 0;
  std::shared_ptr<PixelBuffer> pixels;  // zeroed when made
};

struct Surface2D : ResourceData {
  Size size;
  bool opaque = false;
  float scale = 1.0f;
  // size.width() * 4 bytes a row. Shared with the image a full-size paint
  // took it from, or with the record of the last flush.
  std::shared_ptr<PixelBuffer> pixels;
  // Taken from an image, which may still write to it until the flush.
  bool borrowed = false;
  bool flush_pending = false;

  // The pixels to paint into, copied first when something else shares them.
  uint8_t* Writable();
  // At a flush: the content stops following an image that is still alive.
  void Settle();
};

// What a flush showed: the surface's pixels as they were, never written again.
struct FlushRecord {
  Size size;
  uint64_t flushes = 0;
  PP_ImageDataFormat format = PP_IMAGEDATAFORMAT_BGRA_PREMUL;
  std::shared_ptr<const PixelBuffer> pixels;
};

class Runtime {
 public:
  using MessageSink = std::function<void(PP_Instance, const Var&)>;
  // After each flush of a bound surface, on the plug-in main thread.
  using FlushSink = std::function<void(PP_Instance)>;

  static Runtime& Get();

  // The main loop while a host runs one.
  void SetLoop(MainLoop* loop);
  bool PostToMain(std::function<void()> task, int64_t delay_ms);
  bool OnMainThread();

  void SetModule(Module* module);
  Module* module();

  PP_Instance NextInstanceId();
  PP_Resource NextResourceId();
  void AddInstance(PP_Instance id, Instance* instance);
  void RemoveInstance(PP_Instance id);
  Instance* FindInstance(PP_Instance id);

  void SetMessageSink(MessageSink sink);
  void DeliverMessage(PP_Instance id, const Var& message);

  void Bind(PP_Instance id, std::shared_ptr<Surface2D> surface);
  bool IsBound(PP_Instance id, const Surface2D* surface);
  // Records what a bound surface shows after a flush (as B, G, R, A).
  void RecordFlush(PP_Instance id, Surface2D* surface);
  void SetFlushSink(FlushSink sink);
  // Outside the runtime's lock: the sink may read the flushed image.
  void NotifyFlush(PP_Instance id);
  bool LastFlush(PP_Instance id, ppapi_host::FlushedImage* image);

  PP_ImageDataFormat native_format() const { return native_format_; }
  void set_native_format(PP_ImageDataFormat format) { native_format_ = format; }
  // Makes the next count image allocations fail.
  void FailImages(int count) { failing_images_ = count; }
  bool TakeImageFailure();

 private:
  Runtime() = default;

  std::mutex mutex_;
  MainLoop* loop_ = nullptr;
  Module* module_ = nullptr;
  PP_Instance next_instance_ = 1;
  PP_Resource next_resource_ = 1;
  std::map<PP_Instance, Instance*> instances_;
  MessageSink sink_;
  FlushSink flush_sink_;
  std::map<PP_Instance, std::weak_ptr<Surface2D>> bound_;
  std::map<PP_Instance, FlushRecord> flushed_;
  std::atomic<PP_ImageDataFormat> native_format_{PP_IMAGEDATAFORMAT_BGRA_PREMUL};
  std::atomic<int> failing_images_{0};
};

}  // namespace internal
}  // namespace pp

#endif  // PLATFORM_PPAPI_SRC_RUNTIME_H_
