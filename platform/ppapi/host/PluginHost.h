// Host side of the plug-in interface: loads a plug-in shared object, runs its
// main-thread loop on a thread of its own and lets the embedding code (tests
// in process, the helper's plug-in process) act as the page and the browser.
//
// Plug-in bundles: a folder "Name.plugin" holds its loadable object at
// "Name.plugin/Contents/MacOS/Name". The object exports the C entry points
// PPP_InitializeModule and PPP_ShutdownModule (the plug-in library's entry
// file defines them around pp::CreateModule).
//
// One plug-in module is loaded per process at a time: a second Load while a
// host holds one fails.
#ifndef PLATFORM_PPAPI_HOST_PLUGINHOST_H_
#define PLATFORM_PPAPI_HOST_PLUGINHOST_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ppapi_host {

// One embed attribute (name, value), in the order the page gives them.
using Attribute = std::pair<std::string, std::string>;

// The last image an instance flushed. Pixels are rows of width x 4 bytes,
// top row first, each pixel B, G, R, A (premultiplied).
struct FlushedImage {
  int width = 0;
  int height = 0;
  uint64_t flushes = 0;
  std::vector<uint8_t> pixels;
};

class PluginHost {
 public:
  // Messages an instance posts to the page: the instance id and the value as
  // JSON text (jsoncpp's compact form). Called on the plug-in main thread; it
  // may call this host's methods.
  using MessageCallback = std::function<void(int32_t instance, const std::string& json)>;

  // After each image an instance flushes, on the plug-in main thread; it
  // may read the image with LastFlushedImage.
  using FlushCallback = std::function<void(int32_t instance)>;

  PluginHost();
  // Destroys the remaining instances, shuts the module down and unloads it.
  // Not from the message callback (it joins the main thread).
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // "X.plugin" (a folder) -> "X.plugin/Contents/MacOS/X"; any other path is
  // returned unchanged.
  static std::string BinaryPath(const std::string& path);

  // Opens the plug-in (a bundle folder or the object itself) and initialises
  // its module. On failure returns false and, when error is given, says why.
  bool Load(const std::string& path, std::string* error = nullptr);
  bool IsLoaded() const;

  // Once this returns, the previous callback is not running and will not
  // be called again.
  void SetMessageCallback(MessageCallback callback);

  // As SetMessageCallback, for flushes.
  void SetFlushCallback(FlushCallback callback);

  // Creates an instance with the embed's attributes and runs its Init on the
  // main thread. Returns the instance id (> 0), or 0 when the plug-in is not
  // loaded or Init failed (the instance is then already destroyed).
  int32_t CreateInstance(const std::vector<Attribute>& attributes);
  // Destroys the instance on the main thread and waits for it.
  void DestroyInstance(int32_t instance);

  // A view of width x height view units at (0, 0). Delivered in order with the
  // messages; false for an unknown instance.
  bool ChangeView(int32_t instance, int width, int height, float device_scale = 1.0f);
  // A page message given as JSON text (objects become dictionaries, integral
  // numbers int vars, other numbers doubles). Delivered asynchronously, in
  // order; false when the text does not parse or the instance is unknown.
  bool PostMessage(int32_t instance, const std::string& json);

  // Copies the last flushed image of the instance; false when it has flushed
  // none or no longer exists.
  bool LastFlushedImage(int32_t instance, FlushedImage* image) const;

  // Runs fn on the plug-in main thread and waits until it has run.
  void RunOnMainThread(const std::function<void()>& fn);
  // Waits until every task queued on the main thread so far has run.
  void Sync();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ppapi_host

#endif  // PLATFORM_PPAPI_HOST_PLUGINHOST_H_
