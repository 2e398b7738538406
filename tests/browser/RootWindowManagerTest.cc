/*
 * Drives the real window manager with fake windows and browsers, so that registration, the active
 * browser, extensions and closing can be checked without opening anything. Tests add windows
 * through TestManager and then play the window's part themselves, making the delegate calls a real
 * window would make. Work that the manager moves to the main thread, and its request to quit,
 * arrive only when a test pumps. Tests with windows still open at the end close them all, so the
 * manager is empty when it goes out of scope.
 */
#include <thread>

#include "BrowserTestEnvironment.h"
#include "FakeRootWindow.h"
#include "RootWindowConfig.h"
#include "RootWindowManager.h"
#include "ClientRequestContextHandler.h"
#include "MainContext.h"
#include "ManagerContext.h"
#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace browser_test {
namespace {

// Lets the tests register windows they made themselves.
class TestManager : public client::RootWindowManager {
 public:
  explicit TestManager(bool quit_when_last_closed)
      : client::RootWindowManager(quit_when_last_closed) {}

  // Sets the delegate by hand because Init isn't called, and does so before registering, so that
  // the manager can close the window at any time from then on. The returned reference keeps the
  // window readable after the manager has dropped it.
  scoped_refptr<FakeRootWindow> Add(bool with_extension = false) {
    scoped_refptr<FakeRootWindow> window(new FakeRootWindow(with_extension));
    window->SetDelegate(this);
    OnRootWindowCreated(window);
    return window;
  }
  // Lets a test make the calls that a window makes to its owner, through the same interface.
  client::RootWindow::Delegate* delegate() { return this; }
};

class RootWindowManagerTest : public BrowserTest {};

// An extension with just an id and a manifest naming its popup page, which may be empty.
class FakeExtension : public CefExtension {
 public:
  FakeExtension(const std::string& id, const std::string& popup) : id_(id) {
    const std::string manifest =
        "{\"browser_action\":{\"default_popup\":\"" + popup + "\"}}";
    // The popup name is pasted into the JSON as it is, so it must not contain quotes or
    // backslashes: CefParseJSON returns null for malformed text, and the chained call would then
    // fail.
    manifest_ = CefParseJSON(manifest, JSON_PARSER_RFC)->GetDictionary();
  }
  CefString GetIdentifier() override { return id_; }
  CefString GetPath() override { return "/extensions/" + id_; }
  CefRefPtr<CefDictionaryValue> GetManifest() override { return manifest_; }

 private:
  const std::string id_;
  CefRefPtr<CefDictionaryValue> manifest_;
  IMPLEMENT_REFCOUNTING(FakeExtension);
};

TEST_F(RootWindowManagerTest, ExtensionsAreKeptOncePerIdAndToldToNormalWindowsOnly) {
  TestManager manager(false);
  scoped_refptr<FakeRootWindow> normal = manager.Add();
  scoped_refptr<FakeRootWindow> extension_window = manager.Add(true);
  // Registration tells a normal window of the (empty) set.
  EXPECT_EQ(std::vector<size_t>{0}, normal->extension_changes());

  manager.AddExtension(new FakeExtension("abc", "popup.html"));
  manager.AddExtension(new FakeExtension("abc", "other.html"));  // the same id again
  manager.AddExtension(new FakeExtension("def", ""));            // no page to show
  // Three extensions were added but only one notice followed, so the repeated id and the one
  // without a page are neither kept nor announced.
  EXPECT_EQ((std::vector<size_t>{0, 1}), normal->extension_changes());
  EXPECT_TRUE(extension_window->extension_changes().empty());

  // A later window hears of the set at once.
  scoped_refptr<FakeRootWindow> later = manager.Add();
  EXPECT_EQ(std::vector<size_t>{1}, later->extension_changes());
  manager.CloseAllWindows(true);
}

TEST_F(RootWindowManagerTest, ExtensionsGetNoActiveBrowserBeforeAnyWindow) {
  test_support::ManagerContext context(false);
  CefRefPtr<client::ClientRequestContextHandler> handler =
      new client::ClientRequestContextHandler();
  // Neither a source extension nor a calling browser is needed to say so.
  EXPECT_EQ(nullptr, handler->GetActiveBrowser(nullptr, nullptr, false));
  EXPECT_EQ(nullptr,
            handler->GetActiveBrowser(new FakeExtension("abc", "popup.html"), nullptr, false));
}

// The return value says whether the policy was changed, so the player type with a policy that
// already allows it gives false. The type is compared exactly, letter case included.
TEST_F(RootWindowManagerTest, PlayerPluginPolicyIsForcedToAllowOthersAreLeft) {
  CefRefPtr<client::ClientRequestContextHandler> handler =
      new client::ClientRequestContextHandler();
  struct Case {
    const char* mime_type;
    cef_plugin_policy_t policy;
    bool changed;
  } cases[] = {
      {"application/x-dwlplayerplugin", PLUGIN_POLICY_BLOCK, true},
      {"application/x-dwlplayerplugin", PLUGIN_POLICY_DETECT_IMPORTANT, true},
      {"application/x-dwlplayerplugin", PLUGIN_POLICY_DISABLE, true},
      {"application/x-dwlplayerplugin", PLUGIN_POLICY_ALLOW, false},
      {"application/x-ppapi-release", PLUGIN_POLICY_ALLOW, false},
      {"Application/X-DwlPlayerPlugin", PLUGIN_POLICY_BLOCK, false},
      {"application/x-ppapi-release", PLUGIN_POLICY_DISABLE, false},
      {"", PLUGIN_POLICY_BLOCK, false},
  };
  for (const Case& c : cases) {
    // A copy, because the handler writes its decision through the pointer and the case's own value
    // is needed afterwards for comparison.
    cef_plugin_policy_t policy = c.policy;
    EXPECT_EQ(c.changed,
              handler->OnBeforePluginLoad(c.mime_type, "", true, "", nullptr, &policy))
        << c.mime_type;
    EXPECT_EQ(c.changed ? PLUGIN_POLICY_ALLOW : c.policy, policy) << c.mime_type;
  }
  // Without the switch the context keeps its own cookie store.
  EXPECT_EQ(nullptr, handler->GetCookieManager());
}

TEST_F(RootWindowManagerTest, FirstWindowIsActiveAndItsBrowserFollowsWhenCreated) {
  TestManager manager(false);
  scoped_refptr<FakeRootWindow> first = manager.Add();
  // The window is already the active one, but it has no browser yet, so there is none to report.
  EXPECT_EQ(nullptr, manager.GetActiveBrowser());

  CefRefPtr<CefBrowser> first_browser = new FakeBrowser(1);
  // Still being created: no window answers for its id.
  EXPECT_EQ(nullptr, manager.GetWindowForBrowser(1));
  // The fake doesn't announce its browser itself. A test therefore stores the browser first and
  // then makes the callback, so that the window can already answer for it when the manager is
  // told.
  first->SetBrowser(first_browser);
  manager.delegate()->OnBrowserCreated(first.get(), first_browser);
  EXPECT_EQ(first_browser, manager.GetActiveBrowser());
  EXPECT_EQ(first, manager.GetWindowForBrowser(1));
  EXPECT_EQ(nullptr, manager.GetWindowForBrowser(99));

  // A second window's browser changes nothing until that window becomes key.
  scoped_refptr<FakeRootWindow> second = manager.Add();
  CefRefPtr<CefBrowser> second_browser = new FakeBrowser(2);
  second->SetBrowser(second_browser);
  manager.delegate()->OnBrowserCreated(second.get(), second_browser);
  EXPECT_EQ(first_browser, manager.GetActiveBrowser());
  EXPECT_EQ(second, manager.GetWindowForBrowser(2));

  manager.delegate()->OnRootWindowActivated(second.get());
  EXPECT_EQ(second_browser, manager.GetActiveBrowser());

  // Losing the active window leaves no active browser, not the other one.
  second->Close(false);
  EXPECT_EQ(nullptr, manager.GetActiveBrowser());
  EXPECT_EQ(nullptr, manager.GetWindowForBrowser(2));

  manager.CloseAllWindows(false);
  // Closed once, by the manager; the second window had closed itself before and was no longer
  // registered.
  EXPECT_EQ(1, first->close_count());
}

TEST_F(RootWindowManagerTest, ExtensionWindowNeverBecomesActive) {
  TestManager manager(false);
  scoped_refptr<FakeRootWindow> extension = manager.Add(true);
  CefRefPtr<CefBrowser> browser = new FakeBrowser(5);
  extension->SetBrowser(browser);
  // Both events that make a normal window's browser the active one are tried here, and neither has
  // an effect for an extension window.
  manager.delegate()->OnRootWindowActivated(extension.get());
  manager.delegate()->OnBrowserCreated(extension.get(), browser);
  EXPECT_EQ(nullptr, manager.GetActiveBrowser());

  // The first normal window is active even though it is not the first window.
  scoped_refptr<FakeRootWindow> normal = manager.Add();
  CefRefPtr<CefBrowser> normal_browser = new FakeBrowser(6);
  normal->SetBrowser(normal_browser);
  manager.delegate()->OnRootWindowActivated(normal.get());
  EXPECT_EQ(normal_browser, manager.GetActiveBrowser());
  manager.CloseAllWindows(true);
}

TEST_F(RootWindowManagerTest, QuitsOnceWhenTheLastWindowIsGone) {
  TestManager manager(true);
  scoped_refptr<FakeRootWindow> first = manager.Add();
  scoped_refptr<FakeRootWindow> second = manager.Add();

  first->Close(false);
  // One window is still open, so no quit is due; pumping gives a premature one the chance to
  // arrive and be counted.
  PumpPending();
  EXPECT_EQ(0, loop_.quit_count());

  second->Close(false);
  ASSERT_TRUE(PumpUntil([this] { return loop_.quit_count() > 0; }));
  // The wait above ends with the first quit. Pumping on would bring in a second one if it had been
  // posted.
  PumpPending();
  EXPECT_EQ(1, loop_.quit_count());
}

TEST_F(RootWindowManagerTest, CloseAllFromAnotherThreadClosesEveryWindowOnTheMainThread) {
  TestManager manager(true);
  scoped_refptr<FakeRootWindow> first = manager.Add();
  scoped_refptr<FakeRootWindow> second = manager.Add();

  // The join makes the zero below meaningful: the call has returned by then, so the closing was
  // handed over and isn't just late.
  std::thread([&manager] { manager.CloseAllWindows(true); }).join();
  // Nothing closes off the main thread.
  EXPECT_EQ(0, first->close_count());

  // The quit comes after the last window has gone, so once it is seen both close counts are final.
  ASSERT_TRUE(PumpUntil([this] { return loop_.quit_count() > 0; }));
  EXPECT_EQ(1, first->close_count());
  EXPECT_EQ(1, second->close_count());
  PumpPending();
  EXPECT_EQ(1, loop_.quit_count());

  // With no windows left, closing all does nothing.
  manager.CloseAllWindows(true);
  PumpPending();
  EXPECT_EQ(1, first->close_count());
}

TEST_F(RootWindowManagerTest, WindowRegisteredFromAnotherThreadArrivesOnTheMainThread) {
  TestManager manager(false);
  scoped_refptr<FakeRootWindow> window;
  // Joining before `window` is read makes the other thread's assignment visible here.
  std::thread([&] { window = manager.Add(); }).join();
  CefRefPtr<CefBrowser> browser = new FakeBrowser(3);
  // Set before any pumping, so the window already has its browser when its queued registration is
  // carried out.
  window->SetBrowser(browser);
  ASSERT_TRUE(PumpUntil([&] { return manager.GetWindowForBrowser(3) != nullptr; }));
  // This test makes no OnBrowserCreated call: registering a window that already has its browser is
  // enough to make that browser active.
  EXPECT_EQ(browser, manager.GetActiveBrowser());
  manager.CloseAllWindows(false);
}

// A plain TEST, since a config can be made without starting the framework. The empty rectangles
// stand for bounds that nobody has asked for.
TEST(RootWindowConfigTest, DefaultsToAWindowWithControlsAndNoRequestedBounds) {
  const client::RootWindowConfig config;
  EXPECT_TRUE(config.with_controls);
  EXPECT_FALSE(config.with_osr);
  EXPECT_FALSE(config.with_extension);
  EXPECT_FALSE(config.initially_hidden);
  EXPECT_EQ(CefRect(), config.bounds);
  EXPECT_EQ(CefRect(), config.source_bounds);
  EXPECT_TRUE(config.close_callback.is_null());
  // Without a main context there is no main address to start at.
  EXPECT_EQ("", config.url);
}

}  // namespace
}  // namespace browser_test
