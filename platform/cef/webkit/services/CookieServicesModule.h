// The global cookie manager's life: made in CefInitialize once the engine's
// context stands, released at CefShutdown after the engine has answered the
// calls still in flight.
#pragma once

#include <mutex>

#include "framework/FrameworkModule.h"
#include "services/EngineCookieManager.h"

namespace cef_webkit {

class CookieServicesModule : public cef_framework::FrameworkModule {
 public:
  static CookieServicesModule& Get();

  int Order() const override { return 10; }
  void OnInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) override;
  void OnShutdown() override;

  // Null unless the framework runs. Any thread.
  CefRefPtr<EngineCookieManager> CookieManager();

 private:
  CookieServicesModule() = default;

  std::mutex lock_;
  CefRefPtr<EngineCookieManager> manager_;
};

}  // namespace cef_webkit
