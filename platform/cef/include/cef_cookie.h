// The cookie store as the program sees it: one global manager whose calls
// run on the IO thread and report back there.
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/internal/cef_time.h"

struct CefCookie {
  CefString name;
  CefString value;
  // Empty for a host-only cookie; a leading dot is optional.
  CefString domain;
  // Empty: the folder of the URL it is set for (RFC 6265 default path).
  CefString path;
  // Sent only over https.
  int secure = 0;
  // Hidden from page scripts.
  int httponly = 0;
  CefTime creation;
  CefTime last_access;
  // A cookie without an expiry is a session cookie: never saved to disk.
  int has_expires = 0;
  CefTime expires;
};

class CefCookieVisitor : public virtual CefBaseRefCounted {
 public:
  // IO thread, once per cookie; `count` is 0-based of `total`. Setting
  // `deleteCookie` removes it; returning false stops the visit.
  virtual bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) = 0;
};

class CefSetCookieCallback : public virtual CefBaseRefCounted {
 public:
  // IO thread.
  virtual void OnComplete(bool success) = 0;
};

class CefDeleteCookiesCallback : public virtual CefBaseRefCounted {
 public:
  // IO thread.
  virtual void OnComplete(int num_deleted) = 0;
};

class CefCookieManager : public virtual CefBaseRefCounted {
 public:
  // The manager, once the framework is initialised; null before and after.
  // `callback`, if given, is told on the UI thread once the stored cookies
  // are loaded.
  static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);
  // A manager that keeps no cookie and gives none to requests; null while
  // the framework is not running.
  static CefRefPtr<CefCookieManager> GetBlockingManager();

  // Replaces the schemes cookies are kept for ("http" and "https" unless
  // changed). `callback`, if given, is told on the IO thread.
  virtual void SetSupportedSchemes(const std::vector<CefString>& schemes,
                                   CefRefPtr<CefCompletionCallback> callback) = 0;

  // Every cookie, by domain, path and name. False when the visit cannot
  // start; the visitor is then never called. Otherwise it is let go on the
  // IO thread once the visit ends, also when there was nothing to visit.
  virtual bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) = 0;
  // The cookies a request to `url` would carry, longest path first.
  virtual bool VisitUrlCookies(const CefString& url, bool includeHttpOnly,
                               CefRefPtr<CefCookieVisitor> visitor) = 0;

  // Stores `cookie` as if `url` had set it; the callback hears on the IO
  // thread whether it was stored. Refused at once, with false and without a
  // callback (the log says why): an unsupported scheme, a URL without a host,
  // a domain that does not match the URL's host, an empty or malformed name
  // or value (control characters, name and value past 4096 bytes), a secure
  // cookie for a URL that is not https, or an expiry that is no valid time.
  virtual bool SetCookie(const CefString& url, const CefCookie& cookie,
                         CefRefPtr<CefSetCookieCallback> callback) = 0;

  // Empty `url`: every cookie. Else every cookie of `url`'s host, whatever
  // its path or secure flag. Only those named `cookie_name` when that is not
  // empty. The callback hears the number deleted.
  virtual bool DeleteCookies(const CefString& url, const CefString& cookie_name,
                             CefRefPtr<CefDeleteCookiesCallback> callback) = 0;

  // Writes the persistent cookies to the cache folder now (nothing without
  // a cache path); `callback` is told on the IO thread when done.
  virtual bool FlushStore(CefRefPtr<CefCompletionCallback> callback) = 0;
};
