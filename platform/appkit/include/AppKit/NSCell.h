// The part of a control that holds how its text is laid out.
#pragma once

#include "Foundation/NSObject.h"

class NSCell : public NSObject {
 public:
  BOOL wraps() const { return wraps_; }
  void setWraps(BOOL flag) { wraps_ = flag; }
  BOOL isScrollable() const { return scrollable_; }
  void setScrollable(BOOL flag) { scrollable_ = flag; }

 private:
  bool wraps_ = true;
  bool scrollable_ = false;
};
