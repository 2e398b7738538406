/*
 * Runs cookie reads, writes and deletes against the engine's asynchronous cookie manager and
 * converts its records for the framework. A call takes a number from Begin, hands the engine a
 * heap-allocated closure through Pending, and gets its answer in Finish, which reports the result
 * and then calls End. The unfinished numbers let AfterPending hold a callback until older calls
 * are answered, and let Drain wait at shutdown. The creation_ map, filled by Add and cleared by
 * Delete, supplies the creation times and the age order that the engine's records lack. Nothing
 * here is locked, so calls and answers must share one thread.
 */
#include "services/EngineCookieJar.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <tuple>

#include "framework/FrameworkLog.h"
#include "ui/EngineContext.h"

namespace cef_webkit {

namespace {

// Takes ownership of `error` and frees it; null means the call succeeded and nothing is logged.
void LogEngineError(const char* call, GError* error) {
  if (!error) return;
  cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                                     std::string("cookie manager: ") + call + " failed: " +
                                         error->message);
  g_error_free(error);
}

// One engine call's answer, run once on the main loop.
struct PendingCall {
  std::function<void(WebKitCookieManager*, GAsyncResult*)> finish;
};

// The callback given to each engine call here. The unique_ptr takes back what Pending allocated,
// so the closure is freed after it has run, and one Pending result must serve exactly one engine
// call.
void Finish(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  call->finish(WEBKIT_COOKIE_MANAGER(source), result);
}

gpointer Pending(std::function<void(WebKitCookieManager*, GAsyncResult*)> finish) {
  return new PendingCall{std::move(finish)};
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char gives for bytes above 127.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string WithoutDot(const std::string& domain) {
  return !domain.empty() && domain[0] == '.' ? domain.substr(1) : domain;
}

// The engine's database keeps expiry times in 32 bits: a later one would
// come back wrapped after a restart (2300 as 2028, 2100 as 1963, that is
// gone), so none is kept past the last time it can hold.
void ClampExpiry(SoupCookie* cookie) {
  // 2147483647 seconds is 2038-01-19 03:14:07 UTC. A cookie set to expire in 2100 is stored with
  // that time; one without an expiry, or with an earlier one, is left alone.
  constexpr gint64 kLatest = G_MAXINT32;
  GDateTime* expires = soup_cookie_get_expires(cookie);
  if (!expires || g_date_time_to_unix(expires) <= kLatest) return;
  GDateTime* latest = g_date_time_new_from_unix_utc(kLatest);
  soup_cookie_set_expires(cookie, latest);
  g_date_time_unref(latest);
}

// A cookie without an expiry is a session cookie and never counts as expired; one that expires
// exactly now does.
bool IsExpired(SoupCookie* cookie) {
  GDateTime* expires = soup_cookie_get_expires(cookie);
  if (!expires) return false;
  GDateTime* now = g_date_time_new_now_utc();
  const bool expired = g_date_time_compare(expires, now) <= 0;
  g_date_time_unref(now);
  return expired;
}

}  // namespace

EngineCookieJar& EngineCookieJar::Get() {
  // Never destroyed: answers may still arrive while the process exits.
  static EngineCookieJar* jar = new EngineCookieJar();
  return *jar;
}

// Records the creation time before the engine answers, so the entry exists even if the engine then
// reports a failure. Setting a cookie again under the same key keeps its first time and order, so
// a changed value does not move it in GetForUrl's sorting.
void EngineCookieJar::Add(SoupCookiePtr cookie, std::function<void(bool)> done) {
  WebKitCookieManager* manager = Manager();
  if (!manager) {
    done(false);
    return;
  }
  ClampExpiry(cookie.get());
  const std::string key = Key(cookie.get());
  if (IsExpired(cookie.get())) {
    // Setting a cookie that has already expired is the usual way to remove it. Forgetting its
    // entry makes a later cookie with the same key count as newly created.
    creation_.erase(key);
  } else if (!creation_.count(key)) {
    Creation& created = creation_[key];
    created.time.Now();
    created.order = next_creation_++;
  }
  const uint64_t call = Begin();
  // The engine copies the cookie before this returns.
  webkit_cookie_manager_add_cookie(
      manager, cookie.get(), nullptr, &Finish,
      Pending([this, call, done](WebKitCookieManager* source, GAsyncResult* result) {
        GError* error = nullptr;
        const bool added = webkit_cookie_manager_add_cookie_finish(source, result, &error);
        LogEngineError("add_cookie", error);
        // The result is reported before End, so a barrier waiting for this call runs after the
        // caller has heard its outcome. The other calls keep the same order.
        done(added);
        End(call);
      }));
}

void EngineCookieJar::GetAll(std::function<void(SharedCookieList)> done) {
  WebKitCookieManager* manager = Manager();
  if (!manager) {
    done(std::make_shared<CookieList>());
    return;
  }
  const uint64_t call = Begin();
  webkit_cookie_manager_get_all_cookies(
      manager, nullptr, &Finish,
      Pending([this, call, done](WebKitCookieManager* source, GAsyncResult* result) {
        GError* error = nullptr;
        SharedCookieList list =
            ToList(webkit_cookie_manager_get_all_cookies_finish(source, result, &error));
        LogEngineError("get_all_cookies", error);
        // By domain, path and name; the engine's own order is by domain only.
        std::vector<size_t> order(list->engine.size());
        // Sorts positions instead of the records themselves, then moves each record once into its
        // final place.
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto key = [&list](size_t i) {
          SoupCookie* cookie = list->engine[i].get();
          // The leading dot is dropped for comparison only, so \".example.com\" and
          // \"example.com\" sort together instead of all dotted domains coming first.
          return std::make_tuple(WithoutDot(soup_cookie_get_domain(cookie)),
                                 std::string(soup_cookie_get_path(cookie)),
                                 std::string(soup_cookie_get_name(cookie)));
        };
        std::stable_sort(order.begin(), order.end(),
                         [&key](size_t a, size_t b) { return key(a) < key(b); });
        SharedCookieList sorted = std::make_shared<CookieList>();
        for (size_t i : order) sorted->engine.push_back(std::move(list->engine[i]));
        // Built from the sorted records, so cookies[i] and engine[i] describe the same cookie.
        // Code that deletes by position depends on this pairing.
        for (const SoupCookiePtr& cookie : sorted->engine) {
          sorted->cookies.push_back(ToCefCookie(cookie.get()));
        }
        done(sorted);
        End(call);
      }));
}

void EngineCookieJar::GetForUrl(const std::string& url,
                                std::function<void(SharedCookieList)> done) {
  WebKitCookieManager* manager = Manager();
  if (!manager) {
    done(std::make_shared<CookieList>());
    return;
  }
  const uint64_t call = Begin();
  webkit_cookie_manager_get_cookies(
      manager, EngineUrl(url).c_str(), nullptr, &Finish,
      Pending([this, call, done](WebKitCookieManager* source, GAsyncResult* result) {
        GError* error = nullptr;
        SharedCookieList list =
            ToList(webkit_cookie_manager_get_cookies_finish(source, result, &error));
        LogEngineError("get_cookies", error);
        // Longest path first, then oldest first; cookies the engine had
        // before (from its database or a page) count as oldest.
        auto rank = [this](const SoupCookiePtr& cookie) {
          auto created = creation_.find(Key(cookie.get()));
          // The length is negated so that an ascending sort puts long paths first: \"/docs/api\"
          // gives -9 and comes before \"/\" with -1. At equal length, a cookie without an entry
          // ranks 0, ahead of recorded ones, whose order starts at 1.
          return std::make_pair(-static_cast<long>(std::strlen(soup_cookie_get_path(cookie.get()))),
                                created == creation_.end() ? 0 : created->second.order);
        };
        std::stable_sort(list->engine.begin(), list->engine.end(),
                         [&rank](const SoupCookiePtr& a, const SoupCookiePtr& b) {
                           return rank(a) < rank(b);
                         });
        for (const SoupCookiePtr& cookie : list->engine) {
          list->cookies.push_back(ToCefCookie(cookie.get()));
        }
        done(list);
        End(call);
      }));
}

// Sends one engine call per cookie but takes a single number for the whole batch, so a barrier or
// Drain waits for all of them. `done` gets the number of deletions the engine reported as
// successful, which can be less than the number requested.
void EngineCookieJar::Delete(std::vector<SoupCookiePtr> cookies, std::function<void(int)> done) {
  WebKitCookieManager* manager = Manager();
  // An empty batch must be answered here: with no engine call there would be no last answer to run
  // `done` or End.
  if (!manager || cookies.empty()) {
    done(0);
    return;
  }
  const uint64_t call = Begin();
  // Answers come in order: the last one reports the count.
  auto deleted = std::make_shared<int>(0);
  const size_t total = cookies.size();
  for (size_t i = 0; i < total; ++i) {
    // Forgotten when the call is made, not when it is answered, so an Add issued right after this
    // one starts a fresh entry that the late answer cannot remove.
    creation_.erase(Key(cookies[i].get()));
    const bool last = i + 1 == total;
    webkit_cookie_manager_delete_cookie(
        manager, cookies[i].get(), nullptr, &Finish,
        Pending([this, call, done, deleted, last](WebKitCookieManager* source,
                                                  GAsyncResult* result) {
          GError* error = nullptr;
          if (webkit_cookie_manager_delete_cookie_finish(source, result, &error)) ++*deleted;
          LogEngineError("delete_cookie", error);
          if (!last) return;
          done(*deleted);
          End(call);
        }));
  }
}

// Reads every cookie, picks the matches and passes their records to Delete. An empty `url` and an
// empty `name` together match everything.
void EngineCookieJar::DeleteMatching(const std::string& url, const std::string& name,
                                     std::function<void(int)> done) {
  std::string host;
  if (!url.empty()) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri && g_uri_get_host(uri)) host = Lower(g_uri_get_host(uri));
    if (uri) g_uri_unref(uri);
    // A url that was given but yields no host deletes nothing. Without this exit the empty host
    // would be taken below as \"every host\".
    if (host.empty()) {
      done(0);
      return;
    }
  }
  // This outer number spans both steps. Say it is 5 and GetAll takes 6; a barrier set now has mark
  // 7, while Delete later takes 8. When 6 ends, 5 still holds the barrier back, so it cannot run
  // before the deletions are answered.
  const uint64_t call = Begin();
  GetAll([this, call, host, name, done](SharedCookieList all) {
    std::vector<SoupCookiePtr> doomed;
    for (SoupCookiePtr& cookie : all->engine) {
      if (!name.empty() && name != soup_cookie_get_name(cookie.get())) continue;
      // Any path and either flag: all that the host holds.
      if (!host.empty() && !soup_cookie_domain_matches(cookie.get(), host.c_str())) continue;
      doomed.push_back(std::move(cookie));
    }
    Delete(std::move(doomed), [this, call, done](int deleted) {
      done(deleted);
      End(call);
    });
  });
}

// The mark is the next unused number, so calls begun later do not delay `done`. With nothing in
// flight it runs before this returns.
void EngineCookieJar::AfterPending(std::function<void()> done) {
  const uint64_t mark = next_call_;
  if (unfinished_.empty() || *unfinished_.begin() >= mark) {
    done();
    return;
  }
  barriers_.emplace_back(mark, std::move(done));
}

// Each pass is non-blocking, so the deadline is checked even when no event comes; the 1 ms sleep
// keeps an idle wait from spinning. On timeout it returns with the remaining calls still
// unfinished.
void EngineCookieJar::Drain(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!unfinished_.empty() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

// Looked up for each call instead of being cached, since the context can be absent; callers must
// handle null.
WebKitCookieManager* EngineCookieJar::Manager() {
  EngineContext* context = EngineContext::Get();
  return context ? webkit_website_data_manager_get_cookie_manager(context->data_manager())
                 : nullptr;
}

std::string EngineCookieJar::EngineUrl(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return url;
  const std::string scheme = Lower(url.substr(0, colon));
  if (scheme == "http" || scheme == "https") return url;
  const bool secure = scheme == "wss";
  return (secure ? "https" : "http") + url.substr(colon);
}

// Takes over the engine's list: the records go to the owning pointers and only the list nodes are
// freed here. A null list, as after a failed call, gives an empty result. The `cookies` half is
// left for the caller to fill once the order is settled.
SharedCookieList EngineCookieJar::ToList(GList* engine_cookies) {
  SharedCookieList list = std::make_shared<CookieList>();
  for (GList* item = engine_cookies; item; item = item->next) {
    list->engine.emplace_back(static_cast<SoupCookie*>(item->data));
  }
  g_list_free(engine_cookies);
  return list;
}

CefCookie EngineCookieJar::ToCefCookie(SoupCookie* cookie) const {
  CefCookie converted;
  converted.name = soup_cookie_get_name(cookie);
  converted.value = soup_cookie_get_value(cookie);
  // Domain cookies keep their leading dot, as the framework shows them.
  converted.domain = soup_cookie_get_domain(cookie);
  converted.path = soup_cookie_get_path(cookie);
  converted.secure = soup_cookie_get_secure(cookie);
  converted.httponly = soup_cookie_get_http_only(cookie);
  GDateTime* expires = soup_cookie_get_expires(cookie);
  converted.has_expires = expires != nullptr;
  if (expires) converted.expires.SetTimeT(g_date_time_to_unix(expires));
  // Cookies without an entry, such as those loaded from the database, keep the default creation
  // and last access times. Last access repeats the creation time, as no reads are tracked.
  auto created = creation_.find(Key(cookie));
  if (created != creation_.end()) {
    converted.creation = created->second.time;
    converted.last_access = created->second.time;
  }
  return converted;
}

// The newline keeps the parts apart, so name \"ab\" with domain \"c\" differs from \"a\" with
// \"bc\". The domain keeps its dot, so a host cookie and a domain cookie of the same name have
// separate entries.
std::string EngineCookieJar::Key(SoupCookie* cookie) {
  return std::string(soup_cookie_get_name(cookie)) + '\n' + soup_cookie_get_domain(cookie) + '\n' +
         soup_cookie_get_path(cookie);
}

// Numbers only rise, so the first element of the ordered set is the oldest call in flight.
uint64_t EngineCookieJar::Begin() {
  const uint64_t call = next_call_++;
  unfinished_.insert(call);
  return call;
}

void EngineCookieJar::End(uint64_t call) {
  unfinished_.erase(call);
  // With 6 and 9 in flight, a barrier marked 7 waits. Once 6 ends, the oldest is 9 and the barrier
  // is due. With nothing in flight next_call_ stands in, which no mark exceeds.
  const uint64_t oldest = unfinished_.empty() ? next_call_ : *unfinished_.begin();
  std::vector<std::function<void()>> ready;
  for (auto it = barriers_.begin(); it != barriers_.end();) {
    if (it->first <= oldest) {
      ready.push_back(std::move(it->second));
      it = barriers_.erase(it);
    } else {
      ++it;
    }
  }
  // Run only after the loop has finished with barriers_, because a callback may call AfterPending
  // or start new calls and so change the containers.
  for (auto& done : ready) done();
}

}  // namespace cef_webkit
