// Window requests of the engine and of the native function table reach the
// main browser's root window, in order and with their arguments.
#include <sstream>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "MainContext.h"
#include "RootWindow.h"
#include "RootWindowManager.h"
#include "gtest/gtest.h"

namespace bridge_test {
namespace {

// Requests that a page makes from script come out as calls on a RootWindow, which RecordingWindow
// turns into text such as "SetMinimize 1" for whole-list comparison. The fixture opens a bridge
// page in a browser, then registers a recording window for that browser with the window manager of
// its own main context. Send asks one request at a time through the page and waits for its reply.
// The window call may come later than the reply, so tests wait for the expected number of calls
// and then pump a little longer to catch surplus ones.
template <typename... T>
std::string Line(const char* name, T... values) {
  // The values are written inside a braced list, whose elements are evaluated left to right, so
  // they keep their order; the leading 0 keeps the list valid when there are none. Booleans print
  // as 1 and 0.
  std::ostringstream line;
  line << name;
  using expand = int[];
  (void)expand{0, (line << " " << values, 0)...};
  return line.str();
}

// Records every operation; shows the browser it is given.
class RecordingWindow : public client::RootWindow {
 public:
  explicit RecordingWindow(CefRefPtr<CefBrowser> browser) : browser_(browser) {}

  // Tells the manager by hand that the window is gone, since no native window exists whose closing
  // would do it.
  void Unregister(Delegate* manager) { manager->OnRootWindowDestroyed(this); }

  void Init(Delegate*, const client::RootWindowConfig&, const CefBrowserSettings&) override {}
  void InitAsPopup(Delegate*, bool, bool, const CefPopupFeatures&, CefWindowInfo&,
                   CefRefPtr<CefClient>&, CefBrowserSettings&) override {}
  // Registered without an owner of its own.
  void OnExtensionsChanged(const client::ExtensionSet&) override {}
  // The mode prints as its number, so ShowMaximized is recorded as "Show 2".
  void Show(ShowMode mode) override { Record(Line("Show", mode)); }
  void ToggleFullscreen(bool a, bool b) override { Record(Line("ToggleFullscreen", a, b)); }
  void SetWindowStyle(bool a, bool b) override { Record(Line("SetWindowStyle", a, b)); }
  void SetMinimize(bool a) override { Record(Line("SetMinimize", a)); }
  void SetSmallClass(bool a) override { Record(Line("SetSmallClass", a)); }
  void SetWindowSize(int w, int h, bool c) override { Record(Line("SetWindowSize", w, h, c)); }
  void Hide() override { Record("Hide"); }
  void SetBounds(int x, int y, size_t w, size_t h, bool c) override {
    Record(Line("SetBounds", x, y, w, h, c));
  }
  void Close(bool force) override { Record(Line("Close", force)); }
  void SetDeviceScaleFactor(float) override {}
  float GetDeviceScaleFactor() const override { return 1; }
  CefRefPtr<CefBrowser> GetBrowser() const override { return browser_; }
  NSView* GetWindowHandle() const override { return nullptr; }
  bool WithWindowlessRendering() const override { return false; }
  bool WithExtension() const override { return false; }
  void SetLocalRecordState(bool a, bool b) override { Record(Line("SetLocalRecordState", a, b)); }
  void EnableConfirmBox(bool a) override { Record(Line("EnableConfirmBox", a)); }
  void StartAttentionDetection() override { Record("StartAttentionDetection"); }
  void MaxRestoreWindow() override { Record("MaxRestoreWindow"); }
  void QuitApp(bool a, bool b) override { Record(Line("QuitApp", a, b)); }
  void EnableWindowResizable(bool a) override { Record(Line("EnableWindowResizable", a)); }
  void SetWindowMinSize(int w, int h) override { Record(Line("SetWindowMinSize", w, h)); }
  // Flattened in the order in which the request lists the values, so request and record can be
  // compared by eye.
  void SetCefWindowState(tagCEFWINSTATEINFO s) override {
    Record(Line("SetCefWindowState", s.width, s.height, s.min_width, s.min_height, s.fixed_size,
                s.reserved, s.show_minimize_button, s.show_zoom_button));
  }

  std::vector<std::string> calls;

 private:
  void Record(const std::string& call) { calls.push_back(call); }
  CefRefPtr<CefBrowser> browser_;
};

// Makes the registration call public, so the fixture can add a window without having the manager
// create one.
class TestWindowManager : public client::RootWindowManager {
 public:
  TestWindowManager() : RootWindowManager(false) {}
  using RootWindowManager::OnRootWindowCreated;
};

// Only the window manager is used by the code under test.
class TestMainContext : public client::MainContext {
 public:
  std::string GetConsoleLogPath() override { return std::string(); }
  std::string GetDownloadPath(const std::string&) override { return std::string(); }
  std::string GetAppWorkingDirectory() override { return std::string(); }
  std::string GetMainURL() override { return std::string(); }
  cef_color_t GetBackgroundColor() override { return 0; }
  bool UseViews() override { return false; }
  bool UseWindowlessRendering() override { return false; }
  bool TouchEventsEnabled() override { return false; }
  void PopulateSettings(CefSettings*) override {}
  void PopulateBrowserSettings(CefBrowserSettings*) override {}
  void PopulateOsrSettings(client::OsrRendererSettings*) override {}
  client::RootWindowManager* GetRootWindowManager() override { return &manager; }

  TestWindowManager manager;
};

class WindowCommandsTest : public ::testing::Test {
 protected:
  // The order matters: the host must exist before the browser, and the window needs the browser
  // that Open has produced.
  void SetUp() override {
    runner_ = EnsureHost();
    main_ = new BridgeClient();
    ASSERT_TRUE(main_->Open("file://" + WritePage("window.html", BridgePage())));
    window_ = new RecordingWindow(main_->browser);
    context_.manager.OnRootWindowCreated(window_);
  }
  void TearDown() override {
    // The quit test closes the browser itself, so it is closed here only if it is still there. The
    // window then leaves the manager before the host goes.
    if (main_->browser) {
      EXPECT_TRUE(main_->Close());
    }
    window_->Unregister(&context_.manager);
    DestroyHost();
  }

  // Sends the requests one by one, each after the previous one's answer.
  void Send(const std::vector<std::string>& requests) {
    // Keys restart at r0 on each call, so they are unique only within one Send; the tests call it
    // once per page.
    int n = 0;
    for (const std::string& request : requests) {
      const std::string key = "r" + std::to_string(n++);
      // The request lands inside a single-quoted script string, so it may hold the double quotes
      // of JSON but no single quote.
      Eval(main_->browser, "window.ask('" + key + "', '" + request + "')");
      // A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_TRUE(PumpUntil(
          [&] { return !Eval(main_->browser, "window.replies['" + key + "']").isNull(); }))
          << request;
    }
  }
  bool AwaitCalls(size_t count) {
    // "At least" rather than "exactly", so surplus calls end the wait at once and show up in the
    // comparison that follows.
    return PumpUntil([&] { return window_->calls.size() >= count; });
  }

  TestMainContext context_;
  client::my_runner* runner_ = nullptr;
  CefRefPtr<BridgeClient> main_;
  scoped_refptr<RecordingWindow> window_;
};

TEST_F(WindowCommandsTest, EngineRequestsReachTheWindowInOrder) {
  Send({"call:ToggleFullscreen 1 0 1", "call:ToggleFullscreen 1 1 0", "call:SetMinimize 1",
        "call:SetSmallClass 1", "call:Show 1", "call:SetWindowStyle 0",
        "call:SetLocalRecordState 1 0", "call:StartAttentionDetection",
        "call:SetCefWindowState 800 600 400 300 1 0 1 0"});
  // Nine requests give eight calls, as SetSmallClass only sets a flag on the runner. The second
  // ToggleFullscreen value follows the last number of the request: "1 0 1" arrives as "1 1" and "1
  // 1 0" as "1 0". SetWindowStyle gains a second value of 1.
  const std::vector<std::string> expected = {
      "ToggleFullscreen 1 1",      "ToggleFullscreen 1 0",  "SetMinimize 1",
      "Show 1",                    "SetWindowStyle 0 1",    "SetLocalRecordState 1 0",
      "StartAttentionDetection",   "SetCefWindowState 800 600 400 300 1 0 1 0"};
  ASSERT_TRUE(AwaitCalls(expected.size()));
  PumpFor(100);
  EXPECT_EQ(expected, window_->calls);
  // The flag belongs to the shared runner, so it is read under the runner's lock.
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  EXPECT_TRUE(runner_->m_bSmallClass);
}

TEST_F(WindowCommandsTest, NativeWindowFunctionsReachTheWindow) {
  Send({"KOVPRE.SetWindowSize:{\"width\":800,\"height\":600}", "KOVPRE.MinimizeWindow:",
        "KOVPRE.MaxRestoreWindow:", "KOVPRE.QuitApp:{}",
        "KOVPRE.QuitApp:{\"native_confirm\":true,\"force_close\":true}",
        "KOVPRE.EnableWindowResizable:{\"enable\":true}",
        "KOVPRE.SetWindowMinSize:{\"width\":400,\"height\":300}",
        "KOVPRE.SetWindowSize:{\"width\":0,\"height\":600}"});
  // SetWindowSize arrives as SetBounds at 0 0 with the last flag set, and an empty QuitApp object
  // means false for both values. The request with width 0 produces no call, which leaves seven for
  // eight requests.
  const std::vector<std::string> expected = {
      "SetBounds 0 0 800 600 1", "SetMinimize 1",           "MaxRestoreWindow",
      "QuitApp 0 0",             "QuitApp 1 1",             "EnableWindowResizable 1",
      "SetWindowMinSize 400 300"};
  ASSERT_TRUE(AwaitCalls(expected.size()));
  // The zero-width request is the last one, so the wait above can end before it has had its
  // effect; only this extra time would reveal a call from it.
  PumpFor(100);
  EXPECT_EQ(expected, window_->calls);
}

TEST_F(WindowCommandsTest, FirstBrowserShowsItsWindowInTheAskedMode) {
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    // Called with the runner's lock held, and the result awaited after it is released.
    runner_->showWindows(client::RootWindow::ShowMaximized);
  }
  ASSERT_TRUE(AwaitCalls(1));
  EXPECT_EQ(std::vector<std::string>{"Show 2"}, window_->calls);
}

TEST_F(WindowCommandsTest, EngineQuitConfirmsNothingAndForceClosesTheBrowser) {
  // No waiting for the answer: the browser may be gone before it comes.
  Eval(main_->browser, "window.ask('quit', 'call:QuitApp')");
  // Waits on the browser's own state, because the reply that Send relies on might never come.
  ASSERT_TRUE(PumpUntil([&] { return main_->closed; }));
  EXPECT_TRUE(main_->destroyed_host);
  ASSERT_TRUE(AwaitCalls(1));
  // The confirm box is switched off and nothing else reaches the window: neither its QuitApp nor
  // its Close is used.
  EXPECT_EQ(std::vector<std::string>{"EnableConfirmBox 0"}, window_->calls);
}

}  // namespace
}  // namespace bridge_test
