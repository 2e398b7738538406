// The stable target of an instance's main-thread callbacks: callbacks that
// run after the instance is gone find it dead and do nothing.
#ifndef PLUGIN_INSTANCEHOLDER_H_
#define PLUGIN_INSTANCEHOLDER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "ppapi/utility/completion_callback_factory.h"

class MediaPlayerInstance;

class InstanceHolder {
 public:
  explicit InstanceHolder(MediaPlayerInstance* instance);

  void TaskProxy(int32_t result);
  void RenderTask(int32_t result);
  void TaskHelper();
  bool NormalRender();
  bool OpenGLRender();

  // Posts a draw request to the main thread (any thread).
  void PostDrawRequest();

  MediaPlayerInstance* instance_;
  bool alive_ = true;
  std::atomic<int32_t> render_in_flight_{0};
  std::atomic<int64_t> pending_callbacks_{0};
  bool reusable_ = false;
  pp::CompletionCallbackFactory<InstanceHolder, pp::ThreadSafeThreadTraits> factory_;
};

// Holders by instance id; holders live as long as the module.
class InstanceContainer {
 public:
  InstanceContainer() = default;
  ~InstanceContainer();
  InstanceContainer(const InstanceContainer&) = delete;
  InstanceContainer& operator=(const InstanceContainer&) = delete;

  int AssignToInstanceHolder(MediaPlayerInstance* instance);
  // The holder of id, or null; the table lock is held only for the lookup.
  InstanceHolder* Find(int id);
  std::mutex& lock() { return lock_; }

 private:
  std::mutex lock_;
  std::map<int, InstanceHolder*> holders_;
};

extern InstanceContainer instanceHolders;

#endif  // PLUGIN_INSTANCEHOLDER_H_
