// The global cookie manager: every call runs on the IO thread against the
// cookie store, and every callback hears back there.
#pragma once

#include "framework/LiveObject.h"
#include "include/cef_cookie.h"

namespace cef_framework {

class CookieManagerImpl : public CefCookieManager, private LiveObject {
 public:
  CookieManagerImpl() = default;

  void SetSupportedSchemes(const std::vector<CefString>& schemes,
                           CefRefPtr<CefCompletionCallback> callback) override;
  bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override;
  bool VisitUrlCookies(const CefString& url, bool includeHttpOnly,
                       CefRefPtr<CefCookieVisitor> visitor) override;
  bool SetCookie(const CefString& url, const CefCookie& cookie,
                 CefRefPtr<CefSetCookieCallback> callback) override;
  bool DeleteCookies(const CefString& url, const CefString& cookie_name,
                     CefRefPtr<CefDeleteCookiesCallback> callback) override;
  bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override;

 private:
  ~CookieManagerImpl() override = default;

  // IO thread: offers `cookies` to the visitor until it stops.
  static void Visit(const std::vector<CefCookie>& cookies, CefRefPtr<CefCookieVisitor> visitor);

  IMPLEMENT_REFCOUNTING(CookieManagerImpl);
  DISALLOW_COPY_AND_ASSIGN(CookieManagerImpl);
};

}  // namespace cef_framework
