// Receives a text the framework produces asynchronously (a frame's source
// or text), once, on the UI thread.
#pragma once

#include "include/cef_base.h"

class CefStringVisitor : public virtual CefBaseRefCounted {
 public:
  virtual void Visit(const CefString& string) = 0;
};
