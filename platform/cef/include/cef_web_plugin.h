// The registered plug-ins, and the registration of content-decryption
// modules. No module can run here: a registration is recorded and then
// reported as not supported.
#pragma once

#include "include/cef_base.h"

// What the framework knows of a registered plug-in.
class CefWebPluginInfo : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetName() = 0;
  virtual CefString GetPath() = 0;
  virtual CefString GetVersion() = 0;
  virtual CefString GetDescription() = 0;
};

class CefWebPluginInfoVisitor : public virtual CefBaseRefCounted {
 public:
  // UI thread, once per registered plug-in, `count` from 0 up to `total` - 1.
  // False stops the visit.
  virtual bool Visit(CefRefPtr<CefWebPluginInfo> info, int count, int total) = 0;
};

// Any thread. Visits the registered plug-ins on the UI thread, then lets the
// visitor go.
void CefVisitWebPluginInfo(CefRefPtr<CefWebPluginInfoVisitor> visitor);

typedef enum {
  CEF_CDM_REGISTRATION_ERROR_NONE,
  // The folder lacks the expected files or they are damaged.
  CEF_CDM_REGISTRATION_ERROR_INCORRECT_CONTENTS,
  // The module is of a version or kind this program cannot use.
  CEF_CDM_REGISTRATION_ERROR_INCOMPATIBLE,
  // This platform runs no such module.
  CEF_CDM_REGISTRATION_ERROR_NOT_SUPPORTED,
} cef_cdm_registration_error_t;

class CefRegisterCdmCallback : public virtual CefBaseRefCounted {
 public:
  // UI thread, once. `error_message` is empty for CEF_CDM_REGISTRATION_ERROR_NONE.
  virtual void OnCdmRegistrationComplete(cef_cdm_registration_error_t result,
                                         const CefString& error_message) = 0;
};

// Any thread. `path` is the module's folder; `callback` may be null.
void CefRegisterWidevineCdm(const CefString& path, CefRefPtr<CefRegisterCdmCallback> callback);
