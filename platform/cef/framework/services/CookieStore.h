// The process's one cookie store. Thread-safe: the HTTP loader reads and
// feeds it from any thread; the manager API writes it on the IO thread.
// With a cache path set, cookies with an expiry are kept in a file there
// (mode 0600), loaded at start-up and rewritten on flush and at shutdown.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/services/CanonicalCookie.h"
#include "include/cef_cookie.h"

namespace cef_framework {

class CookieStore {
 public:
  static CookieStore& Global();

  // --- For the HTTP loader (any thread) ---

  // The Cookie request header's value for `url` ("a=1; b=2"), empty when no
  // cookie applies: secure cookies only over https, expired ones never.
  std::string CookieHeaderFor(const std::string& url);
  // Stores each Set-Cookie header value of a response from `url`. Malformed
  // lines and domains that do not match the host are refused with a log line.
  void StoreResponseCookies(const std::string& url, const std::vector<std::string>& set_cookie_values);

  // --- For the manager and tests ---

  // False (and logged) when `cookie_line` is malformed or refused.
  bool SetFromHeader(const std::string& url, const std::string& cookie_line);
  // False when the scheme is not supported, the domain does not match the
  // host, or the name or value is malformed.
  bool SetCookie(const std::string& url, const CefCookie& cookie);
  // What SetCookie would answer now, without storing; refusals are logged.
  bool Accepts(const std::string& url, const CefCookie& cookie);
  // Every live cookie, by domain then path then name.
  std::vector<CefCookie> AllCookies();
  // The live cookies a request to `url` carries, longest path first.
  std::vector<CefCookie> CookiesForUrl(const std::string& url, bool include_http_only);
  // Removes the cookies that match `url` (all when empty), only those named
  // `name` when not empty; the number removed.
  int Delete(const std::string& url, const std::string& name);
  // Removes one exact cookie (name, domain, path) as a visitor returns it.
  bool DeleteExact(const CefCookie& cookie);

  void SetSupportedSchemes(const std::vector<std::string>& schemes);
  std::vector<std::string> SupportedSchemes();

  // Sets the folder of the cookie file and loads it (a damaged file is
  // ignored with a log line); empty: memory only. Forgets what was held.
  void Open(const std::string& cache_path);
  // Writes the cookies with an expiry, atomically; true when written or
  // nothing to do without a folder.
  bool Flush();
  // Flushes and forgets everything (CefShutdown).
  void Close();

  // The cookie file for `cache_path`.
  static std::string FilePath(const std::string& cache_path);

 private:
  CookieStore();

  // Callers hold lock_.
  bool SchemeSupported(const std::string& scheme) const;
  void PurgeExpired(int64_t now_ms);
  // Replaces a cookie of the same key (keeping its creation time); an
  // expired one only deletes.
  void Insert(CanonicalCookie cookie, int64_t now_ms);
  void EvictBeyondLimits(const std::string& domain);
  // Indexes into cookies_, longest path first, then oldest first.
  std::vector<size_t> Matching(const CookieUrl& url, bool include_http_only);

  std::mutex lock_;
  std::vector<CanonicalCookie> cookies_;
  std::vector<std::string> schemes_;
  std::string file_;
  // Keeps two flushes from racing to rename older data over newer.
  std::mutex flush_lock_;
};

}  // namespace cef_framework
