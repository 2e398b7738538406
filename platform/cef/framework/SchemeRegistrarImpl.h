// The registrar lent to OnRegisterCustomSchemes. It outlives the call so that
// a kept pointer is refused rather than dangling.
#pragma once

#include <atomic>

#include "framework/CustomSchemeRegistry.h"
#include "include/cef_scheme.h"

namespace cef_framework {

class SchemeRegistrarImpl : public CefSchemeRegistrar {
 public:
  explicit SchemeRegistrarImpl(CustomSchemeRegistry* registry);

  void Open();
  void Close();

  bool AddCustomScheme(const CefString& scheme_name, int options) override;

 private:
  CustomSchemeRegistry* registry_;
  std::atomic<bool> open_;
};

}  // namespace cef_framework
