// A toolbar button with a normal, a hover and a disabled picture.
#pragma once

#include "AppKit/NSButton.h"

class NSEvent;
class NSImage;
class NSString;
class NSTrackingArea;

class MyNSButton : public NSButton {
 public:
  MyNSButton() = default;

  // Pictures by name from the application's resources.
  void setButtonImage_hover_disable_tip(NSString* normal, NSString* hover, NSString* disable,
                                        NSString* tip);
  void setHover(BOOL hover);
  // An inactive button shows its disabled picture and takes no clicks.
  void setActive(BOOL active);
  BOOL isHover() const { return hover_; }
  BOOL isActive() const { return active_; }

  void updateTrackingAreas() override;
  void mouseEntered(NSEvent* event) override;
  void mouseExited(NSEvent* event) override;
  BOOL acceptsFirstResponder() const override { return NO; }

 private:
  ~MyNSButton() override;

  NSImage* imgNormal = nullptr;
  NSImage* imgHover = nullptr;
  NSImage* imgDisable = nullptr;
  bool hover_ = false;
  bool active_ = false;
  NSTrackingArea* mouseTrackingArea = nullptr;
};
