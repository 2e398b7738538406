/*
 * Turns member functions into CompletionCallbacks through a shared Target that holds the object
 * pointer. Each callback captures the Target and not the factory, so it may outlive the factory.
 * When run, it asks the Target for the object and skips the call on null.
 */
#ifndef PPAPI_UTILITY_COMPLETION_CALLBACK_FACTORY_H_
#define PPAPI_UTILITY_COMPLETION_CALLBACK_FACTORY_H_

#include <cstdint>
#include <memory>
#include <mutex>

#include "ppapi/cpp/completion_callback.h"

namespace pp {

struct ThreadSafeThreadTraits {};
struct NonThreadSafeThreadTraits {};

// Makes callbacks bound to an object; callbacks still outstanding when the
// factory is destroyed (or CancelAll runs) do nothing when they run. The
// factory may be used from any thread.
template <typename T, typename ThreadTraits = NonThreadSafeThreadTraits>
class CompletionCallbackFactory {
 public:
  explicit CompletionCallbackFactory(T* object = nullptr)
      : target_(std::make_shared<Target>()) {
    target_->object = object;
  }
  ~CompletionCallbackFactory() { CancelAll(); }
  CompletionCallbackFactory(const CompletionCallbackFactory&) = delete;
  CompletionCallbackFactory& operator=(const CompletionCallbackFactory&) = delete;

  void Initialize(T* object) {
    std::lock_guard<std::mutex> lock(target_->mutex);
    target_->object = object;
  }
  T* GetObject() {
    std::lock_guard<std::mutex> lock(target_->mutex);
    return target_->object;
  }
  // One null stops all outstanding callbacks, since they share the Target. It lasts until
  // Initialize sets an object again.
  void CancelAll() {
    std::lock_guard<std::mutex> lock(target_->mutex);
    target_->object = nullptr;
  }

  template <typename Method>
  CompletionCallback NewCallback(Method method) {
    std::shared_ptr<Target> target = target_;
    return CompletionCallback([target, method](int32_t result) {
      if (T* object = target->Get()) (object->*method)(result);
    });
  }

  // The argument is copied into the callback and passed after the result.
  template <typename Method, typename A>
  CompletionCallback NewCallback(Method method, const A& a) {
    std::shared_ptr<Target> target = target_;
    return CompletionCallback([target, method, a](int32_t result) {
      if (T* object = target->Get()) (object->*method)(result, a);
    });
  }

 private:
  struct Target {
    std::mutex mutex;
    T* object = nullptr;
    // The lock is released before the method is called, so the method may itself call CancelAll or
    // Initialize without deadlock.
    T* Get() {
      std::lock_guard<std::mutex> lock(mutex);
      return object;
    }
  };
  std::shared_ptr<Target> target_;
};

}  // namespace pp

#endif  // PPAPI_UTILITY_COMPLETION_CALLBACK_FACTORY_H_
