/*
 * Subscribes to damage on the X root window, then answers each damage event by reading its
 * rectangle back from the screen and searching the pixels for one colour. Drain and WaitForColour
 * use the display unguarded, so they need a true ok() first.
 */
#include "ScreenWatcher.h"

#include <X11/Xutil.h>
#include <poll.h>

ScreenWatcher::ScreenWatcher() {
  display_ = XOpenDisplay(nullptr);
  int error_base = 0;
  // An early return leaves damage_ at 0, which ok() reports as failure; the destructor still
  // closes a display that did open.
  if (!display_ || !XDamageQueryExtension(display_, &event_base_, &error_base)) return;
  // Raw rectangles: one event per drawing, never merged into a region that
  // would have to be cleared.
  damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
  XSync(display_, False);
}

ScreenWatcher::~ScreenWatcher() {
  if (damage_) XDamageDestroy(display_, damage_);
  if (display_) XCloseDisplay(display_);
}

void ScreenWatcher::Drain() {
  // The round trip queues the events of drawing the server has already handled, so the loop
  // discards those too.
  XSync(display_, False);
  XEvent event;
  while (XPending(display_)) XNextEvent(display_, &event);
}

bool ScreenWatcher::AreaShows(const XRectangle& area, uint32_t rgb) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width,
                            area.height, AllPlanes, ZPixmap);
  if (!image) return false;
  bool found = false;
  for (int y = 0; y < image->height && !found; ++y) {
    for (int x = 0; x < image->width && !found; ++x) {
      // The mask drops the top byte: 0xff1d6fa5 matches 0x1d6fa5.
      found = (XGetPixel(image, x, y) & 0xffffff) == rgb;
    }
  }
  XDestroyImage(image);
  return found;
}

bool ScreenWatcher::WaitForColour(uint32_t rgb, std::chrono::milliseconds timeout,
                                  Clock::time_point* when) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != event_base_ + XDamageNotify) continue;
      // Taken before the read-back, so its cost stays out of the result.
      const Clock::time_point arrived = Clock::now();
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (damage.area.width > 0 && damage.area.height > 0 && AreaShows(damage.area, rgb)) {
        *when = arrived;
        return true;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}
