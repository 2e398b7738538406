// The view's touch and scroll gestures with a recording browser: what the
// browser receives for touches, Caps Lock's touch switch, and the scroll
// gesture's monitor.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSEvent.h"
#include "AppKit/NSTouch.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "BrowserOpenGLView.h"
#include "BrowserWindowOsrMac.h"
#include "Foundation/NSAutoreleasePool.h"
#include "MainContext.h"
#include "MainMessageLoop.h"
#include "RecordingBrowser.h"
#include "ViewTestSupport.h"
#include "gtest/gtest.h"

namespace {

using osr_test::HostCall;
using osr_test::RecordingBrowser;

// Fixed answers for the program-wide settings, with touch_events as the one a test can change. The
// fixture does not hand it to the view; being alive as a member is enough for the view to follow
// it.
class TouchContext : public client::MainContext {
 public:
  // Off by default, so the Caps Lock test can first see the switch refused and then turn this on
  // midway.
  bool touch_events = false;
  std::string GetConsoleLogPath() override { return "/tmp/vantir-osr-console.log"; }
  std::string GetDownloadPath(const std::string& name) override { return "/tmp/" + name; }
  std::string GetAppWorkingDirectory() override { return "/tmp"; }
  std::string GetMainURL() override { return "about:blank"; }
  cef_color_t GetBackgroundColor() override { return 0; }
  bool UseViews() override { return false; }
  bool UseWindowlessRendering() override { return true; }
  bool TouchEventsEnabled() override { return touch_events; }
  void PopulateSettings(CefSettings*) override {}
  void PopulateBrowserSettings(CefBrowserSettings*) override {}
  void PopulateOsrSettings(client::OsrRendererSettings*) override {}
  client::RootWindowManager* GetRootWindowManager() override { return nullptr; }
};

// A 400 x 200 point view filling its window, with a browser that records.
class ViewGesturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool comes first and goes last, as events and other autoreleased objects made during a
    // test need one in place.
    pool_ = new NSAutoreleasePool;
    window_.reset(new client::BrowserWindowOsrMac(&root_, "about:blank", settings_));
    // Makes the recorder the window's browser, so what the view sends ends up in browser_->calls.
    window_->OnBrowserCreated(browser_.get());
    ns_window_ = (new NSWindow)->initWithContentRect_styleMask_backing_defer(
        NSMakeRect(0, 0, 400, 200), NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
    view_ = (new BrowserOpenGLView)
                ->initWithFrame_andBrowserWindow_andRenderer(NSMakeRect(0, 0, 400, 200),
                                                             window_.get(), &renderer_);
    ASSERT_NE(nullptr, view_);
    ns_window_->contentView()->addSubview(view_);
    // The superview holds the view from here on. view_ is a borrowed pointer and dangles once the
    // view is taken out of the window.
    view_->release();
  }
  void TearDown() override {
    // The view is detached before window_ is reset, because it was built with a raw pointer to
    // that window. A test may have detached it already, so detach() has to bear being called
    // twice.
    view_->detach();
    ns_window_->close();
    window_.reset();
    pool_->release();
  }

  // Builds one gesture event whose touches share a phase. The i-th point belongs to the i-th
  // finger, so the same finger keeps its identity from one event to the next; with two fingers, at
  // most two points may be given. Positions are fractions of the touch surface, from its bottom
  // left.
  NSEvent* Touches(NSTouchPhase phase, const std::vector<NSPoint>& at,
                   NSEventModifierFlags flags = 0) {
    std::vector<NSTouch*> touches;
    for (size_t i = 0; i < at.size(); ++i) {
      touches.push_back(new NSTouch(fingers_[i], at[i], phase));
    }
    NSEvent* event = NSEvent::eventWithType(NSEventTypeGesture);
    event->SetModifierFlags(flags);
    event->SetTouches(touches, view_);
    // Gives up the reference that came from new, after the event has been given the touches.
    for (NSTouch* touch : touches) touch->release();
    return event;
  }
  std::vector<CefTouchEvent> SentTouches() const {
    std::vector<CefTouchEvent> sent;
    for (const HostCall& call : browser_->calls) {
      if (call.name == "touch") sent.push_back(call.touch);
    }
    return sent;
  }
  NSEvent* Scroll(NSEventPhase phase, int64_t dx, int64_t dy) {
    NSEvent* event = NSEvent::eventWithType(NSEventTypeScrollWheel);
    event->SetPhase(phase);
    event->SetScrollDeltas(dx, dy);
    // Window coordinates run from the bottom left: in a view 200 high, y = 150 is 50 below the
    // top.
    event->SetLocationInWindow(NSMakePoint(100, 150));
    return event;
  }
  // As the application dispatches: the monitors first, then the view.
  void Dispatch(NSEvent* event) {
    // A monitor can swallow an event by returning null, and then the view does not get it.
    if (NSEvent* passed = platform::RunLocalEventMonitors(event)) view_->scrollWheel(passed);
  }
  size_t Wheels() const {
    size_t count = 0;
    // The comparison adds 1 for a wheel call and 0 for another.
    for (const HostCall& call : browser_->calls) count += call.name == "wheel";
    return count;
  }

  NSAutoreleasePool* pool_ = nullptr;
  osr_test::ThisThreadLoop loop_;
  TouchContext context_;
  osr_test::NullWindowDelegate root_;
  // Stays above renderer_, which is initialised from it; members are built in the order they are
  // declared.
  client::OsrRendererSettings settings_;
  client::OsrRenderer renderer_{settings_};
  // Declared before window_ and therefore destroyed after it.
  CefRefPtr<RecordingBrowser> browser_ = new RecordingBrowser;
  std::unique_ptr<client::BrowserWindowOsrMac> window_;
  NSWindow* ns_window_ = nullptr;
  BrowserOpenGLView* view_ = nullptr;
  // Plain objects that serve as touch identities; their hashes are what the tests expect as touch
  // ids.
  NSObject finger_a_;
  NSObject finger_b_;
  id fingers_[2] = {&finger_a_, &finger_b_};
};

// Began, moved and cancelled have types of their own. The other phases, stationary and touching
// included, come out as released.
TEST(TouchPhaseTest, PhasesGiveTheBrowsersTouchTypes) {
  const struct {
    NSTouchPhase phase;
    cef_touch_event_type_t type;
  } cases[] = {
      {NSTouchPhaseBegan, CEF_TET_PRESSED},     {NSTouchPhaseMoved, CEF_TET_MOVED},
      {NSTouchPhaseEnded, CEF_TET_RELEASED},    {NSTouchPhaseCancelled, CEF_TET_CANCELLED},
      {NSTouchPhaseStationary, CEF_TET_RELEASED}, {NSTouchPhaseTouching, CEF_TET_RELEASED},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, BrowserOpenGLView::getTouchPhase(c.phase)) << c.phase;
  }
}

TEST_F(ViewGesturesTest, TouchPositionsAndModifiersAtScaleOneAndTwo) {
  // At scale 1, (0.25, 0.75) gives x = 0.25 * 400 = 100 and y = (1 - 0.75) * 200 = 50. At scale 2
  // the view is 800 device pixels wide: 0.501953125 of that is 401.56, cut to 401, and halving
  // gives 200 rather than 200.5.
  const struct {
    double backing;
    NSPoint normalized;
    float x, y;
  } cases[] = {
      // From the surface's bottom left to the view's top left, logical.
      {1.0, {0.25, 0.75}, 100, 50},
      {1.0, {0.0, 1.0}, 0, 0},
      {1.0, {1.0, 0.0}, 400, 200},
      {2.0, {0.25, 0.75}, 100, 50},
      // Device pixels are truncated before the logical conversion.
      {2.0, {0.00125, 0.9975}, 0, 0},
      {2.0, {0.501953125, 0.5}, 200, 100},
  };
  for (const auto& c : cases) {
    // The window's backing scale and the view's own factor are set together; with different values
    // the way to device pixels and the way back would not match.
    ns_window_->SetBackingScaleFactor(c.backing);
    view_->setDeviceScaleFactor(static_cast<float>(c.backing));
    browser_->calls.clear();
    view_->touchesBeganWithEvent(Touches(
        NSTouchPhaseBegan, {c.normalized},
        NSEventModifierFlagShift | NSEventModifierFlagCapsLock | NSEventModifierFlagCommand));
    const std::vector<CefTouchEvent> sent = SentTouches();
    ASSERT_EQ(1u, sent.size());
    EXPECT_FLOAT_EQ(c.x, sent[0].x) << c.backing << " " << c.normalized.x;
    EXPECT_FLOAT_EQ(c.y, sent[0].y) << c.backing << " " << c.normalized.y;
    EXPECT_EQ(CEF_TET_PRESSED, sent[0].type);
    // Caps Lock is 1, Shift 2 and Command 128 in the browser's event flags.
    EXPECT_EQ(1u + 2u + 128u, sent[0].modifiers);
    EXPECT_EQ(CEF_POINTER_TYPE_TOUCH, sent[0].pointer_type);
    EXPECT_EQ(0, sent[0].radius_x + sent[0].radius_y + sent[0].rotation_angle + sent[0].pressure);
  }
}

TEST_F(ViewGesturesTest, EachPhaseSendsOnlyItsOwnTouchesWithStableIds) {
  // Finger a moves while finger b stays: a moved event lists both.
  NSEvent* event = NSEvent::eventWithType(NSEventTypeGesture);
  NSTouch* moved = new NSTouch(&finger_a_, NSMakePoint(0.5, 0.5), NSTouchPhaseMoved);
  NSTouch* still = new NSTouch(&finger_b_, NSMakePoint(0.1, 0.1), NSTouchPhaseStationary);
  event->SetTouches({moved, still}, view_);
  moved->release();
  still->release();
  // Finger b is stationary, so of the two touches in the event one is sent. With one ended and two
  // cancelled touches after it, that makes the four expected below.
  view_->touchesMovedWithEvent(event);
  view_->touchesEndedWithEvent(Touches(NSTouchPhaseEnded, {NSMakePoint(0.5, 0.5)}));
  view_->touchesCancelledWithEvent(
      Touches(NSTouchPhaseCancelled, {NSMakePoint(0.5, 0.5), NSMakePoint(0.1, 0.1)}));
  const std::vector<CefTouchEvent> sent = SentTouches();
  ASSERT_EQ(4u, sent.size());
  // The id is the low 32 bits of the identity's hash, worked out here in the same way so that it
  // can be compared from phase to phase.
  const int a = static_cast<int>(static_cast<uint32_t>(finger_a_.hash()));
  const int b = static_cast<int>(static_cast<uint32_t>(finger_b_.hash()));
  // Without this, equal hashes would let the id checks pass even if the fingers were mixed up.
  EXPECT_NE(a, b);
  EXPECT_EQ(CEF_TET_MOVED, sent[0].type);
  EXPECT_EQ(a, sent[0].id);
  EXPECT_EQ(CEF_TET_RELEASED, sent[1].type);
  EXPECT_EQ(a, sent[1].id);
  EXPECT_EQ(CEF_TET_CANCELLED, sent[2].type);
  EXPECT_EQ(a, sent[2].id);
  EXPECT_EQ(b, sent[3].id);
}

TEST_F(ViewGesturesTest, CapsLockSwitchesTouchOnlyWhenTheProgramAllowsTouch) {
  // Sends the flags change of the Caps Lock key, key code 57, with its flag set or cleared.
  const auto caps = [&](bool on) {
    NSEvent* event = NSEvent::eventWithType(NSEventTypeFlagsChanged);
    event->SetKeyCode(57);
    event->SetModifierFlags(on ? NSEventModifierFlags{NSEventModifierFlagCapsLock} : 0);
    view_->inputContext();
    view_->flagsChanged(event);
  };
  // The program does not allow touch yet, so turning Caps Lock on must change nothing.
  caps(true);
  EXPECT_FALSE(view_->acceptsTouchEvents());
  context_.touch_events = true;
  caps(true);
  EXPECT_TRUE(view_->acceptsTouchEvents());
  // Another modifier key leaves it as it is.
  NSEvent* shift = NSEvent::eventWithType(NSEventTypeFlagsChanged);
  // Key code 56 is Shift. No Caps Lock flag is set on this event, yet touch must stay on: the key
  // code decides whether the switch is looked at.
  shift->SetKeyCode(56);
  view_->flagsChanged(shift);
  EXPECT_TRUE(view_->acceptsTouchEvents());
  caps(false);
  EXPECT_FALSE(view_->acceptsTouchEvents());
}

TEST_F(ViewGesturesTest, TouchesWithoutABrowserSendNothing) {
  // Cuts the view off from its window and browser; the touch that follows must be dropped without
  // a crash.
  view_->detach();
  view_->touchesBeganWithEvent(Touches(NSTouchPhaseBegan, {NSMakePoint(0.5, 0.5)}));
  EXPECT_TRUE(browser_->calls.empty());
}

TEST_F(ViewGesturesTest, WheelDeltasComeFromThePointDeltaFields) {
  // The last case goes past 32 bits: 2^32 + 5 keeps its low half, 5, and -2^32 - 6 becomes -6.
  const struct {
    int64_t dx, dy;
    int sent_x, sent_y;
  } cases[] = {
      {0, -40, 0, -40},
      {12, 0, 12, 0},
      {-3, 7, -3, 7},
      // Kept to 32 bits as the fields are read.
      {(int64_t{1} << 32) + 5, -(int64_t{1} << 32) - 6, 5, -6},
  };
  for (const auto& c : cases) {
    browser_->calls.clear();
    // Goes straight to the view, past the monitors, and with no phase, as from a plain wheel. That
    // is no gesture, so no monitor may be left behind at the end.
    view_->scrollWheel(Scroll(NSEventPhaseNone, c.dx, c.dy));
    ASSERT_EQ(1u, browser_->calls.size());
    EXPECT_EQ(c.sent_x, browser_->calls[0].delta_x) << c.dx;
    EXPECT_EQ(c.sent_y, browser_->calls[0].delta_y) << c.dy;
    // The point of the event, from the view's top left.
    EXPECT_EQ(100, browser_->calls[0].mouse.x);
    EXPECT_EQ(50, browser_->calls[0].mouse.y);
  }
  EXPECT_FALSE(view_->hasScrollWheelMonitor());
}

TEST_F(ViewGesturesTest, ScrollGestureMonitorLivesFromBeganToTheFirstEnd) {
  // Counts are compared with this starting value, so monitors from elsewhere do not disturb the
  // test.
  const size_t before = platform::LocalEventMonitorCount();
  Dispatch(Scroll(NSEventPhaseBegan, 0, -1));
  EXPECT_TRUE(view_->hasScrollWheelMonitor());
  EXPECT_EQ(before + 1, platform::LocalEventMonitorCount());
  // A second began keeps the one monitor.
  Dispatch(Scroll(NSEventPhaseBegan, 0, -1));
  EXPECT_EQ(before + 1, platform::LocalEventMonitorCount());
  Dispatch(Scroll(NSEventPhaseChanged, 0, -2));
  // Two begans and one change, each sent once: while the gesture runs, the monitor adds no wheel
  // call of its own.
  EXPECT_EQ(3u, Wheels());
  // The end reaches the browser through the monitor and the view both.
  Dispatch(Scroll(NSEventPhaseEnded, 0, 0));
  // 3 + 2: the monitor sends the end and passes it on, and the view then sends it again.
  EXPECT_EQ(5u, Wheels());
  EXPECT_FALSE(view_->hasScrollWheelMonitor());
  EXPECT_EQ(before, platform::LocalEventMonitorCount());
  // An end the view sees on its own is sent once.
  Dispatch(Scroll(NSEventPhaseCancelled, 0, 0));
  // 5 + 1: the monitor went with the first end, so just the view is left to send this one.
  EXPECT_EQ(6u, Wheels());

  // A cancelled gesture ends the monitor as well.
  Dispatch(Scroll(NSEventPhaseBegan, 0, 1));
  Dispatch(Scroll(NSEventPhaseCancelled, 0, 0));
  EXPECT_FALSE(view_->hasScrollWheelMonitor());
  EXPECT_EQ(before, platform::LocalEventMonitorCount());
}

TEST_F(ViewGesturesTest, AViewGoneMidGestureTakesItsMonitorAlong) {
  const size_t before = platform::LocalEventMonitorCount();
  Dispatch(Scroll(NSEventPhaseBegan, 0, -1));
  EXPECT_EQ(before + 1, platform::LocalEventMonitorCount());
  // The superview held the last reference, so this destroys the view in the middle of its gesture,
  // and the monitor must go with it. view_ dangles until it is set again below.
  view_->removeFromSuperview();
  EXPECT_EQ(before, platform::LocalEventMonitorCount());
  // The gesture's end finds no monitor of a view that is gone.
  EXPECT_NE(nullptr, platform::RunLocalEventMonitors(Scroll(NSEventPhaseEnded, 0, 0)));
  // TearDown() calls detach() through view_, so a live view has to take the place of the destroyed
  // one.
  view_ = (new BrowserOpenGLView)
              ->initWithFrame_andBrowserWindow_andRenderer(NSMakeRect(0, 0, 400, 200),
                                                           window_.get(), &renderer_);
  ns_window_->contentView()->addSubview(view_);
  view_->release();
}

}  // namespace
