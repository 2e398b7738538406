// An extension loaded into a request context: a folder with a manifest,
// served under "chrome-extension://" + its identifier + "/".
#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

class CefExtension : public virtual CefBaseRefCounted {
 public:
  // The same for the same folder, in every run.
  virtual CefString GetIdentifier() = 0;
  // The folder the extension was loaded from.
  virtual CefString GetPath() = 0;
  virtual CefRefPtr<CefDictionaryValue> GetManifest() = 0;
};
