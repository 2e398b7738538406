/*
 * Registers the services module during static construction, and ties the cookie store and the
 * global cookie manager to the framework's start-up and shutdown.
 */
#include "framework/services/ServicesModule.h"

#include "framework/services/CookieManagerImpl.h"
#include "framework/services/CookieStore.h"

namespace cef_framework {

namespace {
struct Registration {
  Registration() { RegisterFrameworkModule(&ServicesModule::Get()); }
} g_registration;
}  // namespace

ServicesModule& ServicesModule::Get() {
  static ServicesModule module;
  return module;
}

void ServicesModule::OnInitialize(const CefSettings& settings, CefRefPtr<CefApp> /*app*/) {
  // Opened before the manager is set, so a caller that gets a manager finds Open already done.
  CookieStore::Global().Open(settings.cache_path.ToString());
  std::lock_guard<std::mutex> guard(lock_);
  manager_ = new CookieManagerImpl();
}

void ServicesModule::OnShutdown() {
  CefRefPtr<CefCookieManager> manager;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapped into a local, so the reference is released only after the lock is free.
    manager.swap(manager_);
  }
  CookieStore::Global().Close();
}

CefRefPtr<CefCookieManager> ServicesModule::CookieManager() {
  std::lock_guard<std::mutex> guard(lock_);
  return manager_;
}

}  // namespace cef_framework
