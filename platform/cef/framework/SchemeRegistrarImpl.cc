/*
 * Passes custom schemes on to the registry between Open and Close, and logs and refuses them at
 * other times. It starts closed.
 */
#include "framework/SchemeRegistrarImpl.h"

#include "framework/FrameworkLog.h"

namespace cef_framework {

SchemeRegistrarImpl::SchemeRegistrarImpl(CustomSchemeRegistry* registry)
    : registry_(registry), open_(false) {}

void SchemeRegistrarImpl::Open() { open_ = true; }

void SchemeRegistrarImpl::Close() { open_ = false; }

bool SchemeRegistrarImpl::AddCustomScheme(const CefString& scheme_name, int options) {
  if (!open_) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "AddCustomScheme refused outside OnRegisterCustomSchemes");
    return false;
  }
  // False can also come from the registry itself, whose answer is returned as it is.
  return registry_->Add(scheme_name.ToString(), options);
}

}  // namespace cef_framework
