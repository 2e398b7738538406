// Whether a root window may close: the page's "Shutdown" handshake, the
// confirmation alert, the browser's close first, and the forced quit.
#include <mutex>
#include <string>
#include <vector>

#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "PlatformJournal.h"
#include "RootWindowDelegate.h"
#include "WindowTestEnvironment.h"
#include "my_runner.h"

namespace window_test {
namespace {

// Clicks the close button of real root windows and watches which path the close takes. It shows up
// as a script in the recorded frame (the page is asked), as an alert in the journal (the user is
// asked), or as neither, when the window just goes. The engine host's flags and frame steer that
// choice, so a case that needs them makes the host first, sets its state under the host's lock and
// only then clicks. Closing finishes while the loop is pumped, so the end of a window is waited
// for and not read straight after the click.
std::vector<Json::Value> Alerts() {
  std::vector<Json::Value> alerts;
  for (const Json::Value& entry : platform::PlatformJournal::Entries()) {
    if (entry["kind"].asString() == "alert") alerts.push_back(entry);
  }
  return alerts;
}

class CloseHandshakeTest : public WindowTest {
 protected:
  // Alert counts are exact in these tests, so entries left by an earlier test would spoil them.
  void SetUp() override { platform::PlatformJournal::Clear(); }

  // Call MakeEngineHost first: the instance is used without a null check. The three flags change
  // under one lock, so code that takes the same lock never sees a half-set state.
  void SetHostState(bool in_class, bool native_close, bool quitting) {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner* runner = client::my_runner::GetInstance(false);
    runner->m_bEnterClass = in_class;
    runner->m_bNativeCloseEnabled = native_close;
    runner->m_bQuitting = quitting;
  }

  // Gives the page's own address time to arrive, then replaces it.
  void SetAddress(client::RootWindowMac* root, const std::string& url) {
    // If the page's own address arrived after the replacement, it would overwrite the one under
    // test.
    ASSERT_TRUE(PumpUntil([&] { return root->current_url() == PageUrl(); }));
    root->OnSetAddress(url);
  }
};

TEST_F(CloseHandshakeTest, WithoutEngineHostTheWindowClosesAfterTheConfirmation) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  // No alert answer is queued, yet the window goes: an unqueued alert counts as confirmed.
  ClickClose(root.get());
  ASSERT_TRUE(PumpUntil([&] { return IsGone(root.get()); }));
  EXPECT_EQ(nullptr, root->window());
  EXPECT_EQ(1U, owner_.destroyed.count(root.get()));

  const std::vector<Json::Value> alerts = Alerts();
  ASSERT_EQ(1U, alerts.size());
  EXPECT_EQ("Are you sure to close \"Window Tests\"?", alerts[0]["informative"].asString());
  EXPECT_EQ("", alerts[0]["message"].asString());
  EXPECT_EQ(1, alerts[0]["style"].asInt());
  ASSERT_EQ(2U, alerts[0]["buttons"].size());
  EXPECT_EQ("close", alerts[0]["buttons"][0].asString());
  EXPECT_EQ("cancel", alerts[0]["buttons"][1].asString());
}

// The first four flags are input, asks_page is the expected outcome. The page is asked when there
// is a frame, the host is not quitting, and it is either in class or has native close disabled.
struct HostCase {
  const char* name;
  bool in_class;
  bool native_close;
  bool quitting;
  bool with_frame;
  bool asks_page;
};

class EngineHostDecisionTest : public CloseHandshakeTest,
                               public ::testing::WithParamInterface<HostCase> {};

TEST_P(EngineHostDecisionTest, AsksThePageOrGoesOnToTheAlert) {
  const HostCase& c = GetParam();
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  MakeEngineHost();
  SetHostState(c.in_class, c.native_close, c.quitting);
  // Without its frame the host has no page to send the event to, so the close must fall through to
  // the alert even in class.
  if (!c.with_frame) {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner::GetInstance(false)->m_pFrame = nullptr;
  }

  ClickClose(root.get());

  if (c.asks_page) {
    // Comparing the whole list also proves that the event was sent just once.
    ASSERT_EQ(std::vector<std::string>{ShutdownEvent()}, frame_->scripts);
    EXPECT_EQ("http://page.example/room", frame_->script_urls[0]);
    EXPECT_TRUE(Alerts().empty());
    // A close that went on despite the handshake would finish only in the loop, so it is pumped
    // before the window is expected to be still there.
    PumpPending();
    EXPECT_NE(nullptr, root->window());
    EXPECT_FALSE(IsGone(root.get()));
  } else {
    EXPECT_TRUE(frame_->scripts.empty());
    EXPECT_TRUE(PumpUntil([&] { return IsGone(root.get()); }));
    EXPECT_EQ(1U, Alerts().size());
  }
}

// InClass has native close enabled and still asks, so being in class is enough.
// NativeCloseDisabled is out of class and asks too. Quitting has the same class and close flags
// that would ask, but its third flag overrides them.
INSTANTIATE_TEST_SUITE_P(
    HostStates, EngineHostDecisionTest,
    ::testing::Values(HostCase{"InClass", true, true, false, true, true},
                      HostCase{"NativeCloseDisabled", false, false, false, true, true},
                      HostCase{"NativeCloseAfterClass", false, true, false, true, false},
                      HostCase{"Quitting", true, false, true, true, false},
                      HostCase{"NoQueryYet", true, false, false, false, false}),
    [](const ::testing::TestParamInfo<HostCase>& info) { return info.param.name; });

// The handshake flag is the expected outcome for the address, not a setting.
struct AddressCase {
  const char* name;
  const char* url;
  bool handshake;
};

class AddressTest : public CloseHandshakeTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, BuiltInPagesCloseWithoutHandshakeEvenInClass) {
  const AddressCase& c = GetParam();
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  SetAddress(root.get(), c.url);
  MakeEngineHost();
  // In class with native close disabled the page would be asked, so a missing handshake can only
  // come from the address.
  SetHostState(true, false, false);

  ClickClose(root.get());

  if (c.handshake) {
    EXPECT_EQ(std::vector<std::string>{ShutdownEvent()}, frame_->scripts);
    EXPECT_NE(nullptr, root->window());
  } else {
    EXPECT_TRUE(frame_->scripts.empty());
    EXPECT_TRUE(PumpUntil([&] { return IsGone(root.get()); }));
    // These pages skip the alert as well as the handshake, unlike the host states that go on to
    // the alert.
    EXPECT_TRUE(Alerts().empty());
  }
}

// The last two rows are near misses. Dropping the final slash, or ending the t value in "p" and
// not "o", makes the page ordinary again and brings the handshake back.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(
        AddressCase{"WebrtcInternals", "chrome://webrtc-internals/", false},
        AddressCase{"DevTools", "chrome-devtools://devtools/devtools_app.html", false},
        AddressCase{"RoomEntry",
                    "http://room.example/web/room_elevator/access?t=abcdefghijklmno&log=info",
                    false},
        AddressCase{"WebrtcWithoutSlash", "chrome://webrtc-internals", true},
        AddressCase{"RoomEntryOtherKey",
                    "http://room.example/web/room_elevator/access?t=abcdefghijklmnp&log=info",
                    true}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST_F(CloseHandshakeTest, CancelKeepsTheWindowAndAsksAgainNextTime) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  auto* delegate = static_cast<RootWindowDelegate*>(root->window()->delegate());
  // Answers are queued before the click because the alert takes its answer while the close is
  // handled. Buttons count from 1000 in the order they were added: close is 1000, cancel 1001.
  platform::QueueAlertAnswers({1001});
  ClickClose(root.get());
  PumpPending();
  EXPECT_NE(nullptr, root->window());
  // The delegate must still want a confirmation, or the next click would close without asking.
  EXPECT_TRUE(delegate->need_confirm());

  platform::QueueAlertAnswers({1000});
  ClickClose(root.get());
  ASSERT_TRUE(PumpUntil([&] { return IsGone(root.get()); }));
  // The framework's second close request after the page unloaded asks nothing.
  const std::vector<Json::Value> alerts = Alerts();
  // One alert for each click; a third would mean that the unload led to another question.
  ASSERT_EQ(2U, alerts.size());
  EXPECT_EQ(1001, alerts[0]["answer"].asInt());
  EXPECT_EQ(1000, alerts[1]["answer"].asInt());
}

TEST_F(CloseHandshakeTest, PageAnswersShutdownWithQuit) {
  struct QuitCase {
    bool native_confirm;
    bool force_close;
    size_t alerts;
  };
  // The alert appears only for a confirmed quit without force. The last row asks for both, and
  // force wins: no alert.
  for (const QuitCase& c : {QuitCase{true, false, 1}, QuitCase{false, false, 0},
                            QuitCase{false, true, 0}, QuitCase{true, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "confirm " << c.native_confirm << " force "
                                    << c.force_close);
    platform::PlatformJournal::Clear();
    // The frame is shared by all rounds of the loop, so scripts of the previous round would break
    // the exact counts below.
    frame_->scripts.clear();
    scoped_refptr<client::RootWindowMac> root = Open();
    ASSERT_TRUE(root);
    MakeEngineHost();
    SetHostState(true, false, false);
    ClickClose(root.get());
    ASSERT_EQ(1U, frame_->scripts.size());

    // Without force the page leaves class and enables native close first.
    if (!c.force_close) SetHostState(false, true, false);
    // In the forced rows the host is still in class with native close disabled, a state that would
    // send an ordinary close back to the page.
    root->QuitApp(c.native_confirm, c.force_close);
    ASSERT_TRUE(PumpUntil([&] { return IsGone(root.get()); }));
    // Still the one script from the click: the quit does not ask the page a second time.
    EXPECT_EQ(1U, frame_->scripts.size());
    EXPECT_EQ(c.alerts, Alerts().size());
    // The next round needs a new host, and the fixture's teardown does not run between rounds.
    DestroyEngineHost();
  }
}

TEST_F(CloseHandshakeTest, BrowserGoneFirstClosesTheWindowWithoutAsking) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  MakeEngineHost();
  SetHostState(true, false, false);
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    // Registering the window's browser makes it the host's main browser, so that its end is also
    // the host's end.
    client::my_runner::GetInstance(false)->setBrowser(root->GetBrowser());
  }
  // The main browser's end destroys the engine host; the window then closes
  // with nobody left to ask.
  root->GetBrowser()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(PumpUntil([&] { return IsGone(root.get()); }));
  EXPECT_EQ(nullptr, root->window());
  EXPECT_EQ(nullptr, root->GetBrowser());
  EXPECT_TRUE(Alerts().empty());
  EXPECT_TRUE(frame_->scripts.empty());
}

}  // namespace
}  // namespace window_test
