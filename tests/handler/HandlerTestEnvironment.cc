/*
 * Starts the browser framework once for the whole test program and shuts it down after the last
 * test. No thread runs the UI loop in the background: work on it proceeds only while a test calls
 * one of the pump functions, so whatever depends on a browser has to be awaited through them.
 * Pages are written to temporary files and scripts are evaluated through the testing hooks, which
 * lets tests drive real pages without a server.
 */
#include "HandlerTestEnvironment.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "ClientAppBrowser.h"
#include "MainMessageLoopStd.h"
#include "include/cef_app.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace handler_test {

namespace {

// Joined from adjacent literals, so the macro has to expand to a string literal.
const char kHelper[] =
    VANTIR_BUNDLE_DIR "/Contents/Frameworks/Vantir Helper.app/Contents/MacOS/Vantir Helper";

// Keeps every path inside the temporary home. There is no window manager, so tests have to stay
// clear of code that needs one.
class TestMainContext : public client::MainContext {
 public:
  explicit TestMainContext(const std::string& home) : home_(home) {}

  std::string GetConsoleLogPath() override { return home_ + "/console.log"; }
  std::string GetDownloadPath(const std::string& file_name) override {
    return home_ + "/" + file_name;
  }
  std::string GetAppWorkingDirectory() override { return home_; }
  std::string GetMainURL() override { return "about:blank"; }
  cef_color_t GetBackgroundColor() override { return 0; }
  bool UseViews() override { return false; }
  bool UseWindowlessRendering() override { return false; }
  bool TouchEventsEnabled() override { return false; }
  void PopulateSettings(CefSettings*) override {}
  void PopulateBrowserSettings(CefBrowserSettings*) override {}
  void PopulateOsrSettings(client::OsrRendererSettings*) override {}
  client::RootWindowManager* GetRootWindowManager() override { return nullptr; }

 private:
  const std::string home_;
};

class Framework : public ::testing::Environment {
 public:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vantir-handler-home-XXXXXX";
    const std::string home = mkdtemp(pattern);
    // Both variables are set before the framework is loaded, so that its start-up already sees
    // them.
    setenv("HOME", home.c_str(), 1);
    setenv("PLATFORM_PREFERRED_LANGUAGES", "en-US", 1);
    // Kept loaded to the end: objects the framework still holds at exit
    // stay reachable.
    static CefTestingLibraryLoader* loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    // The argument strings are static and so outlive this function. The array ends with a null
    // pointer that the count of 2 leaves out.
    static char arg0[] = "HandlerTests";
    static char arg1[] = "--mouse-cursor-change-disabled";
    static char* argv[] = {arg0, arg1, nullptr};
    CefSettings settings;
    settings.no_sandbox = true;
    settings.browser_subprocess_path = kHelper;
    settings.log_file = home + "/framework.log";
    // Loop and context exist before the framework starts and are released only after it has shut
    // down.
    loop_.reset(new client::MainMessageLoopStd());
    context_.reset(new TestMainContext(home));
    ASSERT_TRUE(
        CefInitialize(CefMainArgs(2, argv), settings, new client::ClientAppBrowser(), nullptr));
  }
  void TearDown() override {
    // Lets work left over from the last test finish while the framework is still running.
    PumpPending();
    CefShutdown();
    context_.reset();
    loop_.reset();
  }

 private:
  std::unique_ptr<client::MainMessageLoopStd> loop_;
  std::unique_ptr<TestMainContext> context_;
};

// The variable exists for its initialiser, which registers the environment before main runs. The
// test library takes ownership of the object.
const ::testing::Environment* const kFramework = ::testing::AddGlobalTestEnvironment(new Framework);

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the deadline, so one that already holds returns at once without
  // pumping, and one met by the last round still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpPending() {
  // A fixed 50 rounds, at least 50 ms in total, suit checks that nothing more arrives, where there
  // is no condition to wait for.
  for (int i = 0; i < 50; ++i) {
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string PageUrl(const std::string& name, const std::string& html) {
  // Created at the first call and shared for the rest of the run. Using a name again overwrites
  // the earlier page and returns the same address.
  static const std::string folder = [] {
    char pattern[] = "/tmp/vantir-handler-pages-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  const std::string path = folder + "/" + name;
  // The temporary stream is closed at the end of the statement, so the content is written before
  // the address is handed out.
  std::ofstream(path) << html;
  return "file://" + path;
}

std::string Eval(CefRefPtr<CefBrowser> browser, const std::string& script) {
  const cef_testing::EvalResult result = cef_testing::Evaluate(browser->GetIdentifier(), script);
  // A failed evaluation marks the test as failed but does not stop it; the caller still gets the
  // text.
  EXPECT_TRUE(result.answered && result.ok) << script << ": " << result.text;
  return result.text;
}

}  // namespace handler_test
