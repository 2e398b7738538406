/*
 * Registers one process-wide module with the framework during static initialisation and holds the
 * cookie manager from initialize to shutdown. Shutdown drains the engine's outstanding cookie
 * calls before it takes the lock.
 */
#include "services/CookieServicesModule.h"

namespace cef_webkit {

namespace {

// Long enough for the engine's network process to write what it was given.
constexpr double kShutdownDrainSeconds = 5.0;

struct Registration {
  Registration() { cef_framework::RegisterFrameworkModule(&CookieServicesModule::Get()); }
} g_registration;

}  // namespace

CookieServicesModule& CookieServicesModule::Get() {
  static CookieServicesModule module;
  return module;
}

void CookieServicesModule::OnInitialize(const CefSettings& /*settings*/,
                                        CefRefPtr<CefApp> /*app*/) {
  std::lock_guard<std::mutex> guard(lock_);
  manager_ = new EngineCookieManager();
}

void CookieServicesModule::OnShutdown() {
  EngineCookieJar::Get().Drain(kShutdownDrainSeconds);
  // Declared before the guard, so it is destroyed after the lock is released: the last reference
  // never goes while lock_ is held.
  CefRefPtr<EngineCookieManager> manager;
  std::lock_guard<std::mutex> guard(lock_);
  manager.swap(manager_);
}

CefRefPtr<EngineCookieManager> CookieServicesModule::CookieManager() {
  std::lock_guard<std::mutex> guard(lock_);
  return manager_;
}

}  // namespace cef_webkit
