// A client callback table for engine tests: records what the engine asks,
// on which thread, and whether a rule of the engine contract was broken.
#ifndef TESTS_PLATFORM_RZT_FAKE_ENGINE_CALLBACK_H_
#define TESTS_PLATFORM_RZT_FAKE_ENGINE_CALLBACK_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RZTInterface.h"

namespace rzt_test {

class FakeEngineCallback : public IEngineCallback {
 public:
  struct Answer {
    int64_t id;
    std::string text;
    std::thread::id thread;
  };

  // Runs `call` as the host does its calls into the engine: holding the host
  // lock, so that an event raised on this thread is counted as a violation.
  void AsHost(const std::function<void()>& call);
  // Makes events and messages take the host lock first: a callback held up
  // inside a busy host.
  void TakeHostLockOnEvents(bool take) { take_host_lock_ = take; }
  std::mutex& host_lock() { return host_lock_; }
  // From now on any callback that starts is counted as late.
  void MarkEngineGone() { engine_gone_ = true; }

  // Waits (generously) until `done` holds for the recorded state.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool WaitForAnswer(int64_t id) {
    return WaitFor([&] { return !AnswersFor(id).empty(); });
  }

  std::vector<std::string> Calls();
  std::vector<Answer> Answers();
  std::vector<std::string> AnswersFor(int64_t id);
  size_t EventCount() const { return events_; }
  int Violations() const { return violations_; }
  int LateCalls() const { return late_calls_; }
  int Active() const { return active_; }
  int WaitingForHostLock() const { return waiting_for_host_lock_; }
  std::vector<std::thread::id> EventThreads();
  // JSON texts of the first flood events.
  std::vector<std::string> FloodEvents();

  // Runs inside QuitApp, on the engine's thread.
  void set_on_quit(std::function<void()> on_quit) { on_quit_ = std::move(on_quit); }

  // IEngineCallback
  void RunCefSucceed() override;
  void DispatchStatusEventAsync(const char* name, const char* json) override;
  void DispatchMessageSync(const char* name, const char* payload) override;
  void QuitApp() override;
  void ToggleFullscreen(bool fullscreen, bool unused, bool second_flag) override;
  void SetEnterClass(bool enter) override;
  void SetMinimize(bool minimize) override;
  void PowerOff() override;
  void SetSmallClass(bool small_class) override;
  void ModifyZoom(float delta) override;
  void Show(int mode) override;
  void SetWindowStyle(bool style) override;
  void SetWindowTitle(const char* title) override;
  void SwitchLanguage(const char* language, bool restart) override;
  void FlashNoActiveWindow(const char* text) override;
  void Result(int64_t query_id, const char* text) override;
  void SetLocalRecordState(bool on, bool source_flag) override;
  void StartAttentionDetection() override;
  bool GetFullscreenState() override;
  void SetCefWindowState(int width, int height, int min_width, int min_height, bool resizable,
                         bool minimize_button, bool maximize_button, bool close_button) override;

 private:
  class Scope;
  void Record(const std::string& call);
  void Event(const std::string& call);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::vector<Answer> answers_;
  std::vector<std::thread::id> event_threads_;
  std::vector<std::string> flood_events_;
  std::atomic<size_t> events_{0};
  std::atomic<int> violations_{0};
  std::atomic<int> late_calls_{0};
  std::atomic<int> active_{0};
  std::atomic<int> waiting_for_host_lock_{0};
  std::atomic<bool> engine_gone_{false};
  std::atomic<bool> take_host_lock_{false};
  std::mutex host_lock_;
  std::function<void()> on_quit_;
};

}  // namespace rzt_test

#endif  // TESTS_PLATFORM_RZT_FAKE_ENGINE_CALLBACK_H_
