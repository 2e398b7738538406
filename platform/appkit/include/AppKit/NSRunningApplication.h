// An application this program started.
#pragma once

#include <sys/types.h>

#include "Foundation/NSObject.h"

// Wraps the process id given at construction; nothing here starts, watches or ends that process.
class NSRunningApplication : public NSObject {
 public:
  explicit NSRunningApplication(pid_t pid) : pid_(pid) {}
  pid_t processIdentifier() const { return pid_; }

 private:
  pid_t pid_;
};
