/*
 * Turns the calls an engine makes into text lines and keeps its answers together with the thread
 * they came on. Each callback opens a Scope that counts it as active until it returns, then passes
 * its text to Record, or to Event for status events and messages; Result stores its answer
 * directly. mutex_ guards the recorded lists, while host_lock_ plays the host's own lock and is
 * taken before mutex_ where both are held. Tests read copies of the lists, so they can poll while
 * the engine is still calling.
 */
#include "FakeEngineCallback.h"

#include <cstdio>

namespace rzt_test {
namespace {

// One flag per thread: an engine thread sees false even while another thread is inside AsHost.
thread_local bool tls_in_host_call = false;

std::string Flag(bool value) { return value ? "1" : "0"; }
// Building a std::string from a null pointer is undefined, so null is recorded as visible text.
std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }

}  // namespace

// Counts a callback while it runs, and whether it began too late.
class FakeEngineCallback::Scope {
 public:
  explicit Scope(FakeEngineCallback* fake) : fake_(fake) {
    // Counted before the late check, so a late callback shows up in Active as well while it runs.
    ++fake_->active_;
    if (fake_->engine_gone_) ++fake_->late_calls_;
  }
  ~Scope() { --fake_->active_; }

 private:
  FakeEngineCallback* fake_;
};

void FakeEngineCallback::AsHost(const std::function<void()>& call) {
  // The mutex is not recursive: `call` must not use AsHost again or lock host_lock() itself.
  std::lock_guard<std::mutex> hold(host_lock_);
  tls_in_host_call = true;
  call();
  tls_in_host_call = false;
}

// Polls `done` on the calling thread with no lock held, so it may use the locking accessors. A
// condition that already holds returns at once, without sleeping.
bool FakeEngineCallback::WaitFor(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<std::string> FakeEngineCallback::Calls() {
  std::lock_guard<std::mutex> hold(mutex_);
  return calls_;
}

std::vector<FakeEngineCallback::Answer> FakeEngineCallback::Answers() {
  std::lock_guard<std::mutex> hold(mutex_);
  return answers_;
}

std::vector<std::string> FakeEngineCallback::AnswersFor(int64_t id) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> texts;
  for (const Answer& answer : answers_) {
    if (answer.id == id) texts.push_back(answer.text);
  }
  return texts;
}

std::vector<std::thread::id> FakeEngineCallback::EventThreads() {
  std::lock_guard<std::mutex> hold(mutex_);
  return event_threads_;
}

std::vector<std::string> FakeEngineCallback::FloodEvents() {
  std::lock_guard<std::mutex> hold(mutex_);
  return flood_events_;
}

void FakeEngineCallback::Record(const std::string& call) {
  std::lock_guard<std::mutex> hold(mutex_);
  calls_.push_back(call);
}

void FakeEngineCallback::Event(const std::string& call) {
  // Tested before any locking, since this thread already holds host_lock_ and would block on
  // itself. Such an event adds to the violations but not to EventCount or the lists.
  if (tls_in_host_call) {
    // The real host would deadlock here on its own lock.
    ++violations_;
    return;
  }
  // Declared outside the `if` so that a lock taken there is held until the event has been
  // recorded.
  std::unique_lock<std::mutex> host(host_lock_, std::defer_lock);
  if (take_host_lock_) {
    // Raised before blocking and lowered once the lock is held, so a test can see a callback stuck
    // here.
    ++waiting_for_host_lock_;
    host.lock();
    --waiting_for_host_lock_;
  }
  // Raised before the lists are updated, so EventCount can briefly be ahead of them.
  ++events_;
  std::lock_guard<std::mutex> hold(mutex_);
  // Floods would make the record huge: only their start is kept apart.
  const std::string flood_prefix = "DispatchStatusEventAsync flood ";
  // A call shorter than the prefix compares as different and is recorded normally. For a flood
  // event only the JSON after the prefix is kept, up to 1000 entries.
  if (call.compare(0, flood_prefix.size(), flood_prefix) != 0) {
    calls_.push_back(call);
  } else if (flood_events_.size() < 1000) {
    flood_events_.push_back(call.substr(flood_prefix.size()));
  }
  // Stored for floods too, without a limit.
  event_threads_.push_back(std::this_thread::get_id());
}

void FakeEngineCallback::RunCefSucceed() {
  Scope scope(this);
  Record("RunCefSucceed");
}

void FakeEngineCallback::DispatchStatusEventAsync(const char* name, const char* json) {
  Scope scope(this);
  Event("DispatchStatusEventAsync " + Text(name) + " " + Text(json));
}

void FakeEngineCallback::DispatchMessageSync(const char* name, const char* payload) {
  Scope scope(this);
  Event("DispatchMessageSync " + Text(name) + " " + Text(payload));
}

void FakeEngineCallback::QuitApp() {
  Scope scope(this);
  Record("QuitApp");
  // Record has released mutex_ by now, so the hook may read the lists or take the host lock. The
  // Scope stays open, keeping Active above 0 until the hook returns.
  if (on_quit_) on_quit_();
}

void FakeEngineCallback::ToggleFullscreen(bool fullscreen, bool unused, bool second_flag) {
  Scope scope(this);
  Record("ToggleFullscreen " + Flag(fullscreen) + " " + Flag(unused) + " " + Flag(second_flag));
}

void FakeEngineCallback::SetEnterClass(bool enter) {
  Scope scope(this);
  Record("SetEnterClass " + Flag(enter));
}

void FakeEngineCallback::SetMinimize(bool minimize) {
  Scope scope(this);
  Record("SetMinimize " + Flag(minimize));
}

void FakeEngineCallback::PowerOff() {
  Scope scope(this);
  Record("PowerOff");
}

void FakeEngineCallback::SetSmallClass(bool small_class) {
  Scope scope(this);
  Record("SetSmallClass " + Flag(small_class));
}

void FakeEngineCallback::ModifyZoom(float delta) {
  Scope scope(this);
  char text[32];
  // %g leaves out trailing zeros: 0.5 is recorded as `0.5` and 1.0 as `1`.
  std::snprintf(text, sizeof(text), "%g", delta);
  Record(std::string("ModifyZoom ") + text);
}

void FakeEngineCallback::Show(int mode) {
  Scope scope(this);
  Record("Show " + std::to_string(mode));
}

void FakeEngineCallback::SetWindowStyle(bool style) {
  Scope scope(this);
  Record("SetWindowStyle " + Flag(style));
}

void FakeEngineCallback::SetWindowTitle(const char* title) {
  Scope scope(this);
  Record("SetWindowTitle " + Text(title));
}

void FakeEngineCallback::SwitchLanguage(const char* language, bool restart) {
  Scope scope(this);
  Record("SwitchLanguage " + Text(language) + " " + Flag(restart));
}

void FakeEngineCallback::FlashNoActiveWindow(const char* text) {
  Scope scope(this);
  Record("FlashNoActiveWindow " + Text(text));
}

void FakeEngineCallback::Result(int64_t query_id, const char* text) {
  Scope scope(this);
  // Goes past the violation check and the host lock in Event, because an answer may arrive on the
  // host's own thread while AsHost holds that lock.
  std::lock_guard<std::mutex> hold(mutex_);
  answers_.push_back({query_id, Text(text), std::this_thread::get_id()});
}

void FakeEngineCallback::SetLocalRecordState(bool on, bool source_flag) {
  Scope scope(this);
  Record("SetLocalRecordState " + Flag(on) + " " + Flag(source_flag));
}

void FakeEngineCallback::StartAttentionDetection() {
  Scope scope(this);
  Record("StartAttentionDetection");
}

bool FakeEngineCallback::GetFullscreenState() {
  Scope scope(this);
  Record("GetFullscreenState");
  // Always full screen: the tests only check that the answer comes back.
  return true;
}

void FakeEngineCallback::SetCefWindowState(int width, int height, int min_width, int min_height,
                                           bool resizable, bool minimize_button,
                                           bool maximize_button, bool close_button) {
  Scope scope(this);
  Record("SetCefWindowState " + std::to_string(width) + " " + std::to_string(height) + " " +
         std::to_string(min_width) + " " + std::to_string(min_height) + " " + Flag(resizable) +
         " " + Flag(minimize_button) + " " + Flag(maximize_button) + " " + Flag(close_button));
}

}  // namespace rzt_test
