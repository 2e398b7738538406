// A notification for the user: its texts and picture.
#pragma once

#include "Foundation/NSObject.h"

// Holds the three texts and the image of one notification, each null until its setter is called;
// nothing here delivers or shows it.
class NSImage;
class NSString;

class NSUserNotification : public NSObject {
 public:
  ~NSUserNotification() override;

  // Returns the field as it is, so callers must expect null for a title never set.
  NSString* title() const { return title_; }
  void setTitle(NSString* text);
  NSString* subtitle() const { return subtitle_; }
  void setSubtitle(NSString* text);
  NSString* informativeText() const { return informative_text_; }
  void setInformativeText(NSString* text);
  NSImage* contentImage() const { return content_image_; }
  void setContentImage(NSImage* image);

 private:
  NSString* title_ = nullptr;
  NSString* subtitle_ = nullptr;
  NSString* informative_text_ = nullptr;
  NSImage* content_image_ = nullptr;
};
