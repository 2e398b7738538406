// Setter helper for retained object fields.
#pragma once

namespace platform {

// Retains `value`, releases the old one, stores `value` (either may be nil).
template <class T>
void AssignRetained(T*& slot, T* value) {
  if (value != nullptr) value->retain();
  if (slot != nullptr) slot->release();
  slot = value;
}

}  // namespace platform
