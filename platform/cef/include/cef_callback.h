// Generic callbacks handed to asynchronous framework calls.
#pragma once

#include "include/cef_base.h"

// Lets a paused operation go on or stop; implemented by the framework.
class CefCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

// Told once that an asynchronous operation finished.
class CefCompletionCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnComplete() = 0;
};
