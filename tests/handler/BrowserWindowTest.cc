// The windowed browser view over real browsers: what the root window hears,
// the hand-over of the first browser to the engine host, popups.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppKit/NSView.h"
#include "BrowserWindowStdMac.h"
#include "HandlerTestEnvironment.h"
#include "gtest/gtest.h"
#include "my_runner.h"

namespace client {
namespace {

using handler_test::PageUrl;
using handler_test::PumpUntil;

// Life-cycle calls share one list, so a test can compare their whole order at once. Titles are
// kept apart because their timing relative to those events is not under test.
class RecordingRoot : public BrowserWindow::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    created = browser;
    events.push_back("created");
  }
  void OnBrowserWindowClosing() override { events.push_back("closing"); }
  void OnBrowserWindowDestroyed() override { events.push_back("destroyed"); }
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string& title) override { titles.push_back(title); }
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  // Latches on the first finished load: a later start of loading does not clear the flag, so a
  // wait on it cannot miss a short load.
  void OnSetLoadingState(bool loading, bool, bool) override {
    if (!loading) loaded = true;
  }
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}

  // Looks at the last event, so a call recorded after "destroyed" would make this false again. The
  // empty check comes first because back() needs an element.
  bool destroyed() const { return !events.empty() && events.back() == "destroyed"; }

  CefRefPtr<CefBrowser> created;
  std::vector<std::string> events;
  std::vector<std::string> titles;
  bool loaded = false;
};

// A view with its root-window stand-in and a parent view to draw into.
struct Window {
  // Members are built in declaration order, so root already exists when the view receives its
  // address. The parent view is owned here and released in the destructor.
  explicit Window(const std::string& url)
      : parent((new NSView())->initWithFrame(NSMakeRect(0, 0, 640, 480))),
        view(new BrowserWindowStdMac(&root, url)) {}
  // The view goes first, while its parent and the root whose pointer it was given still exist.
  ~Window() {
    view.reset();
    parent->release();
  }

  // True once the browser has been reported and its first load has ended. False means the wait ran
  // out.
  bool Create() {
    view->CreateBrowser(parent, CefRect(0, 0, 640, 480), CefBrowserSettings(), nullptr);
    return PumpUntil([this] { return root.created && root.loaded; });
  }
  // Needs a live browser and returns false without one, so a second Close() on the same window
  // fails. The unforced close lets the page's unload handling run. The wait ends when the root has
  // heard "destroyed".
  bool Close() {
    CefRefPtr<CefBrowser> browser = view->GetBrowser();
    if (!browser) return false;
    browser->GetHost()->CloseBrowser(false);
    return PumpUntil([this] { return root.destroyed(); });
  }

  RecordingRoot root;
  NSView* parent;
  std::unique_ptr<BrowserWindow> view;
};

// Takes the runner lock itself, and std::mutex is not recursive, so do not call it with the lock
// held. The lock ends with the call, which is why the tests just compare the pointer with null.
my_runner* EngineHost(bool create) {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  return my_runner::GetInstance(create);
}

// The lock covers reading m_pBrowser as well as finding the runner. A missing host and a host
// without a browser both give 0.
int MainBrowserId() {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(false);
  return runner && runner->m_pBrowser ? runner->m_pBrowser->GetIdentifier() : 0;
}

class BrowserWindowTest : public ::testing::Test {
 protected:
  // The framework's start made a host already; each test starts without one.
  void SetUp() override { TearDown(); }
  void TearDown() override {
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    my_runner::SetDestory();
  }
};

TEST_F(BrowserWindowTest, FirstBrowserBecomesTheMainOneAndClosingItEndsTheEngineHost) {
  // The host has to exist before the window is built, or the browser has nothing to become the
  // main one of.
  ASSERT_NE(nullptr, EngineHost(true));
  const std::string url = PageUrl("main.html", "<html><head><title>Main</title></head></html>");
  Window first(url);
  // Building the view creates no native window; that waits for CreateBrowser.
  EXPECT_EQ(nullptr, first.view->GetWindowHandle());
  ASSERT_TRUE(first.Create());
  const int first_id = first.view->GetBrowser()->GetIdentifier();
  EXPECT_EQ(first_id, first.root.created->GetIdentifier());
  EXPECT_EQ(first_id, MainBrowserId());
  EXPECT_NE(nullptr, first.view->GetWindowHandle());

  // A later browser leaves the main browser alone, and closing it leaves
  // the engine host alone.
  Window second(url);
  ASSERT_TRUE(second.Create());
  EXPECT_EQ(first_id, MainBrowserId());
  ASSERT_TRUE(second.Close());
  EXPECT_NE(nullptr, EngineHost(false));

  ASSERT_TRUE(first.Close());
  EXPECT_EQ(nullptr, EngineHost(false));
  // Compares the full list, so a repeated or misplaced event fails too. The second window reports
  // to its own root and adds nothing here.
  EXPECT_EQ((std::vector<std::string>{"created", "closing", "destroyed"}), first.root.events);
  EXPECT_EQ((std::vector<std::string>{"Main"}), first.root.titles);
  EXPECT_EQ(nullptr, first.view->GetBrowser());
}

// The page leaves its outcome in window.answer, as "ok:" plus the reply or "failed:" plus the
// error code, where a later script evaluation can poll it.
const char kQueryPage[] =
    "<html><body><script>"
    "window.answer = '';"
    "function ask(text) {"
    "  window.cefQuery({request: text,"
    "    onSuccess: function(r) { window.answer = 'ok:' + r; },"
    "    onFailure: function(c, m) { window.answer = 'failed:' + c; }});"
    "}"
    "</script></body></html>";

// Waits for the page's answer at most `timeout_ms`; "" when none came.
std::string AskAndWait(CefRefPtr<CefBrowser> browser, const std::string& request,
                       int timeout_ms = 30000) {
  // The request is pasted between single quotes, so it must hold no quote, backslash or line
  // break. The trailing 0 gives the script a plain value, since ask() returns none.
  handler_test::Eval(browser, "ask('" + request + "'); 0");
  std::string answer;
  PumpUntil(
      [&] {
        // Eval returns a string with its quotes, hence the comparison with two quote characters.
        // Nothing resets window.answer between calls, so ask a page that has not answered yet.
        answer = handler_test::Eval(browser, "window.answer");
        return answer != "\"\"";
      },
      timeout_ms);
  return answer;
}

TEST_F(BrowserWindowTest, EngineHandlerClaimsQueriesOfEveryWindowBuiltWhileTheHostExists) {
  ASSERT_NE(nullptr, EngineHost(true));
  const std::string url = PageUrl("query.html", kQueryPage);
  Window main_window(url);
  ASSERT_TRUE(main_window.Create());
  Window other(url);
  ASSERT_TRUE(other.Create());
  // Claimed by the engine host's handler, which answers only the main browser.
  EXPECT_EQ("\"\"", AskAndWait(other.view->GetBrowser(), "hello", 1000));
  // So is a prompt answer no prompt of the test runner asked for.
  EXPECT_EQ("\"\"", AskAndWait(other.view->GetBrowser(), "Prompt.XYZ:1", 1000));
  // The main window closes last, because its closing is what ends the engine host.
  ASSERT_TRUE(other.Close());
  ASSERT_TRUE(main_window.Close());

  // Built after the engine host went: only the test handlers are there.
  Window late(url);
  ASSERT_TRUE(late.Create());
  // Position 0 means the answer starts with "failed:", so this time some handler did answer,
  // within the default wait.
  EXPECT_EQ(0U, AskAndWait(late.view->GetBrowser(), "hello").find("\"failed:"));
  ASSERT_TRUE(late.Close());
}

TEST_F(BrowserWindowTest, WithoutAnEngineHostTheRootWindowStillHearsEverything) {
  ASSERT_EQ(nullptr, EngineHost(false));
  Window window(PageUrl("blank.html", "<html></html>"));
  ASSERT_TRUE(window.Create());
  // Creating a browser does not bring an engine host into being by itself.
  EXPECT_EQ(nullptr, EngineHost(false));
  EXPECT_FALSE(window.view->IsClosing());
  ASSERT_TRUE(window.Close());
  EXPECT_TRUE(window.view->IsClosing());
  EXPECT_EQ((std::vector<std::string>{"created", "closing", "destroyed"}), window.root.events);
}

TEST_F(BrowserWindowTest, ClosedWithoutABrowserStillReportsDestroyed) {
  Window window("");
  // The call goes in through the interface the client handler uses. No browser was ever made, so
  // neither "created" nor "closing" comes before the end.
  ClientHandler::Delegate* as_handler_delegate = window.view.get();
  as_handler_delegate->OnBrowserClosed(nullptr);
  EXPECT_EQ((std::vector<std::string>{"destroyed"}), window.root.events);
  window.view->SetLocalRecordState(true, true);  // no handler any more: nothing happens
}

TEST_F(BrowserWindowTest, PopupMovesIntoItsParentKeepingItsOrigin) {
  Window host("");
  NSView* temp = (new NSView())->initWithFrame(NSMakeRect(0, 0, 1, 1));
  CefWindowInfo info;
  // Preset to a nonzero value, so the zero sum below shows that GetPopupConfig overwrites the
  // rectangle.
  info.x = 9;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  host.view->GetPopupConfig(temp, info, client, settings);
  EXPECT_EQ(temp, info.parent_view);
  EXPECT_EQ(0, info.x + info.y + info.width + info.height);
  ASSERT_NE(nullptr, client.get());

  // The client filled in by GetPopupConfig ties this browser to the host view, which is why
  // host.root hears of it although host.Create() was not called.
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, PageUrl("popup.html", "<html></html>"),
                                            settings, nullptr, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return host.root.created && host.root.loaded; }));
  NSView* view = host.view->GetWindowHandle();
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(temp, view->superview());
  // Read before the move: ShowPopup is given 40, 50 as position, yet the view keeps this origin
  // and takes just the 300 by 200 size.
  const NSPoint origin = view->frame().origin;

  host.view->ShowPopup(host.parent, 40, 50, 300, 200);
  EXPECT_EQ(host.parent, view->superview());
  EXPECT_EQ(origin.x, view->frame().origin.x);
  EXPECT_EQ(origin.y, view->frame().origin.y);
  EXPECT_EQ(300, view->frame().size.width);
  EXPECT_EQ(200, view->frame().size.height);

  ASSERT_TRUE(host.Close());
  temp->release();
}

TEST_F(BrowserWindowTest, DefaultScaleFactorIsOne) {
  Window window("");
  // The setter has no effect on this view: 2.0 goes in and 1.0 comes back.
  window.view->SetDeviceScaleFactor(2.0f);
  EXPECT_EQ(1.0f, window.view->GetDeviceScaleFactor());
}

}  // namespace
}  // namespace client
