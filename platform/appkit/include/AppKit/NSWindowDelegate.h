// What a window tells and asks its delegate. Every method has a default:
// windowShouldClose answers YES, windowWillResize_toSize accepts the size.
#pragma once

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObjCRuntime.h"

// Callbacks from a window to its one delegate, where a subclass overrides just those it needs
// because none is pure virtual. windowShouldClose and windowWillResize_toSize return an answer;
// the others only receive a notification.
class NSNotification;
class NSWindow;

class NSWindowDelegate {
 public:
  // NSWindow keeps its delegate as an unretained raw pointer, so call setDelegate(nullptr) before
  // destroying a delegate whose window lives on.
  virtual ~NSWindowDelegate() = default;

  virtual BOOL windowShouldClose(NSWindow* sender) {
    (void)sender;
    return YES;
  }
  // In a user's resize, frame_size has already been held within the window's minimum and maximum
  // sizes; it covers the whole frame, title bar included.
  virtual NSSize windowWillResize_toSize(NSWindow* sender, NSSize frame_size) {
    (void)sender;
    return frame_size;
  }
  virtual void windowWillClose(NSNotification* notification) { (void)notification; }
  virtual void windowDidBecomeKey(NSNotification* notification) { (void)notification; }
  virtual void windowDidResignKey(NSNotification* notification) { (void)notification; }
  virtual void windowDidMiniaturize(NSNotification* notification) { (void)notification; }
  virtual void windowDidDeminiaturize(NSNotification* notification) { (void)notification; }
  virtual void windowDidResize(NSNotification* notification) { (void)notification; }
  virtual void windowDidMove(NSNotification* notification) { (void)notification; }
  virtual void windowWillEnterFullScreen(NSNotification* notification) { (void)notification; }
  virtual void windowDidEnterFullScreen(NSNotification* notification) { (void)notification; }
  virtual void windowWillExitFullScreen(NSNotification* notification) { (void)notification; }
  virtual void windowDidExitFullScreen(NSNotification* notification) { (void)notification; }
  virtual void windowDidChangeScreen(NSNotification* notification) { (void)notification; }
};
