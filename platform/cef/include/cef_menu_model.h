// A context menu while it is being built. The framework makes none yet.
#pragma once

#include "include/cef_base.h"

class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  virtual size_t GetCount() = 0;
  virtual bool Clear() = 0;
  virtual bool AddSeparator() = 0;
  virtual bool AddItem(int command_id, const CefString& label) = 0;
  virtual int GetCommandIdAt(size_t index) = 0;
};
