// The plug-in list and content-decryption-module registration, forwarded
// through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_web_plugin.h"
#include "wrapper/FrameworkLibrary.h"

// Without a table the call does nothing and the callback is not run from here. A null callback is
// passed on as a null pointer.
void CefRegisterWidevineCdm(const CefString& path, CefRefPtr<CefRegisterCdmCallback> callback) {
  if (const CefServicesEntryTable* table = cef_wrapper::ServicesTable())
    table->register_widevine_cdm(path.ToString(), callback.get());
}

// With a null visitor or no table this returns without a visit, and the caller gets no sign of it.
void CefVisitWebPluginInfo(CefRefPtr<CefWebPluginInfoVisitor> visitor) {
  if (!visitor) return;
  if (const CefServicesEntryTable* table = cef_wrapper::ServicesTable())
    table->visit_web_plugin_info(visitor.get());
}
