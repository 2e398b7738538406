/*
 * Keeps one touch's identity, position and phase, and owns a reference to the identity.
 */
#include "AppKit/NSTouch.h"

NSTouch::NSTouch(id identity, NSPoint normalized_position, NSTouchPhase phase)
    : identity_(identity ? identity->retain() : nil),
      normalized_position_(normalized_position),
      phase_(phase) {}

NSTouch::~NSTouch() {
  if (identity_) identity_->release();
}
