// Custom URL schemes, registered during CefInitialize.
#pragma once

#include "include/cef_base.h"

typedef enum {
  CEF_SCHEME_OPTION_NONE = 0,
  CEF_SCHEME_OPTION_STANDARD = 1 << 0,
  CEF_SCHEME_OPTION_LOCAL = 1 << 1,
  CEF_SCHEME_OPTION_DISPLAY_ISOLATED = 1 << 2,
  CEF_SCHEME_OPTION_SECURE = 1 << 3,
  CEF_SCHEME_OPTION_CORS_ENABLED = 1 << 4,
  CEF_SCHEME_OPTION_CSP_BYPASSING = 1 << 5,
  CEF_SCHEME_OPTION_FETCH_ENABLED = 1 << 6,
} cef_scheme_options_t;

// Lent to CefApp::OnRegisterCustomSchemes; refuses every call after it returns.
class CefSchemeRegistrar : public CefBaseScoped {
 public:
  // False for an invalid or already registered name, or unknown option bits.
  virtual bool AddCustomScheme(const CefString& scheme_name, int options) = 0;
};
