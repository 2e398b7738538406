// The window commands through which the engine and the page drive the
// classroom window.
#include <algorithm>
#include <mutex>
#include <string>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSWindow.h"
#include "EngineWindowNotices.h"
#include "MainMessageLoop.h"
#include "RootWindowDelegate.h"
#include "RootWindowMac.h"
#include "WindowPageEvent.h"
#include "easylogging++.h"
#include "my_runner.h"

namespace client {

namespace {

// The frame a small class takes when ToggleFullscreen enters fullscreen, and also the smallest
// screen on which it agrees to leave fullscreen again.
constexpr int kSmallClassWidth = 1280;
constexpr int kSmallClassHeight = 800;
// Share of the screen's visible area that the window must cover at least.
constexpr int kAttentivePercent = 70;

// The numbers go to the page as they are, as the status of attentionDetectionResult, so changing
// one changes what the page is told.
enum AttentionStatus {
  kAttentive = 0,
  kMinimized = 1,
  kNotKey = 2,
  kTooSmall = 3,
};

bool InFullscreen(NSWindow* window) {
  return (window->styleMask() & NSWindowStyleMaskFullScreen) != 0;
}

// The lock covers only this look at the runner, so the answer can be out of date once it returns.
bool EngineHostAlive() {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(false);
  return runner && !runner->m_bDestroyed;
}

// Percent of the visible area that a frame of `size` covers; 0 without area.
int CoveredPercent(CGSize size, NSRect visible) {
  // Compares sizes only, so a window partly off the screen still counts in full. A 1280 by 800
  // window in a visible area of 1440 by 900 gives 79.01, cut to 79. The cut also turns 69.9 into
  // 69, which is below the limit of 70.
  const double area = visible.size.width * visible.size.height;
  if (area <= 0) return 0;
  return static_cast<int>(size.width * size.height / area * 100.0);
}

}  // namespace

// RunPageEvent locks my_runner::m_Runner_lock, a mutex that is not recursive, so the caller must
// not hold it. Its result is ignored: without a frame to run in, the event is dropped.
void RootWindowMac::SendFullscreenEvent(bool fullscreen) {
  RunPageEvent(PageEventScript(std::string("{ \"funcName\":\"FullscreenStateChange\",") +
                               "\"params\":{\"isFullscreen\":" + (fullscreen ? "true" : "false") +
                               "}}"));
}

void RootWindowMac::ToggleFullscreen(bool fullscreen, bool) {
  REQUIRE_MAIN_THREAD();
  // A request for the state the window already has ends here, and the page gets no event for it.
  if (!window_ || InFullscreen(window_) == fullscreen) return;
  if (!small_class_) {
    window_->toggleFullScreen(nullptr);
  } else if (fullscreen) {
    // A small class gets its fixed frame before the toggle. On a 1920 by 1080 screen the origin is
    // 960 - 640 = 320 and 540 - 400 = 140.
    NSScreen* screen = NSScreen::mainScreen();
    const NSRect full = screen ? screen->frame() : NSZeroRect;
    window_->setFrame_display(
        NSMakeRect(static_cast<int>(full.size.width * 0.5 - kSmallClassWidth / 2),
                   static_cast<int>(full.size.height * 0.5 - kSmallClassHeight / 2),
                   kSmallClassWidth, kSmallClassHeight),
        YES);
    window_->toggleFullScreen(nullptr);
  } else {
    NSScreen* screen = NSScreen::mainScreen();
    // On a screen of 1280 by 720, for example, the window stays in fullscreen, and the return also
    // skips the event, so the page is not told of a change that did not happen.
    if (!screen || screen->frame().size.width < kSmallClassWidth ||
        screen->frame().size.height < kSmallClassHeight)
      return;
    window_->toggleFullScreen(nullptr);
    window_->center();
  }
  SendFullscreenEvent(fullscreen);
}

void RootWindowMac::SetWindowStyle(bool normal_style, bool change_fullscreen) {
  // The same style again does nothing, even with change_fullscreen set. A frameless window skips
  // the title bar step but still records the new style below.
  if (normal_style == normal_style_) return;
  if (window_ && !frameless_) ApplyTitleBarStyle(normal_style);
  if (change_fullscreen && window_) {
    if (normal_style) {
      // Leaving the class style leaves fullscreen quietly.
      if (InFullscreen(window_)) window_->toggleFullScreen(nullptr);
      // zoom switches between two sizes, so calling it on a zoomed window would shrink it.
      if (!window_->isZoomed()) window_->zoom(nullptr);
    } else {
      ToggleFullscreen(true, true);
    }
  }
  normal_style_ = normal_style;
}

void RootWindowMac::SetMinimize(bool minimize) {
  REQUIRE_MAIN_THREAD();
  if (!window_ || window_->isMiniaturized() == minimize) return;
  if (minimize) {
    window_->miniaturize(nullptr);
    return;
  }
  window_->deminiaturize(nullptr);
  // Bringing the window back from the Dock is followed by activating the application, since a
  // window takes keyboard input only while its application is active.
  if (NSApp) NSApp->activateIgnoringOtherApps(YES);
  window_->makeKeyAndOrderFront(nullptr);
}

// Only stores the flag; the window keeps its frame until the next ToggleFullscreen reads it.
void RootWindowMac::SetSmallClass(bool small_class) { small_class_ = small_class; }

void RootWindowMac::SetWindowSize(int width, int height, bool) {
  const NSRect visible = VisibleFrame();
  // The visible area need not start at 0, so its origin is added. With origin (0, 50), an area of
  // 1440 by 800 and a window of 1000 by 600, x is 720 - 500 = 220 and y is 50 + 400 - 300 = 150.
  const int x = static_cast<int>(visible.origin.x + visible.size.width * 0.5 - width / 2);
  const int y = static_cast<int>(visible.origin.y + visible.size.height * 0.5 - height / 2);
  SetBounds(x, y, width, height, false);
}

void RootWindowMac::SetLocalRecordState(bool first, bool second) {
  REQUIRE_MAIN_THREAD();
  if (browser_window_) browser_window_->SetLocalRecordState(first, second);
}

void RootWindowMac::EnableConfirmBox(bool enable) {
  REQUIRE_MAIN_THREAD();
  if (RootWindowDelegate* delegate = window_delegate()) delegate->setNeed_confirm(enable);
}

void RootWindowMac::StartAttentionDetection() {
  REQUIRE_MAIN_THREAD();
  RootWindowDelegate* delegate = window_delegate();
  const bool minimized = delegate && delegate->isMinimize();
  const bool key = delegate && delegate->isActivate();
  AttentionStatus status;
  // Minimized is tested first, since a minimized window is not key either and would be reported as
  // kNotKey. Without a delegate both flags are false, so that case ends in kNotKey and the size
  // branch has a delegate to ask.
  if (minimized) {
    status = kMinimized;
    LOG(INFO) << "student not attention due to client minimize.";
  } else if (!key) {
    status = kNotKey;
    LOG(INFO) << "student not attention due to client no activate.";
  } else {
    const int percent = CoveredPercent(delegate->window_size(), VisibleFrame());
    if (percent >= kAttentivePercent) {
      status = kAttentive;
      LOG(INFO) << "student attention.";
    } else {
      status = kTooSmall;
      LOG(INFO) << "student not attention due to client too small, percent: " << percent;
    }
  }
  RunPageEvent(PageEventScript("{\"funcName\":\"attentionDetectionResult\",\"params\":{\"status\":" +
                               std::to_string(status) + "}}"));
}

void RootWindowMac::MaxRestoreWindow() {
  REQUIRE_MAIN_THREAD();
  if (!window_) return;
  if (window_->isMiniaturized()) window_->deminiaturize(nullptr);
  // performZoom acts like a click on the zoom button, so one call enlarges the window and the next
  // restores it.
  window_->performZoom(nullptr);
  window_->center();
}

void RootWindowMac::QuitApp(bool native_confirm, bool force_close) {
  REQUIRE_MAIN_THREAD();
  EnableConfirmBox(native_confirm);
  // Both flags are set on the delegate before Close, so they are in place when the closing starts.
  // An unforced quit sets this one to false, clearing an earlier forced request.
  if (RootWindowDelegate* delegate = window_delegate()) delegate->setWant_quit_app(force_close);
  Close(force_close);
}

void RootWindowMac::EnableWindowResizable(bool resizable) {
  if (!window_) return;
  const NSWindowStyleMask bit = NSWindowStyleMaskResizable;
  // setStyleMask replaces the whole mask, so the new value is built from the current one and the
  // other bits, fullscreen among them, stay as they are.
  window_->setStyleMask(resizable ? window_->styleMask() | bit : window_->styleMask() & ~bit);
}

void RootWindowMac::SetWindowMinSize(int width, int height) {
  REQUIRE_MAIN_THREAD();
  // Stored without a limit, unlike in SetCefWindowState, and the current frame is left alone.
  min_width_ = width;
  min_height_ = height;
}

void RootWindowMac::SetCefWindowState(tagCEFWINSTATEINFO state) {
  REQUIRE_MAIN_THREAD();
  min_width_ = state.min_width;
  min_height_ = state.min_height;
  max_width_ = state.width;
  max_height_ = state.height;
  const NSRect visible = VisibleFrame();
  // A minimum larger than the visible area is cut to it: 2000 wide on an area 1440 wide becomes
  // 1440. A pair with a 0 in it, such as 0 by 600, is stored uncut.
  if (min_width_ > 0 && min_height_ > 0) {
    min_width_ = std::min(min_width_, static_cast<int32_t>(visible.size.width));
    min_height_ = std::min(min_height_, static_cast<int32_t>(visible.size.height));
  }
  if (max_width_ > 0 && max_height_ > 0) {
    max_width_ = std::min(max_width_, static_cast<int32_t>(visible.size.width));
    max_height_ = std::min(max_height_, static_cast<int32_t>(visible.size.height));
    // Fullscreen has to end before the new bounds are set. If the engine host is gone after the
    // page event, the command stops here, without bounds, buttons or the done notice.
    if (window_ && InFullscreen(window_)) {
      window_->toggleFullScreen(nullptr);
      SendFullscreenEvent(false);
      if (!EngineHostAlive()) return;
    }
    SetBounds(0, 0, max_width_, max_height_, true);
  }
  if (window_) {
    // In the class style the title bar buttons belong to ApplyTitleBarStyle, so the state's button
    // flags count only in the normal style.
    if (normal_style_) {
      if (NSButton* button = window_->standardWindowButton(NSWindowMiniaturizeButton))
        button->setHidden(!state.show_minimize_button);
      if (NSButton* button = window_->standardWindowButton(NSWindowZoomButton))
        button->setHidden(!state.show_zoom_button);
    }
    EnableWindowResizable(!state.fixed_size);
  }
  TellEngineCommandDone("SetCefWindowState");
}

}  // namespace client
