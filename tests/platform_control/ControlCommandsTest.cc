// The built-in commands through a real socket: windows and what a user
// does to them, menus, alerts, URL events and the journal.
#include <algorithm>
#include <iterator>
#include <vector>

#include "ControlTestSupport.h"
#include "FoundationTesting.h"
#include "PlatformJournal.h"
#include "WindowBrowserProvider.h"

namespace {

using platform_test::ControlClient;
using platform_test::ControlTest;
using platform_test::RecordingDelegate;

// Drives the built-in commands from a client thread while the test's own thread runs the main
// loop, then compares the JSON answers with the windows, menu items and alerts they acted on. The
// tests build their objects first, gather answers inside RunClient and assert after it returns; by
// then the client thread is joined, so the answer vectors need no lock. MenuTarget and MakeItem
// provide the receiver and the items for the menu and URL commands. WindowRequest pastes its
// arguments into the JSON unescaped, so a non-empty extra has to begin with its own comma.
std::string WindowRequest(NSWindow* window, const std::string& action,
                          const std::string& extra = "") {
  return "{\"cmd\":\"window\",\"id\":" + std::to_string(window->windowNumber()) + ",\"action\":\"" +
         action + "\"" + extra + "}";
}

// One window is shown and made key, the other is never ordered front, which proves that hidden
// windows are listed too. The checks rely on the list following the order of creation.
TEST_F(ControlTest, WindowsAreListedWithTheirStateAndBrowser) {
  NSWindow* main = MakeWindow(NSMakeRect(100, 100, 800, 578), 0x100F);
  main->setTitle(NSString::stringWithUTF8String("Vantir 1.0"));
  main->makeKeyAndOrderFront(nil);
  NSWindow* hidden = MakeWindow(NSMakeRect(0, 0, 1, 1), NSWindowStyleMaskBorderless);
  NSView* browser_view = (new NSView)->initWithFrame(NSMakeRect(0, 0, 800, 578));
  main->contentView()->addSubview(browser_view);
  // The superview retains the view, so giving up the reference from new at once is fine, and the
  // raw pointer captured below stays valid as long as the view remains in the window.
  browser_view->release();
  // The provider recognises the view by its address alone and never has to cast the untyped
  // pointers back.
  platform::SetWindowBrowserProvider([browser_view](const std::vector<const void*>& views) {
    for (const void* view : views) {
      if (view != browser_view) continue;
      Json::Value entry(Json::objectValue);
      entry["browser"] = 1;
      entry["url"] = "http://room.test/";
      return entry;
    }
    // Null means that none of these views belongs to a browser; the window's entry then shows
    // neither browser nor url, as checked for the hidden window.
    return Json::Value();
  });

  Json::Value answer;
  RunClient([&](ControlClient& client) { answer = client.Ask("{\"cmd\":\"windows\"}"); });
  // Removed before the first ASSERT, which may leave the test early: the provider must not outlast
  // the view it points to.
  platform::SetWindowBrowserProvider(nullptr);

  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  const Json::Value& windows = answer["windows"];
  ASSERT_EQ(2U, windows.size());
  const Json::Value& first = windows[0];
  EXPECT_EQ(main->windowNumber(), first["id"].asInt64());
  EXPECT_EQ("Vantir 1.0", first["title"].asString());
  ASSERT_EQ(4U, first["frame"].size());
  EXPECT_EQ(100, first["frame"][0].asInt());
  EXPECT_EQ(100, first["frame"][1].asInt());
  EXPECT_EQ(800, first["frame"][2].asInt());
  // The window was made with a height of 578 and its frame is reported as 578 + 22 = 600, while
  // origin and width come back as given.
  EXPECT_EQ(600, first["frame"][3].asInt());
  EXPECT_TRUE(first["visible"].asBool());
  EXPECT_TRUE(first["key"].asBool());
  EXPECT_FALSE(first["miniaturized"].asBool());
  EXPECT_FALSE(first["zoomed"].asBool());
  EXPECT_FALSE(first["fullscreen"].asBool());
  EXPECT_EQ(0x100F, first["style_mask"].asInt());
  EXPECT_EQ(1, first["browser"].asInt());
  EXPECT_EQ("http://room.test/", first["url"].asString());
  const Json::Value& second = windows[1];
  EXPECT_EQ(hidden->windowNumber(), second["id"].asInt64());
  EXPECT_FALSE(second["visible"].asBool());
  // isNull holds for a member that is absent as well as for a JSON null, so either form passes.
  EXPECT_TRUE(second["browser"].isNull());
  EXPECT_TRUE(second["url"].isNull());
}

// The nine requests form a script: each waits for the previous answer and starts from the state it
// left. Deminiaturize needs the miniaturize before it, and the second fullscreen undoes the first.
TEST_F(ControlTest, WindowActionsPlayTheUserAndAnswerTheNewState) {
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 578), 0x100F);
  NSWindow* other = MakeWindow(NSMakeRect(0, 0, 300, 200), 0x0F);
  RecordingDelegate delegate;
  delegate.should_close = NO;
  window->setDelegate(&delegate);
  other->makeKeyAndOrderFront(nil);
  // Ordered after the other window so that this one ends up key; the later "key" request for the
  // other then has something to change.
  window->makeKeyAndOrderFront(nil);
  window->setMinSize(NSMakeSize(600, 400));
  // Called only to drop the events of the setup, which must not enter the counts at the end.
  delegate.Take();

  std::vector<Json::Value> answers;
  RunClient([&](ControlClient& client) {
    // The whole list is built before the first request goes out, so both window numbers are read
    // while both windows are still open.
    for (const std::string& request :
         {WindowRequest(window, "resize", ",\"width\":300,\"height\":5000"),
          WindowRequest(window, "miniaturize"), WindowRequest(window, "deminiaturize"),
          WindowRequest(other, "key"), WindowRequest(window, "zoom"),
          WindowRequest(window, "fullscreen"), WindowRequest(window, "fullscreen"),
          WindowRequest(window, "close"), WindowRequest(other, "close")})
      answers.push_back(client.Ask(request));
  });
  ASSERT_EQ(9U, answers.size());
  // Even the close that the delegate turns down answers ok: the click was played, and the refusal
  // shows only in the window's state.
  for (const Json::Value& answer : answers) EXPECT_TRUE(answer["ok"].asBool()) << answer;

  const Json::Value& resized = answers[0]["window"];
  // A width of 300 was asked for, but the minimum of 600 set above wins.
  EXPECT_EQ(600, resized["frame"][2].asInt());
  EXPECT_EQ(5000, resized["frame"][3].asInt());  // no maximum: the drag's height
  EXPECT_TRUE(answers[1]["window"]["miniaturized"].asBool());
  EXPECT_FALSE(answers[2]["window"]["miniaturized"].asBool());
  EXPECT_TRUE(answers[3]["window"]["key"].asBool());
  EXPECT_TRUE(answers[4]["window"]["zoomed"].asBool());
  EXPECT_TRUE(answers[5]["window"]["fullscreen"].asBool());
  // Full screen adds one bit and leaves the rest of the mask alone: 0x100F | 0x4000 = 0x500F.
  EXPECT_EQ(0x100F | 0x4000, answers[5]["window"]["style_mask"].asInt());
  EXPECT_FALSE(answers[6]["window"]["fullscreen"].asBool());
  EXPECT_TRUE(answers[7]["window"]["visible"].asBool());  // the delegate said NO
  EXPECT_TRUE(answers[8]["closed"].asBool());

  const std::vector<std::string> events = delegate.Take();
  // Exact counts catch a callback sent twice as well as one left out. Zero for willClose shows
  // that the refusal came before any closing began.
  auto count = [&](const char* name) { return std::count(events.begin(), events.end(), name); };
  EXPECT_EQ(1, count("willResize"));
  EXPECT_EQ(1, count("didMiniaturize"));
  EXPECT_EQ(1, count("didDeminiaturize"));
  EXPECT_EQ(1, count("didEnterFullScreen"));
  EXPECT_EQ(1, count("didExitFullScreen"));
  EXPECT_EQ(1, count("shouldClose"));
  EXPECT_EQ(0, count("willClose"));
  // The delegate is a local of this test, so the window must let go of it before the body ends.
  window->setDelegate(nullptr);
}

// None of these requests may change a window, which is why nine cases can share two of them. The
// error texts are compared in full, so rewording a message in the server breaks this test.
TEST_F(ControlTest, WindowActionsTheUserCannotDoAreRefused) {
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 578), 0x100F);
  window->makeKeyAndOrderFront(nil);
  // The button exists but is hidden, a different case from the titled window below, which has no
  // close button at all.
  window->standardWindowButton(NSWindowZoomButton)->setHidden(YES);
  NSWindow* fixed = MakeWindow(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskTitled);
  fixed->orderFront(nil);
  const struct {
    std::string request;
    const char* error;
  } cases[] = {
      {WindowRequest(window, "zoom"), "the zoom button is hidden"},
      {WindowRequest(window, "deminiaturize"), "the window is not miniaturized"},
      {WindowRequest(window, "resize", ",\"width\":\"wide\",\"height\":1"),
       "resize needs a numeric \"width\" and \"height\""},
      {WindowRequest(window, "resize", ",\"width\":0,\"height\":100"), "a size must be positive"},
      {WindowRequest(window, "explode"), "unknown window action \"explode\""},
      {WindowRequest(fixed, "close"), "the window has no close button"},
      {WindowRequest(fixed, "resize", ",\"width\":400,\"height\":300"),
       "the window is not resizable"},
      {"{\"cmd\":\"window\",\"id\":999999,\"action\":\"key\"}", "no window with id 999999"},
      {"{\"cmd\":\"window\",\"id\":\"1\",\"action\":\"key\"}", "window needs an integer \"id\""},
  };
  std::vector<Json::Value> answers;
  RunClient([&](ControlClient& client) {
    for (const auto& c : cases) answers.push_back(client.Ask(c.request));
  });
  // Answers are matched to cases by position below, so the counts have to agree first.
  ASSERT_EQ(std::size(cases), answers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_FALSE(answers[i]["ok"].asBool()) << cases[i].request;
    EXPECT_EQ(cases[i].error, answers[i]["error"].asString()) << cases[i].request;
  }
  // An error answer alone would not prove that the zoom was left undone.
  EXPECT_FALSE(window->isZoomed());
}

// Records what the menu and url_event commands set off, for the test to compare afterwards. The
// senders are kept as plain pointers, used only to tell which item called.
class MenuTarget : public NSObject {
 public:
  void menuProbe(id sender) { senders.push_back(sender); }
  void handleURLEvent_withReplyEvent(NSAppleEventDescriptor* event, NSAppleEventDescriptor*) {
    urls.push_back(event->paramDescriptorForKeyword(keyDirectObject)->stringValue()->stdString());
  }
  std::vector<id> senders;
  std::vector<std::string> urls;
};

// The action name is what the menu command looks up, while the callback is menuProbe for every
// item with an action; "menuOff:" therefore needs no method of its own. A null action leaves name,
// callback and target unset, as for an item that only opens a submenu. The item is returned
// autoreleased, so it must go into a menu or be retained to last.
NSMenuItem* MakeItem(const char* title, const char* action, NSInteger tag, id target) {
  NSMenuItem* item = static_cast<NSMenuItem*>((new NSMenuItem)->autorelease());
  item->setTitle(NSString::stringWithUTF8String(title));
  item->setTag(tag);
  if (action != nullptr) {
    item->setActionName(NSString::stringWithUTF8String(action));
    item->setAction(&MenuTarget::menuProbe);
    item->setTarget(target);
  }
  return item;
}

// All eleven requests share one connection and their order matters, as the tenth clears the
// journal that the eleventh finds empty. Some effects are checked only after RunClient: the URL
// event may still be on its way, and the queued alert answers are used up by real alerts.
TEST_F(ControlTest, MenuAlertURLAndJournalCommands) {
  MenuTarget target;
  NSMenu* main_menu = static_cast<NSMenu*>((new NSMenu)->autorelease());
  NSMenu* tests = static_cast<NSMenu*>((new NSMenu)->autorelease());
  NSMenuItem* holder = MakeItem("Tests", nullptr, 8, nullptr);
  holder->setSubmenu(tests);
  main_menu->addItem(holder);
  tests->addItem(MakeItem("Probe", "menuProbe:", 32700, &target));
  NSMenuItem* off = MakeItem("Off", "menuOff:", 9, &target);
  off->setEnabled(NO);
  tests->addItem(off);
  NSApplication::sharedApplication()->setMainMenu(main_menu);
  NSAppleEventManager::sharedAppleEventManager()
      ->setEventHandler_andSelector_forEventClass_andEventID(
          &target, &MenuTarget::handleURLEvent_withReplyEvent, kInternetEventClass, kAEGetURL);
  // Journal and alert queue belong to the process, so leftovers of an earlier test would upset the
  // counts below.
  platform::PlatformJournal::Clear();
  platform::ClearAlertAnswers();
  // Set after the clear, this badge is the single journal entry that the tenth answer must
  // contain.
  NSApp->dockTile()->setBadgeLabel(NSString::stringWithUTF8String("3"));

  std::vector<Json::Value> answers;
  RunClient([&](ControlClient& client) {
    for (const char* request : {
             "{\"cmd\":\"menu\",\"action\":\"menuProbe:\"}",
             "{\"cmd\":\"menu\",\"tag\":32700}",
             "{\"cmd\":\"menu\",\"tag\":8}",
             "{\"cmd\":\"menu\",\"action\":\"menuOff:\"}",
             "{\"cmd\":\"menu\"}",
             "{\"cmd\":\"alert_answers\",\"answers\":[1001,1000]}",
             "{\"cmd\":\"alert_answers\",\"answers\":[\"yes\"]}",
             "{\"cmd\":\"url_event\",\"url\":\"vantir://room?token=abc\"}",
             "{\"cmd\":\"url_event\"}",
             "{\"cmd\":\"journal\",\"clear\":true}",
             "{\"cmd\":\"journal\"}",
         })
      answers.push_back(client.Ask(request));
  });
  ASSERT_EQ(11U, answers.size());
  EXPECT_TRUE(answers[0]["ok"].asBool()) << answers[0];
  EXPECT_EQ("Probe", answers[0]["title"].asString());
  EXPECT_TRUE(answers[1]["ok"].asBool()) << answers[1];
  // The item with tag 8 does exist, but it has a submenu and no action, so the search passes over
  // it.
  EXPECT_EQ("no menu item with an action and the tag 8", answers[2]["error"].asString());
  EXPECT_EQ("the menu item \"Off\" is disabled", answers[3]["error"].asString());
  EXPECT_FALSE(answers[4]["ok"].asBool());
  EXPECT_EQ(2, answers[5]["queued"].asInt());
  EXPECT_FALSE(answers[6]["ok"].asBool());
  EXPECT_TRUE(answers[7]["ok"].asBool());
  EXPECT_FALSE(answers[8]["ok"].asBool());
  // The request with "clear" still returns what it removes: one entry here, none in the answer
  // after it.
  ASSERT_EQ(1U, answers[9]["entries"].size());
  EXPECT_EQ("badge", answers[9]["entries"][0]["kind"].asString());
  EXPECT_EQ(0U, answers[10]["entries"].size());

  // One call came by action and one by tag. The disabled item shares the same callback, so a third
  // sender would mean that it had been triggered.
  ASSERT_EQ(2U, target.senders.size());
  EXPECT_EQ(static_cast<id>(tests->itemAtIndex(0)), target.senders[0]);
  // The url_event answer does not promise that the handler has run, so the loop goes on until the
  // URL arrives.
  ASSERT_TRUE(platform_test::RunLoopUntil([&] { return !target.urls.empty(); }));
  EXPECT_EQ("vantir://room?token=abc", target.urls[0]);
  // Queued answers are used first in, first out: 1001, then 1000. The rejected list with "yes"
  // came between queuing and use and must have left the queue alone.
  EXPECT_EQ(1001, static_cast<NSAlert*>((new NSAlert)->autorelease())->runModal());
  EXPECT_EQ(1000, static_cast<NSAlert*>((new NSAlert)->autorelease())->runModal());

  // The shared manager would otherwise keep pointing to target, which is a local of this test.
  NSAppleEventManager::sharedAppleEventManager()->removeEventHandlerForEventClass_andEventID(
      kInternetEventClass, kAEGetURL);
}

}  // namespace
