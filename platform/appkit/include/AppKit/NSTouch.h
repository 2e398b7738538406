// One finger on a touch surface, as a touch event carries it: the identity
// stays the same object for the finger's whole contact, the position is
// normalised to the surface (0 to 1, origin at the bottom left).
#pragma once

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

typedef NSUInteger NSTouchPhase;
enum : NSTouchPhase {
  NSTouchPhaseBegan = 1,
  NSTouchPhaseMoved = 2,
  NSTouchPhaseStationary = 4,
  NSTouchPhaseEnded = 8,
  NSTouchPhaseCancelled = 16,
  NSTouchPhaseTouching = NSTouchPhaseBegan | NSTouchPhaseMoved | NSTouchPhaseStationary,
  NSTouchPhaseAny = NSUIntegerMax,
};

class NSTouch : public NSObject {
 public:
  // Retains `identity`.
  NSTouch(id identity, NSPoint normalized_position, NSTouchPhase phase);
  ~NSTouch() override;

  id identity() const { return identity_; }
  NSPoint normalizedPosition() const { return normalized_position_; }
  NSTouchPhase phase() const { return phase_; }

 private:
  id identity_;
  NSPoint normalized_position_;
  NSTouchPhase phase_;
};
