// A page's request to the classroom engine, through the request language,
// with every posted task run at once against a client that does nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CallbackLink.h"
#include "RequestLanguage.h"

namespace {

// Stands in for the program on the engine's callback side. It ignores the commands, but a null
// title, language or result text traps, so the fuzzer reports it as a crash.
class QuietClient : public IEngineCallback {
 public:
  void RunCefSucceed() override {}
  void DispatchStatusEventAsync(const char*, const char*) override {
    // A flood stops after a few events: its length is not what is tested.
    if (++events_ > 16 && link_ != nullptr) link_->StopNow();
  }
  void DispatchMessageSync(const char*, const char*) override {}
  void QuitApp() override {}
  void ToggleFullscreen(bool, bool, bool) override {}
  void SetEnterClass(bool) override {}
  void SetMinimize(bool) override {}
  void PowerOff() override {}
  void SetSmallClass(bool) override {}
  void ModifyZoom(float) override {}
  void Show(int) override {}
  void SetWindowStyle(bool) override {}
  void SetWindowTitle(const char* title) override {
    if (title == nullptr) __builtin_trap();
  }
  void SwitchLanguage(const char* language, bool) override {
    if (language == nullptr) __builtin_trap();
  }
  void FlashNoActiveWindow(const char*) override {}
  void Result(int64_t, const char* text) override {
    if (text == nullptr) __builtin_trap();
  }
  void SetLocalRecordState(bool, bool) override {}
  void StartAttentionDetection() override {}
  bool GetFullscreenState() override { return false; }
  void SetCefWindowState(int, int, int, int, bool, bool, bool, bool) override {}

  // The link's constructor needs the client, so the client can learn of the link only afterwards,
  // through this call.
  void Attach(rzt::CallbackLink* link) {
    link_ = link;
    events_ = 0;
  }

 private:
  rzt::CallbackLink* link_ = nullptr;
  int events_ = 0;
};

// Runs a posted task inside Post itself, on the calling thread, so the work is over before Handle
// returns and a crash belongs to the input that caused it.
class RunAtOnce : public rzt::RequestActions {
 public:
  explicit RunAtOnce(rzt::CallbackLink* link) : link_(link) {}
  void AnswerInline(int64_t, const std::string&) override {}
  void Post(rzt::EngineWorker::Task task) override { task(*link_); }

 private:
  rzt::CallbackLink* link_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Declared in the order of their pointers: locals are destroyed in reverse, so actions goes
  // before the link it uses, and the link before its client. All are new for each input, so no
  // event count carries over.
  QuietClient client;
  rzt::CallbackLink link(&client);
  client.Attach(&link);
  RunAtOnce actions(&link);
  rzt::RequestLanguage::Handle(std::string(reinterpret_cast<const char*>(data), size), 7, actions);
  return 0;
}
