// An off-screen window's touches, scroll gestures and cursor with the real
// programs: a user's touch on the view reaches the page's touch handlers,
// a scroll gesture scrolls the page, and the cursor follows what the engine
// shows over a link and over text, unless cursor changes are disabled.
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BundleProcess.h"
#include "DemoRoomProcess.h"
#include "RoomWindow.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// Starts a room window with the switches a test asks for, sends touches, scrolls, mouse moves and
// Caps Lock changes to its view as JSON commands, and checks how the page and the view respond.
// The page keeps its own record of touches in touchLog and of hovering in overLink, which the
// tests read by running script in it; the cursor is asked of the view instead. Start must succeed
// before the other helpers are used, because it creates the window they talk to. Positive results
// are polled for, since input passes through the engine before it shows.
constexpr uint16_t kCapsLockKeyCode = 57;
constexpr unsigned kCapsLockFlag = 0x10000;

// The body is 3000 pixels high so that there is something to scroll. A touchLog entry holds the
// event's type, the rounded position and the number of fingers still down, as in "touchstart
// 100,60 1". The position is read from changedTouches because a lifted finger is no longer in
// touches, which is why a touchend counts 0.
const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>osr gestures</title>
<style>
body { margin: 0; height: 3000px; background: #fff; }
#pad { position: absolute; left: 0; top: 0; width: 300px; height: 150px; background: #ccc; }
#link { position: absolute; left: 20px; top: 200px; font-size: 40px; }
#field { position: absolute; left: 20px; top: 300px; width: 200px; height: 40px; }
</style></head><body>
<div id="pad"></div>
<a id="link" href="#nowhere" onmouseover="window.overLink = true">a link</a>
<input id="field">
<script>
window.touchLog = [];
for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
  document.getElementById('pad').addEventListener(type, (event) => {
    const touch = event.changedTouches[0];
    window.touchLog.push(type + ' ' + Math.round(touch.clientX) + ',' +
                         Math.round(touch.clientY) + ' ' + event.touches.length);
  });
}
</script>
</body></html>
)";

class OsrGesturesTest : public ::testing::Test {
 protected:
  // Takes the place of SetUp because the switches differ between tests. A failed assertion here
  // only leaves this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void Start(const std::vector<std::string>& arguments) {
    std::ofstream(site_.path() + "/gestures.html") << kPage;
    room_.reset(new rzt_test::DemoRoomProcess(site_.path()));
    const int port = room_->WaitForPort();
    ASSERT_GT(port, 0) << room_->Output();
    window_.reset(new RoomWindow(home_.path()));
    window_->AddArgument("--off-screen-rendering-enabled");
    for (const std::string& argument : arguments) window_->AddArgument(argument);
    std::string error;
    ASSERT_TRUE(
        window_->Open("http://127.0.0.1:" + std::to_string(port) + "/gestures.html", &error))
        << error;
    // The room's page itself, loaded, not a page before it.
    ASSERT_TRUE(WaitFor(
        [&] {
          // The script sets touchLog, and an empty array counts as true, so the last part holds
          // once the page's script has begun to fill in its globals.
          return window_->Eval("document.readyState == 'complete' && "
                               "location.pathname == '/gestures.html' && !!window.touchLog") ==
                 true;
        },
        std::chrono::seconds(30)))
        << window_->Output();
    // Input reaches the page once the view shows it.
    ASSERT_TRUE(WaitFor([&] { return !window_->Screenshot().empty(); }, std::chrono::seconds(30)))
        << window_->Output();
  }
  void TearDown() override {
    // The window is null when Start failed before making it.
    if (window_) {
      EXPECT_EQ(0, window_->Close()) << window_->Output();
    }
  }

  Json::Value Ask(Json::Value request) {
    request["id"] = window_->window();
    return window_->Ask(request);
  }
  // Returns the whole answer, since "ok" and "delivered" differ: a touch the view does not take is
  // still ok, while an unknown phase is not. The finger is always number 1, so successive calls
  // continue one touch.
  Json::Value Touch(const std::string& phase, double x, double y) {
    Json::Value touch;
    touch["cmd"] = "osr_touch";
    touch["phase"] = phase;
    Json::Value finger;
    finger["finger"] = 1;
    finger["x"] = x;
    finger["y"] = y;
    touch["touches"].append(finger);
    return Ask(touch);
  }
  // Sends a change of modifier flags, not a key press: the flag is set for on, and 0 clears it.
  void CapsLock(bool on) {
    Json::Value key;
    key["cmd"] = "osr_key";
    key["action"] = "flags";
    key["key_code"] = kCapsLockKeyCode;
    key["modifiers"] = on ? kCapsLockFlag : 0;
    ASSERT_TRUE(Ask(key)["ok"].asBool());
  }
  void Move(double x, double y) {
    Json::Value move;
    move["cmd"] = "osr_mouse";
    move["action"] = "move";
    move["x"] = x;
    move["y"] = y;
    ASSERT_TRUE(Ask(move)["ok"].asBool());
  }
  std::string Cursor() {
    Json::Value view;
    view["cmd"] = "osr_view";
    return Ask(view)["cursor"].asString();
  }
  // Polls because the cursor changes only after the engine has handled the move.
  bool CursorBecomes(const std::string& shape) {
    return WaitFor([&] { return Cursor() == shape; }, std::chrono::seconds(10));
  }
  std::string TouchLog() {
    const Json::Value log = window_->Eval("window.touchLog.join('|')");
    // A result that is not a string becomes an empty log, so a poll simply tries again.
    return log.isString() ? log.asString() : std::string();
  }

  TempDir site_;
  TempDir home_;
  std::unique_ptr<rzt_test::DemoRoomProcess> room_;
  std::unique_ptr<RoomWindow> window_;
};

TEST_F(OsrGesturesTest, TouchReachesThePagesTouchHandlersAtScaleOneAndTwo) {
  ASSERT_NO_FATAL_FAILURE(Start({"--touch-events=enabled"}));
  // Touch is off until Caps Lock switches it on.
  Json::Value answer = Touch("began", 100, 60);
  ASSERT_TRUE(answer["ok"].asBool()) << answer.toStyledString();
  EXPECT_FALSE(answer["delivered"].asBool());
  CapsLock(true);
  ASSERT_TRUE(Touch("began", 100, 60)["delivered"].asBool());
  ASSERT_TRUE(Touch("moved", 150, 70)["delivered"].asBool());
  ASSERT_TRUE(Touch("ended", 150, 70)["delivered"].asBool());
  // The pad sits at the page's origin, so view points and page points are equal. The whole log is
  // compared, which also shows that the touch sent before Caps Lock left no entry.
  EXPECT_TRUE(WaitFor(
      [&] { return TouchLog() == "touchstart 100,60 1|touchmove 150,70 1|touchend 150,70 0"; },
      std::chrono::seconds(10)))
      << TouchLog() << "\n" << window_->Output();

  ASSERT_TRUE(window_->ScaleOffScreenView(2));
  // Empties the log so that the comparison below sees only the touch made at scale 2.
  window_->Eval("window.touchLog = []");
  // The same view points land on the same page points.
  Touch("began", 40, 30);
  Touch("cancelled", 40, 30);
  // The engine ends a cancelled touch as its touch end.
  EXPECT_TRUE(WaitFor(
      [&] {
        // At scale 2 the page must still report 40,30, not the 80,60 of the backing pixels.
        return TouchLog() == "touchstart 40,30 1|touchcancel 40,30 0" ||
               TouchLog() == "touchstart 40,30 1|touchend 40,30 0";
      },
      std::chrono::seconds(10)))
      << TouchLog() << "\n" << window_->Output();

  // Caps Lock off: the view takes no touches again.
  CapsLock(false);
  EXPECT_FALSE(Touch("began", 100, 60)["delivered"].asBool());
  // An unknown phase is refused outright, unlike the undelivered touch above.
  const Json::Value wrong = Touch("pressed", 100, 60);
  EXPECT_FALSE(wrong["ok"].asBool());
}

TEST_F(OsrGesturesTest, WithoutTheTouchSwitchCapsLockLeavesTouchOff) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  CapsLock(true);
  Json::Value view;
  view["cmd"] = "osr_view";
  EXPECT_FALSE(Ask(view)["touch"].asBool());
  EXPECT_FALSE(Touch("began", 100, 60)["delivered"].asBool());
}

TEST_F(OsrGesturesTest, ScrollGestureScrollsThePage) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  // This point is below the link and the input, over the bare body, so the page itself scrolls.
  Move(150, 400);
  for (const char* phase : {"began", "changed", "changed", "ended"}) {
    Json::Value scroll;
    scroll["cmd"] = "osr_mouse";
    scroll["action"] = "scroll";
    scroll["x"] = 150;
    scroll["y"] = 400;
    // Three steps of -120 scroll down and the end adds no distance. The phase becomes a
    // std::string because comparing two char pointers would compare addresses.
    scroll["dy"] = std::string(phase) == "ended" ? 0 : -120;
    scroll["phase"] = phase;
    ASSERT_TRUE(Ask(scroll)["ok"].asBool()) << phase;
  }
  // Any downward movement passes; the exact distance is left open.
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("window.scrollY").asDouble() > 0; },
                      std::chrono::seconds(10)))
      << window_->Output();
  Json::Value bad;
  bad["cmd"] = "osr_mouse";
  bad["action"] = "scroll";
  bad["x"] = 1;
  bad["y"] = 1;
  bad["phase"] = "sideways";
  EXPECT_FALSE(Ask(bad)["ok"].asBool());
}

TEST_F(OsrGesturesTest, CursorIsTheHandOverALinkAndTheIBeamOverText) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  Move(60, 225);
  EXPECT_TRUE(CursorBecomes("pointing_hand")) << Cursor();
  Move(100, 320);
  EXPECT_TRUE(CursorBecomes("ibeam")) << Cursor();
  // The arrow comes last because it is also the cursor seen when nothing changes it, as in the
  // test below. Here it has to replace the I-beam.
  Move(500, 500);
  EXPECT_TRUE(CursorBecomes("arrow")) << Cursor();
}

TEST_F(OsrGesturesTest, CursorStaysWhenCursorChangesAreDisabled) {
  ASSERT_NO_FATAL_FAILURE(Start({"--mouse-cursor-change-disabled"}));
  Move(60, 225);
  // Shows that the move reached the page, so an unchanged cursor cannot come from lost input.
  ASSERT_TRUE(WaitFor([&] { return window_->Eval("window.overLink === true") == true; },
                      std::chrono::seconds(10)))
      << window_->Output();
  Move(100, 320);
  // Long enough for the engine's cursor to have come back from its process.
  usleep(700 * 1000);
  // Read once after the wait: polling for "arrow" would succeed at once and miss a later change.
  EXPECT_EQ("arrow", Cursor());
}

}  // namespace
}  // namespace e2e
