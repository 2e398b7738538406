/*
 * Stores a tracking rectangle with its options, owner and user info.
 */
#include "AppKit/NSTrackingArea.h"

#include "Foundation/NSDictionary.h"

NSTrackingArea::~NSTrackingArea() {
  if (user_info_ != nullptr) user_info_->release();
}

NSTrackingArea* NSTrackingArea::initWithRect_options_owner_userInfo(NSRect rect,
                                                                    NSTrackingAreaOptions options,
                                                                    id owner,
                                                                    NSDictionary* user_info) {
  rect_ = rect;
  options_ = options;
  // Kept without a retain, so the owner must stay alive for as long as it is used.
  owner_ = owner;
  // Retaining before releasing keeps the dictionary alive when the old and new ones are the same.
  if (user_info != nullptr) user_info->retain();
  if (user_info_ != nullptr) user_info_->release();
  user_info_ = user_info;
  return this;
}
