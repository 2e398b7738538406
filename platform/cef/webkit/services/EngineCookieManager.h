// The global cookie manager over the engine's. Any thread: a call is checked
// where it is made (refused ones return false and never call back), runs
// against the engine on the main loop, and reports back on the IO thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_cookie.h"
#include "services/EngineCookieJar.h"

namespace cef_webkit {

class EngineCookieManager : public CefCookieManager, private cef_framework::LiveObject {
 public:
  EngineCookieManager() = default;

  // Lower case, without repeats.
  std::vector<std::string> SupportedSchemes();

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
  ~EngineCookieManager() override = default;

  // The visitor's one reference, dropped on the IO thread after the visit.
  using VisitorHolder = std::shared_ptr<CefRefPtr<CefCookieVisitor>>;
  // Main loop: hands `list` to the visitor on the IO thread.
  static void VisitOnIo(SharedCookieList list, VisitorHolder visitor);
  // IO thread: offers `list` to the visitor until it stops; what it deletes
  // goes back to the engine.
  static void Visit(const CookieList& list, CefCookieVisitor* visitor);

  std::mutex lock_;
  std::vector<std::string> schemes_{"http", "https"};

  IMPLEMENT_REFCOUNTING(EngineCookieManager);
  DISALLOW_COPY_AND_ASSIGN(EngineCookieManager);
};

}  // namespace cef_webkit
