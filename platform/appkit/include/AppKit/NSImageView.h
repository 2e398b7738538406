// A control showing an image, optionally animating it; a GtkImage shows
// the image's pixels.
#pragma once

#include "AppKit/NSButton.h"
#include "AppKit/NSControl.h"

class NSImage;

class NSImageView : public NSControl {
 public:
  ~NSImageView() override;

  NSImageView* initWithFrame(NSRect frame) override;

  NSImage* image() const { return image_; }
  void setImage(NSImage* image);
  BOOL animates() const { return animates_; }
  void setAnimates(BOOL flag) { animates_ = flag; }
  NSImageScaling imageScaling() const { return image_scaling_; }
  void setImageScaling(NSImageScaling scaling);

 private:
  NSImage* image_ = nullptr;
  NSImageScaling image_scaling_ = NSImageScaleProportionallyDown;
  bool animates_ = true;
};
