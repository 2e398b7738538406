// Cursors: a few shared shapes; `set` makes one current. Nothing is drawn.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

class NSCursor : public NSObject {
 public:
  static NSCursor* arrowCursor();
  static NSCursor* IBeamCursor();
  static NSCursor* pointingHandCursor();
  static NSCursor* crosshairCursor();
  static NSCursor* currentCursor();
  static void hide();
  static void unhide();

  void set();

  explicit NSCursor(std::string shape) : shape_(std::move(shape)) {}
  const std::string& Shape() const { return shape_; }
  static bool IsHidden();
  // A cursor of a shape AppKit has no method for (the browser's "wait",
  // "help"), made once and kept for the process, so it can be made current.
  static NSCursor* SharedCursorWithShape(const std::string& shape);

 private:
  std::string shape_;
};
