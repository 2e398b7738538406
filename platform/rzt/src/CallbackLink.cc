/*
 * Gates calls into the client's callback so that they can be shut off. Invoke counts itself in,
 * calls without holding the mutex, and counts itself out; Stop refuses new calls and waits for
 * that count to reach zero.
 */
#include "CallbackLink.h"

namespace rzt {

CallbackLink::CallbackLink(IEngineCallback* callback) : callback_(callback) {}

bool CallbackLink::Invoke(const std::function<void(IEngineCallback&)>& call) {
  if (!Enter()) return false;
  call(*callback_);
  Leave();
  return true;
}

bool CallbackLink::Answer(int64_t query_id, const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // The id is claimed before the call, so of two racing answers only one gets through.
    if (stopped_ || !answered_.insert(query_id).second) return false;
  }
  return Invoke([&](IEngineCallback& callback) { callback.Result(query_id, text.c_str()); });
}

bool CallbackLink::RaiseEvent(const std::string& name, const std::string& json) {
  return Invoke([&](IEngineCallback& callback) {
    callback.DispatchStatusEventAsync(name.c_str(), json.c_str());
  });
}

void CallbackLink::Stop() {
  std::unique_lock<std::mutex> hold(mutex_);
  stopped_ = true;
  // Must not be reached from inside a callback: that call is counted, so the wait would never end.
  idle_.wait(hold, [this] { return calls_ == 0; });
}

void CallbackLink::StopNow() {
  std::lock_guard<std::mutex> hold(mutex_);
  stopped_ = true;
}

bool CallbackLink::Stopped() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return stopped_;
}

bool CallbackLink::Enter() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (stopped_) return false;
  ++calls_;
  return true;
}

void CallbackLink::Leave() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    --calls_;
  }
  idle_.notify_all();
}

}  // namespace rzt
