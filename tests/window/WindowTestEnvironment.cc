/*
 * Runs a real browser engine for the window tests and records what the windows report. A global
 * environment starts the engine once for the process and shuts it down after the last test. No
 * message loop runs on its own, so browser work advances when a helper here pumps it, and a test
 * has to wait through these helpers for anything asynchronous. The fixture opens windows with a
 * recording owner, puts a recording frame into the shared event host, and at the end closes the
 * windows before it destroys that host.
 */
#include "WindowTestEnvironment.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "MainContext.h"
#include "MainMessageLoopStd.h"
#include "RootWindowManager.h"
#include "include/cef_app.h"
#include "my_runner.h"
#include "testing/CefTestingLibraryLoader.h"

namespace window_test {

namespace {

// The bundle directory is joined to the path at compile time, so the macro must expand to a string
// literal.
const std::string kHelper =
    VANTIR_BUNDLE_DIR "/Contents/Frameworks/Vantir Helper.app/Contents/MacOS/Vantir Helper";

// Supplies fixed answers in place of the application's settings, with views and windowless
// rendering off, and owns the root window manager.
class TestMainContext : public client::MainContext {
 public:
  std::string GetConsoleLogPath() override { return std::string(getenv("HOME")) + "/console.log"; }
  std::string GetDownloadPath(const std::string&) override { return ""; }
  std::string GetAppWorkingDirectory() override { return ""; }
  std::string GetMainURL() override { return WindowTestPage(); }
  cef_color_t GetBackgroundColor() override { return 0xFF336699; }
  bool UseViews() override { return false; }
  bool UseWindowlessRendering() override { return false; }
  bool TouchEventsEnabled() override { return false; }
  void PopulateSettings(CefSettings*) override {}
  void PopulateBrowserSettings(CefBrowserSettings*) override {}
  void PopulateOsrSettings(client::OsrRendererSettings*) override {}
  client::RootWindowManager* GetRootWindowManager() override { return manager_.get(); }

  static std::string WindowTestPage() {
    // The page is written on the first call and its address is then reused by every test. The
    // temporary stream closes at the end of its statement, so the file is complete before the
    // address is returned.
    static const std::string url = [] {
      char pattern[] = "/tmp/vantir-window-page-XXXXXX";
      const std::string folder = mkdtemp(pattern);
      const std::string path = folder + "/room.html";
      std::ofstream(path) << "<html><head><title>Room</title></head><body>room</body></html>";
      return "file://" + path;
    }();
    return url;
  }

  // A step of its own, so the manager is built once the context is fully constructed. Until then
  // GetRootWindowManager returns null.
  void MakeManager() { manager_.reset(new client::RootWindowManager(false)); }

 private:
  std::unique_ptr<client::RootWindowManager> manager_;
};

TestMainContext* g_context = nullptr;

class Framework : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/vantir-window-home-XXXXXX";
    // Set before the framework loads and starts, so whatever reads HOME from then on sees the
    // temporary directory. The console log path is built from it as well.
    setenv("HOME", mkdtemp(pattern), 1);
    setenv("PLATFORM_PREFERRED_LANGUAGES", "en-US", 1);
    // Kept loaded to the end: objects the framework still holds at exit
    // stay reachable.
    static CefTestingLibraryLoader* loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    static char arg0[] = "WindowTests";
    // The engine receives a pointer to this array, so it is static and ends with a null entry like
    // the argv of main.
    static char* argv[] = {arg0, nullptr};
    CefSettings settings;
    settings.no_sandbox = true;
    settings.browser_subprocess_path = kHelper;
    loop_.reset(new client::MainMessageLoopStd());
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, nullptr, nullptr));
    // Activation is the application's: without it nothing is asked of the OS.
    NSApplication::sharedApplication();
    g_context = new TestMainContext();
    g_context->MakeManager();
  }
  void TearDown() override {
    // The context owns the window manager, and objects that may hold browser references have to go
    // before CefShutdown. The message loop was made before CefInitialize and is released last.
    delete g_context;
    g_context = nullptr;
    CefShutdown();
    loop_.reset();
  }

 private:
  std::unique_ptr<client::MainMessageLoopStd> loop_;
};

// Initialising this constant registers the environment before the tests run. The test framework
// takes ownership, so nothing here deletes it.
const ::testing::Environment* const kFramework = ::testing::AddGlobalTestEnvironment(new Framework);

}  // namespace

// The condition is checked before any pumping, so one that already holds returns at once.
// Otherwise the engine gets a turn about every two milliseconds, and after 30 seconds the result
// is false, which callers have to check.
bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    usleep(2000);
  }
  return true;
}

// For work with no condition to wait on: a fixed 20 turns, with no promise that the queue is empty
// afterwards.
void PumpPending() {
  for (int i = 0; i < 20; ++i) CefDoMessageLoopWork();
}

// The pointer serves as a key for IsGone and is not dereferenced.
void RecordingOwner::OnRootWindowDestroyed(client::RootWindow* window) { destroyed.insert(window); }

void RecordingOwner::OnRootWindowActivated(client::RootWindow* window) {
  activated.push_back(window);
}

void RecordingOwner::OnBrowserCreated(client::RootWindow*, CefRefPtr<CefBrowser> browser) {
  browsers.push_back(browser);
}

// Nothing is executed. The code is kept as text so that tests can compare it with the event
// builders below.
void RecordingFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url, int) {
  scripts.push_back(code.ToString());
  script_urls.push_back(script_url.ToString());
}

std::string ShutdownEvent() {
  return "onCefCallback({\"funcName\":\"Shutdown\",\"params\":{\"code\":0}}\n)";
}

// Tests compare the whole text, so the space after the opening brace and the line break before the
// closing parenthesis matter.
std::string FullscreenEvent(bool fullscreen) {
  return std::string("onCefCallback({ \"funcName\":\"FullscreenStateChange\",\"params\":{"
                     "\"isFullscreen\":") +
         (fullscreen ? "true" : "false") + "}}\n)";
}

std::string AttentionEvent(int status) {
  return "onCefCallback({\"funcName\":\"attentionDetectionResult\",\"params\":{\"status\":" +
         std::to_string(status) + "}}\n)";
}

std::string WindowTest::PageUrl() { return TestMainContext::WindowTestPage(); }

scoped_refptr<client::RootWindowMac> WindowTest::Open(client::RootWindowConfig config) {
  scoped_refptr<client::RootWindow> created = client::RootWindow::Create(false);
  // The cast is unchecked and relies on Create(false) returning the native Mac window.
  scoped_refptr<client::RootWindowMac> window(static_cast<client::RootWindowMac*>(created.get()));
  // Counted before Init, so a browser from an earlier window cannot satisfy the wait.
  const size_t browsers = owner_.browsers.size();
  CefBrowserSettings settings;
  window->Init(&owner_, config, settings);
  // Stored before the wait, so a window whose browser never appears is still closed in TearDown.
  opened_.push_back(window);
  if (!PumpUntil([&] { return owner_.browsers.size() > browsers && window->GetBrowser(); })) {
    ADD_FAILURE() << "the browser was not created";
    return nullptr;
  }
  return window;
}

scoped_refptr<client::RootWindowMac> WindowTest::Open() {
  client::RootWindowConfig config;
  config.with_controls = false;
  config.bounds = CefRect(0, 0, 1000, 600);
  return Open(config);
}

bool WindowTest::IsGone(client::RootWindowMac* window) const {
  return owner_.destroyed.count(window) > 0;
}

void WindowTest::ClickClose(client::RootWindowMac* window) {
  std::string error;
  ASSERT_TRUE(window->window());
  EXPECT_TRUE(platform::UserClickCloseButton(window->window(), &error)) << error;
}

// A window that has already gone is skipped, so a test may close its window and leave TearDown to
// run over it again.
void WindowTest::CloseAndWait(client::RootWindowMac* window) {
  if (IsGone(window)) return;
  // The forced quit: no page handshake and no alert.
  window->QuitApp(false, true);
  EXPECT_TRUE(PumpUntil([&] { return IsGone(window); })) << "the window did not go";
}

// Creates the host if needed and points it at the recording frame, under the lock that guards the
// shared instance.
void WindowTest::MakeEngineHost() {
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  client::my_runner* runner = client::my_runner::GetInstance(true);
  runner->m_pFrame = frame_;
}

void WindowTest::DestroyEngineHost() {
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  client::my_runner::SetDestory();
}

// Also runs for tests that made no host or destroyed it themselves. Alert answers left unused are
// cleared so that they cannot answer an alert in the next test, and the final pumping lets work
// queued by the closing finish.
void WindowTest::TearDown() {
  for (const auto& window : opened_) CloseAndWait(window.get());
  DestroyEngineHost();
  platform::ClearAlertAnswers();
  PumpPending();
}

}  // namespace window_test
