// A page's native call, "KOVPRE." + name + ":" + JSON arguments, through the
// function table without a browser: every answer must be text, whatever the
// arguments are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "IMyRunner.h"
#include "KOVJsNativeWrapper.h"

namespace {

class QuietRunner : public client::IMyRunner {
 public:
  void EnableNativeClose(bool) override {}
  void DispatchCallbackEvent(const char*, const char* json) override {
    if (json == nullptr) __builtin_trap();
  }
  void OnResult(long long, const char* text) override {
    if (text == nullptr) __builtin_trap();
    ++answers;
  }
  long long answers = 0;
};

QuietRunner g_runner;

const char* const kNames[] = {
    "SetWindowSize",    "MinimizeWindow",    "MaxRestoreWindow",     "QuitApp",
    "CheckUpdate",      "UpdateClient",      "EnableWindowResizable", "SetWindowMinSize",
    "IsWindowMaximized", "EnableNativeClose", "TestVersionCheckDone"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CefRefPtr<client::KOVJsNativeWrapper> wrapper = new client::KOVJsNativeWrapper(&g_runner);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string prefix = client::kNativeCallPrefix;
  if (input.compare(0, prefix.size(), prefix) == 0) {
    wrapper->ExecuteFunc(input, 1, nullptr);
    return 0;
  }
  if (size == 0) return 0;
  // Otherwise the first byte picks a function of the table and the rest is
  // its arguments: each such call is answered exactly once.
  const std::string name = kNames[data[0] % (sizeof(kNames) / sizeof(kNames[0]))];
  const long long before = g_runner.answers;
  wrapper->ExecuteFunc(prefix + name + ":" + input.substr(1), 1, nullptr);
  if (g_runner.answers != before + 1) __builtin_trap();
  return 0;
}
