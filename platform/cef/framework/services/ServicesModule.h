// Start-up and shutdown of the services: the cookie store opens with the
// settings' cache path, and the global cookie manager lives in between.
#pragma once

#include <mutex>

#include "framework/FrameworkModule.h"
#include "include/cef_cookie.h"

namespace cef_framework {

class ServicesModule : public FrameworkModule {
 public:
  static ServicesModule& Get();

  int Order() const override { return 10; }
  void OnInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) override;
  void OnShutdown() override;

  // Null unless the framework runs.
  CefRefPtr<CefCookieManager> CookieManager();

 private:
  ServicesModule() = default;

  std::mutex lock_;
  CefRefPtr<CefCookieManager> manager_;
};

}  // namespace cef_framework
