// A region of a view whose mouse events go to an owner. Only recorded.
#pragma once

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

class NSDictionary;

typedef NSUInteger NSTrackingAreaOptions;
enum : NSTrackingAreaOptions {
  NSTrackingMouseEnteredAndExited = 0x01,
  NSTrackingMouseMoved = 0x02,
  NSTrackingCursorUpdate = 0x04,
  NSTrackingActiveWhenFirstResponder = 0x10,
  NSTrackingActiveInKeyWindow = 0x20,
  NSTrackingActiveInActiveApp = 0x40,
  NSTrackingActiveAlways = 0x80,
  NSTrackingInVisibleRect = 0x200,
};

class NSTrackingArea : public NSObject {
 public:
  NSTrackingArea() = default;
  ~NSTrackingArea() override;

  // The owner is not retained; the user info is.
  NSTrackingArea* initWithRect_options_owner_userInfo(NSRect rect, NSTrackingAreaOptions options,
                                                      id owner, NSDictionary* user_info);

  NSRect rect() const { return rect_; }
  NSTrackingAreaOptions options() const { return options_; }
  id owner() const { return owner_; }
  NSDictionary* userInfo() const { return user_info_; }

 private:
  NSRect rect_;
  NSTrackingAreaOptions options_ = 0;
  id owner_ = nullptr;
  NSDictionary* user_info_ = nullptr;
};
