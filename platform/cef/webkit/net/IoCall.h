// Work the proxy's connection threads hand to the framework's IO thread,
// where the client's resource hooks run, and wait for. Those threads may
// wait; the UI thread never calls these.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "include/cef_callback.h"
#include "include/cef_resource_handler.h"

namespace cef_webkit {

// Runs `work` on the IO thread (at once when already there) and returns once
// it ran. False when the IO thread dropped it (the framework stopping).
bool RunOnIo(std::function<void()> work);

// What a paused request waits for: the client's Continue or Cancel, from
// any thread, or the proxy stopping. One use.
class ResumeSignal {
 public:
  enum class Outcome { kPending, kContinue, kCancel };

  void Set(Outcome outcome);
  // Waits until set or `stopping` turns true (then kCancel).
  Outcome Wait(const std::atomic<bool>& stopping);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  Outcome outcome_ = Outcome::kPending;
};

// CefCallback over a ResumeSignal (resource handlers).
class ResumeCallback : public CefCallback {
 public:
  explicit ResumeCallback(ResumeSignal* signal) : signal_(signal) {}
  void Continue() override;
  void Cancel() override;
  // Calls after this are ignored: the signal may be gone.
  void Detach();

 private:
  std::mutex lock_;
  ResumeSignal* signal_;
  IMPLEMENT_REFCOUNTING(ResumeCallback);
};

// CefRequestCallback over a ResumeSignal (OnBeforeResourceLoad).
class ResumeRequestCallback : public CefRequestCallback {
 public:
  explicit ResumeRequestCallback(ResumeSignal* signal) : signal_(signal) {}
  void Continue(bool allow) override;
  void Cancel() override;
  void Detach();

 private:
  std::mutex lock_;
  ResumeSignal* signal_;
  IMPLEMENT_REFCOUNTING(ResumeRequestCallback);
};

}  // namespace cef_webkit
