/*
 * Holds one retained image and tells the view widget whenever the image or its scaling is set.
 */
#include "AppKit/NSImageView.h"

#include "AppKit/NSImage.h"
#include "ViewWidget.h"

NSImageView::~NSImageView() {
  if (image_ != nullptr) image_->release();
}

NSImageView* NSImageView::initWithFrame(NSRect frame) {
  NSControl::initWithFrame(frame);
  return this;
}

void NSImageView::setImage(NSImage* image) {
  // Retaining first keeps the image alive when it is the one already held.
  if (image != nullptr) image->retain();
  if (image_ != nullptr) image_->release();
  image_ = image;
  platform::ViewWidget::ContentChanged(this);
}

void NSImageView::setImageScaling(NSImageScaling scaling) {
  image_scaling_ = scaling;
  platform::ViewWidget::ContentChanged(this);
}
