/*
 * Runs work on the IO thread while the caller blocks, and lets a paused request wait for the
 * client's decision. RunOnIo learns of the task's end from the destruction of a guard inside it,
 * so a dropped task wakes the caller just as a finished one does. The callbacks reach their
 * ResumeSignal through a pointer that Detach clears under their lock.
 */
#include "net/IoCall.h"

#include <chrono>
#include <memory>

#include "framework/browser/FunctionTask.h"

namespace cef_webkit {

namespace {

// `finished` says the task is gone, `ran` that its work returned first. Waiter and guard share the
// state, so the lock outlives both.
struct CallState {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
};

// Tells the waiter when the task is gone, run or dropped unrun.
struct CallGuard {
  explicit CallGuard(std::shared_ptr<CallState> state) : state(std::move(state)) {}
  ~CallGuard() {
    std::lock_guard<std::mutex> guard(state->lock);
    state->finished = true;
    state->done.notify_all();
  }
  std::shared_ptr<CallState> state;
};

}  // namespace

bool RunOnIo(std::function<void()> work) {
  if (cef_framework::OnThread(TID_IO)) {
    work();
    return true;
  }
  auto state = std::make_shared<CallState>();
  auto guard = std::make_shared<CallGuard>(state);
  const bool posted = cef_framework::PostFunction(TID_IO, [guard, work] {
    work();
    std::lock_guard<std::mutex> lock(guard->state->lock);
    guard->state->ran = true;
  });
  // The task must hold the last guard: one kept here would leave the wait below without end.
  guard.reset();
  if (!posted) return false;
  std::unique_lock<std::mutex> lock(state->lock);
  state->done.wait(lock, [&] { return state->finished; });
  return state->ran;
}

void ResumeSignal::Set(Outcome outcome) {
  std::lock_guard<std::mutex> guard(lock_);
  // The first call wins: a Cancel after Continue changes nothing.
  if (outcome_ != Outcome::kPending) return;
  outcome_ = outcome;
  changed_.notify_all();
}

ResumeSignal::Outcome ResumeSignal::Wait(const std::atomic<bool>& stopping) {
  std::unique_lock<std::mutex> lock(lock_);
  while (outcome_ == Outcome::kPending) {
    if (stopping) return Outcome::kCancel;
    // Nothing here is notified when `stopping` flips, so it is looked at every 100 ms.
    changed_.wait_for(lock, std::chrono::milliseconds(100));
  }
  return outcome_;
}

void ResumeCallback::Continue() {
  std::lock_guard<std::mutex> guard(lock_);
  if (signal_) signal_->Set(ResumeSignal::Outcome::kContinue);
}

void ResumeCallback::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  if (signal_) signal_->Set(ResumeSignal::Outcome::kCancel);
}

// Waits out a Continue or Cancel in progress, as they hold the lock while using the signal;
// afterwards the signal may be destroyed.
void ResumeCallback::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  signal_ = nullptr;
}

void ResumeRequestCallback::Continue(bool allow) {
  std::lock_guard<std::mutex> guard(lock_);
  if (signal_) {
    signal_->Set(allow ? ResumeSignal::Outcome::kContinue : ResumeSignal::Outcome::kCancel);
  }
}

void ResumeRequestCallback::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  if (signal_) signal_->Set(ResumeSignal::Outcome::kCancel);
}

void ResumeRequestCallback::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  signal_ = nullptr;
}

}  // namespace cef_webkit
