// Images handed to the client (favicons). The framework makes none yet.
#pragma once

#include "include/cef_base.h"

class CefImage : public virtual CefBaseRefCounted {
 public:
  virtual bool IsEmpty() = 0;
  virtual size_t GetWidth() = 0;
  virtual size_t GetHeight() = 0;
};
