// The load animation's pieces: which navigation starts it, the one timer of
// the process on the main queue, and the view it shows.
#include <chrono>
#include <string>

#include "AppKit/NSTextView.h"
#include "AppKit/NSView.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSString.h"
#include "LoadAnimation.h"
#include "MainRunLoop.h"
#include "gtest/gtest.h"

namespace client {
namespace {

// One trailing slash is forgiven on either side, but not two: "room/" matches "room" and not
// "room//". Apart from that the addresses must agree exactly, including letter case, query and
// fragment.
TEST(LoadAnimationTest, OnlyTheStartPageStartsIt) {
  const struct {
    const char* default_url;
    const char* request;
    bool starts;
  } kCases[] = {
      {"http://x/room/", "http://x/room", true},
      {"http://x/room", "http://x/room/", true},
      {"http://x/room/", "http://x/room/", true},
      {"http://x/room/", "http://x/room//", false},
      {"http://x/room/", "http://x/Room", false},
      {"http://x/room?a=1", "http://x/room?a=1", true},
      {"http://x/room?a=1", "http://x/room", false},
      {"http://x/room", "http://x/room#top", false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.starts, IsStartPageNavigation(c.default_url, c.request))
        << c.default_url << " " << c.request;
}

// The loop takes seconds, so 100 ms is passed as 0.1. Handlers on the main queue get their turn
// while this runs, which is why the tests wait here instead of sleeping.
void RunLoopFor(std::chrono::milliseconds time) {
  platform::MainRunLoop::Get().RunInMode(platform::kDefaultRunLoopMode,
                                         std::chrono::duration<double>(time).count(), false);
}

TEST(LoadAnimationTest, TheTimerFiresOnceAfterItsDelayUnlessCancelled) {
  int fired = 0;
  dispatch_source_t timer =
      dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
  ASSERT_NE(nullptr, timer);
  // The endless interval makes this a one-shot timer: it is due once, after 200 ms, and doesn't
  // repeat.
  dispatch_source_set_timer(timer, dispatch_time(DISPATCH_TIME_NOW, 200 * NSEC_PER_MSEC),
                            DISPATCH_TIME_FOREVER, 0);
  dispatch_source_set_event_handler(timer, [&fired] { ++fired; });
  const auto start = std::chrono::steady_clock::now();
  dispatch_resume(timer);
  // The three waits add up to about 100, 500 and 800 ms: before the 200 ms delay, after it, and
  // long enough afterwards to show a repeat.
  RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(0, fired);
  RunLoopFor(std::chrono::milliseconds(400));
  EXPECT_EQ(1, fired);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  RunLoopFor(std::chrono::milliseconds(300));
  EXPECT_EQ(1, fired);
  dispatch_source_cancel(timer);
  dispatch_release(timer);

  // A load end before the delay: the handler never runs, and lets go of
  // what it holds.
  auto held = std::make_shared<int>(0);
  // Stored in the program's own global, because that is the timer CancelLoadAnimTimer acts on.
  g_load_anim_timer =
      dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
  dispatch_source_set_timer(g_load_anim_timer, dispatch_time(DISPATCH_TIME_NOW, 100 * NSEC_PER_MSEC),
                            DISPATCH_TIME_FOREVER, 0);
  // The handler captures a copy of `held`, which adds to its use count for as long as the handler
  // exists.
  dispatch_source_set_event_handler(g_load_anim_timer, [held, &fired] { ++fired; });
  dispatch_resume(g_load_anim_timer);
  CancelLoadAnimTimer();
  EXPECT_EQ(nullptr, g_load_anim_timer);
  // Only the local pointer is left, so cancelling has destroyed the handler and not merely
  // silenced it.
  EXPECT_EQ(1, held.use_count());
  RunLoopFor(std::chrono::milliseconds(300));
  // Still the one firing of the first timer; this wait is well past the second timer's 100 ms.
  EXPECT_EQ(1, fired);
}

TEST(LoadAnimationTest, TheViewIsCentredTaggedAndSaysItIsConnecting) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  // The numbers expected below follow from this size and a container of 240 by 260: (1280 - 240) /
  // 2 = 520 and (720 - 260) / 2 = 230.
  NSView* content = static_cast<NSView*>((new NSView)->initWithFrame(NSMakeRect(0, 0, 1280, 720)));
  for (bool chinese : {false, true}) {
    NSView* container = MakeLoadAnimViewIn(content, chinese);
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(kLoadAnimTag, container->tag());
    const NSRect frame = container->frame();
    EXPECT_EQ(520, frame.origin.x);
    EXPECT_EQ(230, frame.origin.y);
    EXPECT_EQ(240, frame.size.width);
    EXPECT_EQ(260, frame.size.height);
    NSArray* parts = container->subviews();
    ASSERT_EQ(2u, parts->count());
    const NSRect picture = dynamic_cast<NSView*>(parts->objectAtIndex(0))->frame();
    // The picture reaches from 20 to 260, the container's full height, and leaves a strip of 20
    // below it.
    EXPECT_EQ(20, picture.origin.y);
    EXPECT_EQ(240, picture.size.height);
    auto* text = dynamic_cast<NSTextView*>(parts->objectAtIndex(1));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(chinese ? "正在连接，请稍后..." : "Connecting，wait please...",
              text->string()->stdString());
    EXPECT_FALSE(text->isEditable());
    // Done in each pass, so the second language starts with an empty content view.
    RemoveLoadAnimViews(content);
    EXPECT_EQ(nullptr, content->viewWithTag(kLoadAnimTag));
  }
  // The bounds' own origin is added to the centring: 10 + (1440 - 240) / 2 = 610 and 20 + (900 -
  // 260) / 2 = 340.
  EXPECT_EQ(610, LoadAnimFrame(NSMakeRect(10, 20, 1440, 900)).origin.x);
  EXPECT_EQ(340, LoadAnimFrame(NSMakeRect(10, 20, 1440, 900)).origin.y);
  content->release();
  pool->release();
}

}  // namespace
}  // namespace client
