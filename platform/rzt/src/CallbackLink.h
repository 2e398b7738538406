// The engine's only way to the client's callback table. It keeps the promises
// the client relies on: each query answered at most once, nothing once
// stopped, and no lock of its own held while the client runs.
#ifndef RZT_CALLBACK_LINK_H_
#define RZT_CALLBACK_LINK_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "RZTInterface.h"

namespace rzt {

class CallbackLink {
 public:
  explicit CallbackLink(IEngineCallback* callback);
  CallbackLink(const CallbackLink&) = delete;
  CallbackLink& operator=(const CallbackLink&) = delete;

  // Runs `call` on the callback unless stopped; false when it did not run.
  bool Invoke(const std::function<void(IEngineCallback&)>& call);
  // Result for `query_id`, unless that id has had its answer already.
  bool Answer(int64_t query_id, const std::string& text);
  bool RaiseEvent(const std::string& name, const std::string& json);

  // Refuses every later call and waits for the calls in progress, however
  // long the client takes: none may run once the engine is destroyed.
  void Stop();
  // Refuses every later call without waiting (a stop from inside a call).
  void StopNow();
  bool Stopped() const;

 private:
  bool Enter();
  void Leave();

  IEngineCallback* const callback_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  bool stopped_ = false;
  int calls_ = 0;
  std::set<int64_t> answered_;
};

}  // namespace rzt

#endif  // RZT_CALLBACK_LINK_H_
