// Tearing the engine host down while its engine is busy: engine threads
// flooding events, queued native calls and window requests must neither
// deadlock the close nor reach the destroyed host.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "BridgeTestSupport.h"
#include "gtest/gtest.h"

namespace bridge_test {
namespace {

const char kCountingPage[] =
    "<script>window.count = 0;"
    "window.onCefCallback = function(e) { window.count++; };</script>";

// What the program writes to standard error while it lives: the engine says
// there when its Destroy could not join a thread that was stuck in a call.
class StderrCapture {
 public:
  StderrCapture() : path_(WritePage("stderr.txt", "")) {
    fflush(stderr);
    saved_ = dup(2);
    const int file = open(path_.c_str(), O_WRONLY | O_TRUNC);
    dup2(file, 2);
    close(file);
  }
  ~StderrCapture() { Restore(); }
  std::string Text() {
    Restore();
    std::stringstream text;
    text << std::ifstream(path_).rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST(BridgeFloodTest, TheMainBrowserClosesWhileEngineEventsFlood) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "its page needs the engine's web processes, which never run under ThreadSanitizer";
#endif
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    client::my_runner* runner = EnsureHost();
    CefRefPtr<BridgeClient> main = new BridgeClient();
    ASSERT_TRUE(main->Open("file://" + WritePage("flood.html", BridgePage(kCountingPage))));
    ASSERT_EQ(runner->m_pBrowser->GetIdentifier(), main->browser->GetIdentifier());

    Eval(main->browser, "window.ask('flood', 'flood:200000')");
    ASSERT_TRUE(PumpUntil([&] { return Eval(main->browser, "window.count").asInt() > 100; }));
    // Window requests and a native call still queued when the host goes.
    Eval(main->browser, "window.ask('w', 'call:SetMinimize 1'); window.ask('n', "
                        "'KOVPRE.TestVersionCheckDone:')");
    StderrCapture engine_errors;
    ASSERT_TRUE(main->Close());
    EXPECT_TRUE(main->destroyed_host);
    // The engine's threads were joined, none left running on its own.
    EXPECT_EQ(std::string::npos, engine_errors.Text().find("[rzt]"));
    PumpFor(100);
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    EXPECT_EQ(nullptr, client::my_runner::GetInstance(false));
  }
}

TEST(BridgeFloodTest, WorkQueuedForADestroyedHostNeverReachesItsSuccessor) {
  client::my_runner* runner = EnsureHost();
  CefRefPtr<BridgeClient> main = new BridgeClient();
  ASSERT_TRUE(main->Open("file://" + WritePage("queued.html", BridgePage())));
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    runner->DispatchKovPreCall("KOVPRE.EnableNativeClose:{\"enable\":false}", 7);
    // Engine-side requests, as an engine thread makes them.
    std::thread([runner] {
      runner->QuitApp();
      runner->SetEnterClass(true);
      runner->DispatchStatusEventAsync("late", "{}");
    }).join();
    client::my_runner::SetDestory();
    runner = client::my_runner::GetInstance(true);
  }
  PumpFor(300);
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    EXPECT_EQ(runner, client::my_runner::GetInstance(false));
    EXPECT_FALSE(runner->m_bQuitting);
    EXPECT_FALSE(runner->m_bEnterClass);
    EXPECT_TRUE(runner->m_bNativeCloseEnabled);
  }
  // The browser was never the new host's main browser: its close leaves the host.
  ASSERT_TRUE(main->Close());
  EXPECT_FALSE(main->destroyed_host);
  DestroyHost();
}

TEST(BridgeFloodTest, TwoThreadsAskingAtOnceBuildOneHost) {
  DestroyHost();
  client::my_runner* made[2] = {nullptr, nullptr};
  std::thread first([&] { made[0] = client::my_runner::GetInstance(true); });
  std::thread second([&] { made[1] = client::my_runner::GetInstance(true); });
  first.join();
  second.join();
  ASSERT_NE(nullptr, made[0]);
  EXPECT_EQ(made[0], made[1]);
  DestroyHost();
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  EXPECT_EQ(nullptr, client::my_runner::GetInstance(false));
}

}  // namespace
}  // namespace bridge_test
