// Loads and initialises the framework once for the whole program, with the
// test helper as every browser's renderer. One browser stays open until
// CefShutdown, which must close it and reap every helper.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "BrowserTestEnvironment.h"
#include "MainRunLoop.h"
#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

// Set by SetUp before anything else; page URLs and the log path are built from it, so the helpers
// below are of use only after that.
std::string g_dir;
// A plain pointer for TestBrowserApp::Get; the environment's app_ holds the reference, and both
// are cleared in TearDown.
TestBrowserApp* g_app = nullptr;

class BrowserEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/cef-browser-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_dir = pattern;
    // The library has to be loaded before the first call into the framework.
    ASSERT_TRUE(loader_.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    // Only engines with web processes of their own take it.
    cef_testing::SetRendererModule(CEF_TEST_RENDERER_MODULE);
    CefSettings settings;
    settings.no_sandbox = 1;
    settings.browser_subprocess_path = CEF_TEST_HELPER_PATH;
    settings.log_file = browser_test::LogPath();
    settings.log_severity = LOGSEVERITY_INFO;
    app_ = new TestBrowserApp();
    g_app = app_.get();
    // Static, so that the arguments outlive SetUp, with the closing null that argv has by
    // convention.
    static char program[] = "platform_cef_browser_tests";
    static char* argv[] = {program, nullptr};
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, app_.get(), nullptr));
    left_open_ = TestClient::OpenAndLoad(
        browser_test::WritePage("left-open.html", "<title>left open</title>"));
    ASSERT_TRUE(left_open_);
  }

  void TearDown() override {
    // Read before CefShutdown, while the browser and its renderer still exist.
    const int pid = cef_testing::RendererPid(left_open_->id());
    CefShutdown();
    EXPECT_TRUE(left_open_->Has("beforeclose"));
    EXPECT_EQ(cef_testing::UnreapedChildren(), 0);
    // Reaped: the process is gone, not a zombie. An engine that reaps its own
    // web processes does so from the main loop, soon after.
    EXPECT_NE(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still answers 0,
    // so the loop ends early only once the process is reaped; otherwise it gives up after five
    // seconds.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      platform::MainRunLoop::Get().RunInMode(platform::kDefaultRunLoopMode, 0.01, true);
    }
    EXPECT_EQ(kill(pid, 0), -1);
    left_open_ = nullptr;
    app_ = nullptr;
    g_app = nullptr;
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed removal does not fail the run.
    std::filesystem::remove_all(g_dir, ignored);
  }

 private:
  CefTestingLibraryLoader loader_;
  CefRefPtr<TestBrowserApp> app_;
  CefRefPtr<TestClient> left_open_;
};

// Registered while globals are initialised, so SetUp runs before the first test. googletest owns
// the object and deletes it.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new BrowserEnvironment);

}  // namespace

TestBrowserApp* TestBrowserApp::Get() { return g_app; }

void TestBrowserApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                                   CefRefPtr<CefCommandLine> command_line) {
  // An empty process type means the browser process; other processes get no switches here.
  if (!process_type.empty()) return;
  command_line->AppendSwitch("browser-only-switch");
  command_line->AppendSwitchWithValue("lang", "fr-FR");
}

void TestBrowserApp::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) {
  // Recorded before the hook adds its own switch, so launches_ never shows from-launch-hook.
  launches_.push_back(command_line->GetCommandLineString().ToString());
  command_line->AppendSwitchWithValue("from-launch-hook", "1");
}

void TestBrowserApp::OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extra_info) {
  extra_info->SetString(0, "extra from browser");
}

namespace browser_test {

bool WaitUntil(const std::function<bool()>& condition, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    // The condition is tested again after each turn of the loop and before the deadline, so one
    // met in the last turn still counts. A condition that already holds returns true without
    // running the loop.
    if (std::chrono::steady_clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void PumpFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string PageDir() { return g_dir; }

std::string WritePage(const std::string& name, const std::string& html) {
  // The temporary stream closes at the end of this statement, so the page is on disk before its
  // URL is returned. Writing the same name again replaces the page.
  std::ofstream(g_dir + "/" + name) << html;
  return FileUrl(name);
}

std::string FileUrl(const std::string& name) { return "file://" + g_dir + "/" + name; }

std::string LogPath() { return g_dir + "/framework.log"; }

// A log that cannot be opened reads as an empty string.
std::string ReadLog() {
  std::ifstream in(LogPath());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace browser_test
