// Counts the framework objects alive anywhere, so the library is never
// unloaded under an object the program still holds.
#pragma once

#include <atomic>

namespace cef_framework {

class LiveObject {
 public:
  static int Count();

 protected:
  LiveObject();
  LiveObject(const LiveObject&);
  ~LiveObject();
  LiveObject& operator=(const LiveObject&) = default;
};

}  // namespace cef_framework
