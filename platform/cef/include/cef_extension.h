// An extension loaded into a request context. The framework loads none yet,
// so browser hosts answer no extension.
#pragma once

#include "include/cef_base.h"

class CefExtension : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetIdentifier() = 0;
  // The folder the extension was loaded from.
  virtual CefString GetPath() = 0;
};
