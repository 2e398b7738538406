// The application's dock icon: only its badge, recorded in the platform
// journal as {"kind":"badge","label":text or null}.
#pragma once

#include "Foundation/NSObject.h"

class NSString;

class NSDockTile : public NSObject {
 public:
  ~NSDockTile() override;

  // nil or "" clears the badge.
  void setBadgeLabel(NSString* label);
  NSString* badgeLabel() const { return label_; }

 private:
  NSString* label_ = nullptr;
};
