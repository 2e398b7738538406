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

class CefBrowser;
class CefFrame;
class CefRequest;
class CefResourceHandler;

// Makes the handlers of one scheme (and domain). IO thread.
class CefSchemeHandlerFactory : public virtual CefBaseRefCounted {
 public:
  // `browser` and `frame` are null for requests of no browser. Null lets the
  // request go on as if no factory were registered.
  virtual CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame,
                                               const CefString& scheme_name,
                                               CefRefPtr<CefRequest> request) = 0;
};

// Any thread. For "http" and "https" `domain_name` names the host the
// factory serves (empty: every host); a second registration for the same
// scheme and domain replaces the first, a null factory removes it. False
// when the framework is not running.
bool CefRegisterSchemeHandlerFactory(const CefString& scheme_name, const CefString& domain_name,
                                     CefRefPtr<CefSchemeHandlerFactory> factory);
bool CefClearSchemeHandlerFactories();
