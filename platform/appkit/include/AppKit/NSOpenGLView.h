// A view that shows what its OpenGL context presents: the widget paints the
// context's last frame, scaled from backing pixels to the view's points. It
// also carries the view methods an OpenGL view's subclass uses for input
// (coordinate conversion, backing scale, the responder methods AppKit sends
// a view beyond NSResponder's).
#pragma once

#include "AppKit/NSView.h"

class NSOpenGLContext;
class NSOpenGLPixelFormat;
class NSTextInputContext;

class NSOpenGLView : public NSView {
 public:
  NSOpenGLView() = default;
  ~NSOpenGLView() override;

  // Nil (after releasing this) when the format is nil or no context can be
  // made for it.
  NSOpenGLView* initWithFrame_pixelFormat(NSRect frame, NSOpenGLPixelFormat* format);

  NSOpenGLContext* openGLContext() const { return context_; }
  NSOpenGLPixelFormat* pixelFormat() const { return format_; }
  void setWantsBestResolutionOpenGLSurface(BOOL flag);
  BOOL wantsBestResolutionOpenGLSurface() const { return best_resolution_; }
  void setFrame(NSRect frame) override;
  // The drawable's size in pixels: the frame, times the backing scale factor
  // with the best resolution.
  NSSize DrawableSize() const;

  // View and window coordinates (a nil view is the window).
  NSPoint convertPoint_fromView(NSPoint point, NSView* view) const;
  NSPoint convertPoint_toView(NSPoint point, NSView* view) const;
  // Points and backing pixels, by the window's backing scale factor.
  CGFloat BackingScale() const;
  NSPoint convertPointToBacking(NSPoint point) const;
  NSPoint convertPointFromBacking(NSPoint point) const;
  NSRect convertRectToBacking(NSRect rect) const;
  NSRect convertRectFromBacking(NSRect rect) const;

  virtual void drawRect(NSRect dirty_rect) { (void)dirty_rect; }
  BOOL inLiveResize() const { return NO; }
  void setAcceptsTouchEvents(BOOL flag) { accepts_touch_events_ = flag; }
  BOOL acceptsTouchEvents() const { return accepts_touch_events_; }

  // AppKit asks the first responder for it before it delivers a key.
  virtual NSTextInputContext* inputContext() { return nullptr; }
  virtual BOOL canBecomeKeyView() const { return NO; }
  virtual BOOL becomeFirstResponder() { return YES; }
  virtual BOOL resignFirstResponder() { return YES; }
  virtual void rightMouseDown(NSEvent* event) { (void)event; }
  virtual void rightMouseUp(NSEvent* event) { (void)event; }
  virtual void otherMouseDown(NSEvent* event) { (void)event; }
  virtual void otherMouseUp(NSEvent* event) { (void)event; }
  virtual void mouseMoved(NSEvent* event) { (void)event; }
  virtual void mouseDragged(NSEvent* event) { (void)event; }
  virtual void rightMouseDragged(NSEvent* event) { (void)event; }
  virtual void otherMouseDragged(NSEvent* event) { (void)event; }
  virtual void keyUp(NSEvent* event) { (void)event; }
  virtual void flagsChanged(NSEvent* event) { (void)event; }
  virtual void scrollWheel(NSEvent* event) { (void)event; }
  // Touches reach a view only while it accepts touch events.
  virtual void touchesBeganWithEvent(NSEvent* event) { (void)event; }
  virtual void touchesMovedWithEvent(NSEvent* event) { (void)event; }
  virtual void touchesEndedWithEvent(NSEvent* event) { (void)event; }
  virtual void touchesCancelledWithEvent(NSEvent* event) { (void)event; }

  // Every OpenGL view of `window`'s views (test hooks and the control socket).
  static std::vector<NSOpenGLView*> InWindow(NSWindow* window);

 private:
  // Where the view's origin is in its window.
  NSPoint OriginInWindow() const;
  void ShowWidget();

  NSOpenGLPixelFormat* format_ = nullptr;  // retained
  NSOpenGLContext* context_ = nullptr;     // retained
  bool best_resolution_ = false;
  bool accepts_touch_events_ = false;
  void* area_ = nullptr;  // GtkWidget* drawing the frames
};
