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
  std::unique_ptr<uint8_t[]> pixels;
};

struct Surface2D : ResourceData {
  Size size;
  bool opaque = false;
  float scale = 1.0f;
  std::vector<uint8_t> pixels;  // size.width() * 4 bytes a row
  bool flush_pending = false;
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
  void RecordFlush(PP_Instance id, const Surface2D& surface);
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
  std::map<PP_Instance, ppapi_host::FlushedImage> flushed_;
  std::atomic<PP_ImageDataFormat> native_format_{PP_IMAGEDATAFORMAT_BGRA_PREMUL};
  std::atomic<int> failing_images_{0};
};

}  // namespace internal
}  // namespace pp

#endif  // PLATFORM_PPAPI_SRC_RUNTIME_H_
