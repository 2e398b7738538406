// Push buttons: title, images, border, image scaling; performClick sends
// the action when the button is enabled. Shown by a GtkButton whose clicks
// are performClick.
#pragma once

#include "AppKit/NSControl.h"

class NSImage;
class NSString;

enum NSImageScaling : NSUInteger {
  NSImageScaleProportionallyDown = 0,
  NSImageScaleAxesIndependently = 1,
  NSImageScaleNone = 2,
  NSImageScaleProportionallyUpOrDown = 3,
};

class NSButton : public NSControl {
 public:
  NSButton() = default;
  ~NSButton() override;

  NSButton* initWithFrame(NSRect frame) override;

  NSString* title() const;  // "" when never set
  void setTitle(NSString* title);
  NSImage* image() const { return image_; }
  void setImage(NSImage* image);
  NSImage* alternateImage() const { return alternate_image_; }
  void setAlternateImage(NSImage* image);
  BOOL isBordered() const { return bordered_; }
  void setBordered(BOOL flag);
  NSImageScaling imageScaling() const { return image_scaling_; }
  void setImageScaling(NSImageScaling scaling);

  // As a click by the user: nothing while disabled.
  void performClick(id sender);

 private:
  NSString* title_ = nullptr;
  NSImage* image_ = nullptr;
  NSImage* alternate_image_ = nullptr;
  NSImageScaling image_scaling_ = NSImageScaleProportionallyDown;
  bool bordered_ = true;
};
