// Watches what the X screen shows: every change drawn on it arrives as a
// damage event, and the changed area is read back and searched for one
// colour. The same watch times the program and the bare web view, from
// outside both. One thread.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdint>

class ScreenWatcher {
 public:
  using Clock = std::chrono::steady_clock;

  ScreenWatcher();
  ~ScreenWatcher();
  ScreenWatcher(const ScreenWatcher&) = delete;
  ScreenWatcher& operator=(const ScreenWatcher&) = delete;

  bool ok() const { return damage_ != 0; }
  // Forgets the changes so far.
  void Drain();
  // Blocks on the display until a change shows `rgb` (0xRRGGBB); `when` is
  // the time its damage event arrived. False after `timeout`.
  bool WaitForColour(uint32_t rgb, std::chrono::milliseconds timeout, Clock::time_point* when);

 private:
  bool AreaShows(const XRectangle& area, uint32_t rgb);

  Display* display_ = nullptr;
  Damage damage_ = 0;
  int event_base_ = 0;
};
