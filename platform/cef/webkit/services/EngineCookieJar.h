// The engine's cookie manager as the framework drives it. Each call goes to
// the engine's network process and is answered later on the main loop, in
// the order the calls were made. UI (main) thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "include/cef_cookie.h"
#include "services/CookieCheck.h"

namespace cef_webkit {

// Cookies as the framework shows them, beside the engine's own records (which
// deleting them needs). Handed to the IO thread for visits, read-only there.
struct CookieList {
  std::vector<CefCookie> cookies;
  std::vector<SoupCookiePtr> engine;
};
using SharedCookieList = std::shared_ptr<CookieList>;

class EngineCookieJar {
 public:
  static EngineCookieJar& Get();

  // Each `done` runs on the main loop; at once with a failure when the engine
  // is not running.
  void Add(SoupCookiePtr cookie, std::function<void(bool)> done);
  // Every cookie, by domain, path and name.
  void GetAll(std::function<void(SharedCookieList)> done);
  // The cookies a request to `url` carries (HttpOnly ones too), longest path
  // first.
  void GetForUrl(const std::string& url, std::function<void(SharedCookieList)> done);
  // Deletes each of `cookies` (records from GetAll or GetForUrl).
  void Delete(std::vector<SoupCookiePtr> cookies, std::function<void(int)> done);
  // Empty `url`: every cookie, else those of its host whatever their path;
  // only those named `name` when it is not empty.
  void DeleteMatching(const std::string& url, const std::string& name,
                      std::function<void(int)> done);
  // Runs `done` once every call made before has been answered.
  void AfterPending(std::function<void()> done);

  // Runs the main context until every call made so far has been answered, or
  // `seconds` have passed (shutdown: the engine's writes must not be lost).
  void Drain(double seconds);

 private:
  EngineCookieJar() = default;

  static WebKitCookieManager* Manager();
  // The engine takes cookies for http(s) addresses only; others go by host.
  static std::string EngineUrl(const std::string& url);
  static SharedCookieList ToList(GList* engine_cookies);
  CefCookie ToCefCookie(SoupCookie* cookie) const;
  static std::string Key(SoupCookie* cookie);

  // Calls in flight, by number; a barrier waits for those below its mark.
  uint64_t Begin();
  void End(uint64_t call);

  uint64_t next_call_ = 1;
  std::set<uint64_t> unfinished_;
  std::vector<std::pair<uint64_t, std::function<void()>>> barriers_;
  // When cookies set here were first set, and in which order: the engine
  // does not say.
  struct Creation {
    CefTime time;
    uint64_t order = 0;
  };
  std::map<std::string, Creation> creation_;
  uint64_t next_creation_ = 1;

  EngineCookieJar(const EngineCookieJar&) = delete;
  EngineCookieJar& operator=(const EngineCookieJar&) = delete;
};

}  // namespace cef_webkit
