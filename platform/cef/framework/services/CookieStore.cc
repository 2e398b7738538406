/*
 * Keeps cookies in one vector in memory and decides which of them go with a URL. Setters parse or
 * canonicalize their input first, then take lock_, check the scheme and pass the result to Insert,
 * which replaces, deletes or appends and keeps the size limits. Readers drop expired cookies, then
 * select through Matching or copy the lot. Open fills the vector from the file, Flush writes the
 * persistent ones back, and Close flushes before clearing. lock_ guards the cookies, schemes and
 * file name; Flush takes flush_lock_ before it, an order that must hold to avoid deadlock.
 */
#include "framework/services/CookieStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <tuple>

#include "framework/FrameworkLog.h"
#include "framework/services/CookieFile.h"
#include "framework/services/SetCookieParser.h"

namespace cef_framework {

namespace {

const char kFileName[] = "Cookies";
// What browsers allow; the least recently used go first.
constexpr size_t kMaxPerDomain = 180;
constexpr size_t kMaxTotal = 3300;
// 9999-12-31 23:59:59 UTC: the last time a CefTime can hold.
constexpr int64_t kLatestExpiryMs = 253402300799000;

void Log(cef_log_severity_t severity, const std::string& text) {
  FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

// Brings a cookie's domain to the form DeleteExact compares: ".Example.com" becomes "example.com".
std::string CanonicalDomainOf(const CefCookie& cookie) {
  std::string domain = cookie.domain.ToString();
  if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return domain;
}

// mkdir -p with mode 0700 for what it makes.
bool MakeFolders(const std::string& path) {
  // Starting at 1 skips the root slash. "/a/b" gives "/a", then, with no slash left, the whole
  // path, after which the loop ends.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // EEXIST also comes back for a plain file, so the folder test after the loop is what settles
    // success.
    if (mkdir(part.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The stored form of a cookie the manager API sets for `url`.
bool Canonicalize(const CookieUrl& url, const CefCookie& cookie, int64_t now_ms,
                  CanonicalCookie* canonical, std::string* error) {
  if (!url.valid) {
    *error = "not a URL with a host";
    return false;
  }
  canonical->name = cookie.name.ToString();
  canonical->value = cookie.value.ToString();
  if (!CookieRules::CheckNameAndValue(canonical->name, canonical->value, error)) return false;
  const std::string domain = cookie.domain.ToString();
  // No domain given ties the cookie to this exact host; a given one must pass CanonicalDomain
  // against the URL's host.
  canonical->host_only = domain.empty();
  if (canonical->host_only) {
    canonical->domain = url.host;
  } else if (!CookieRules::CanonicalDomain(domain, url.host, &canonical->domain, error)) {
    return false;
  }
  const std::string path = cookie.path.ToString();
  if (!path.empty() && path[0] != '/') {
    *error = "a path without a leading '/'";
    return false;
  }
  canonical->path = path.empty() ? CookieRules::DefaultPath(url.path) : path;
  if (cookie.secure && !url.IsSecure()) {
    *error = "a secure cookie for a URL that is not secure";
    return false;
  }
  // Checked only when an expiry is claimed; a session cookie's `expires` is not read, here or
  // below.
  if (cookie.has_expires && !cookie.expires.IsValid()) {
    *error = "an expiry that is no valid time";
    return false;
  }
  canonical->secure = cookie.secure != 0;
  canonical->http_only = cookie.httponly != 0;
  canonical->persistent = cookie.has_expires != 0;
  if (canonical->persistent) canonical->expiry_ms = cookie.expires.GetMilliseconds();
  // Insert overwrites this with the old creation time when it replaces a cookie.
  canonical->creation_ms = now_ms;
  canonical->last_access_ms = now_ms;
  return true;
}

}  // namespace

CookieStore& CookieStore::Global() {
  static CookieStore store;
  return store;
}

CookieStore::CookieStore() : schemes_{"http", "https"} {}

std::string CookieStore::CookieHeaderFor(const std::string& url) {
  const CookieUrl parsed = CookieUrl::Parse(url);
  const int64_t now = CanonicalCookie::NowMs();
  std::lock_guard<std::mutex> guard(lock_);
  if (!parsed.valid || !SchemeSupported(parsed.scheme)) return std::string();
  // Purging must come before Matching, whose indexes would point at the wrong cookies if elements
  // were erased afterwards.
  PurgeExpired(now);
  std::string header;
  for (size_t index : Matching(parsed, true)) {
    CanonicalCookie& cookie = cookies_[index];
    // Being sent counts as use and puts off eviction; listing through AllCookies or CookiesForUrl
    // does not.
    cookie.last_access_ms = now;
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

void CookieStore::StoreResponseCookies(const std::string& url,
                                       const std::vector<std::string>& set_cookie_values) {
  for (const std::string& line : set_cookie_values) SetFromHeader(url, line);
}

bool CookieStore::SetFromHeader(const std::string& url, const std::string& cookie_line) {
  const CookieUrl parsed = CookieUrl::Parse(url);
  const int64_t now = CanonicalCookie::NowMs();
  CanonicalCookie cookie;
  std::string error;
  if (!SetCookieParser::Parse(cookie_line, parsed, now, &cookie, &error)) {
    Log(LOGSEVERITY_WARNING, "Set-Cookie from " + url + " refused: " + error);
    return false;
  }
  // Parsing needs none of the store's state, so the lock is taken only from here: schemes_ and
  // cookies_ are read and changed under it.
  std::lock_guard<std::mutex> guard(lock_);
  if (!SchemeSupported(parsed.scheme)) {
    Log(LOGSEVERITY_WARNING, "Set-Cookie from " + url + " refused: cookies are not kept for " +
                                 parsed.scheme);
    return false;
  }
  // An expired cookie is also a success: Insert then deletes the stored one with the same key, the
  // usual way a server removes a cookie.
  Insert(cookie, now);
  return true;
}

bool CookieStore::SetCookie(const std::string& url, const CefCookie& cookie) {
  const CookieUrl parsed = CookieUrl::Parse(url);
  const int64_t now = CanonicalCookie::NowMs();
  CanonicalCookie canonical;
  std::string error;
  bool accepted = Canonicalize(parsed, cookie, now, &canonical, &error);
  std::lock_guard<std::mutex> guard(lock_);
  if (accepted && !SchemeSupported(parsed.scheme)) {
    error = "cookies are not kept for " + parsed.scheme;
    accepted = false;
  }
  if (!accepted) {
    Log(LOGSEVERITY_WARNING, "cookie " + cookie.name.ToString() + " for " + url + " refused: " + error);
    return false;
  }
  Insert(canonical, now);
  return true;
}

// Runs the same tests as SetCookie in the same order, so both agree unless the scheme list changes
// in between. The canonical form is thrown away.
bool CookieStore::Accepts(const std::string& url, const CefCookie& cookie) {
  const CookieUrl parsed = CookieUrl::Parse(url);
  CanonicalCookie canonical;
  std::string error;
  bool accepted = Canonicalize(parsed, cookie, CanonicalCookie::NowMs(), &canonical, &error);
  if (accepted) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!SchemeSupported(parsed.scheme)) {
      error = "cookies are not kept for " + parsed.scheme;
      accepted = false;
    }
  }
  if (!accepted) {
    Log(LOGSEVERITY_WARNING, "cookie " + cookie.name.ToString() + " for " + url + " refused: " + error);
  }
  return accepted;
}

std::vector<CefCookie> CookieStore::AllCookies() {
  const int64_t now = CanonicalCookie::NowMs();
  std::vector<CanonicalCookie> sorted;
  {
    std::lock_guard<std::mutex> guard(lock_);
    PurgeExpired(now);
    // Copied so that sorting and conversion run without the lock and other threads need not wait.
    sorted = cookies_;
  }
  std::sort(sorted.begin(), sorted.end(), [](const CanonicalCookie& a, const CanonicalCookie& b) {
    return std::tie(a.domain, a.path, a.name) < std::tie(b.domain, b.path, b.name);
  });
  std::vector<CefCookie> all;
  for (const CanonicalCookie& cookie : sorted) all.push_back(cookie.ToCefCookie());
  return all;
}

std::vector<CefCookie> CookieStore::CookiesForUrl(const std::string& url, bool include_http_only) {
  const CookieUrl parsed = CookieUrl::Parse(url);
  const int64_t now = CanonicalCookie::NowMs();
  std::vector<CefCookie> found;
  std::lock_guard<std::mutex> guard(lock_);
  if (!parsed.valid || !SchemeSupported(parsed.scheme)) return found;
  PurgeExpired(now);
  for (size_t index : Matching(parsed, include_http_only)) {
    found.push_back(cookies_[index].ToCefCookie());
  }
  return found;
}

int CookieStore::Delete(const std::string& url, const std::string& name) {
  const CookieUrl parsed = CookieUrl::Parse(url);
  // An empty URL does not parse either, but means every host, so only a non-empty bad one stops
  // here.
  if (!url.empty() && !parsed.valid) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  const size_t before = cookies_.size();
  cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                [&](const CanonicalCookie& cookie) {
                                  // Name and URL narrow the choice independently: with both empty,
                                  // every cookie goes.
                                  if (!name.empty() && cookie.name != name) return false;
                                  if (url.empty()) return true;
                                  // Any path and either flag: all that the host holds.
                                  return cookie.host_only
                                             ? parsed.host == cookie.domain
                                             : CookieRules::DomainMatch(parsed.host, cookie.domain);
                                }),
                 cookies_.end());
  return static_cast<int>(before - cookies_.size());
}

bool CookieStore::DeleteExact(const CefCookie& cookie) {
  CanonicalCookie key;
  key.name = cookie.name.ToString();
  key.domain = CanonicalDomainOf(cookie);
  key.path = cookie.path.ToString();
  std::lock_guard<std::mutex> guard(lock_);
  auto it = std::find_if(cookies_.begin(), cookies_.end(),
                         [&](const CanonicalCookie& stored) { return stored.SameKey(key); });
  if (it == cookies_.end()) return false;
  cookies_.erase(it);
  return true;
}

void CookieStore::SetSupportedSchemes(const std::vector<std::string>& schemes) {
  std::vector<std::string> lower;
  for (std::string scheme : schemes) {
    // SchemeSupported compares exactly, and CookieUrl::Parse yields lower case.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Blank and repeated names are dropped, so {"HTTP", "http", ""} leaves just "http". An empty
    // list is kept as it is, and then no scheme is supported.
    if (!scheme.empty() && std::find(lower.begin(), lower.end(), scheme) == lower.end())
      lower.push_back(scheme);
  }
  std::lock_guard<std::mutex> guard(lock_);
  schemes_ = lower;
}

std::vector<std::string> CookieStore::SupportedSchemes() {
  std::lock_guard<std::mutex> guard(lock_);
  return schemes_;
}

void CookieStore::Open(const std::string& cache_path) {
  std::vector<CanonicalCookie> loaded;
  std::string file;
  if (!cache_path.empty()) {
    if (MakeFolders(cache_path)) {
      // Set before loading, so a file that cannot be read still becomes the target of the next
      // Flush.
      file = FilePath(cache_path);
      std::string error;
      if (!CookieFile::Load(file, &loaded, &error)) {
        Log(LOGSEVERITY_ERROR, "cookie file " + file + " ignored: " + error);
      }
    } else {
      Log(LOGSEVERITY_ERROR, "cache folder " + cache_path + " cannot be made (" +
                                 std::strerror(errno) + "); cookies stay in memory");
    }
  }
  const int64_t now = CanonicalCookie::NowMs();
  std::lock_guard<std::mutex> guard(lock_);
  cookies_.clear();
  file_ = file;
  // Going through Insert applies the current time, the duplicate rule and the limits to the file's
  // contents too.
  for (CanonicalCookie& cookie : loaded) Insert(cookie, now);
}

bool CookieStore::Flush() {
  // Covers the copy as well as the save, so the flush that copies later also renames later.
  std::lock_guard<std::mutex> flush_guard(flush_lock_);
  std::vector<CanonicalCookie> persistent;
  std::string file;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (file_.empty()) return true;
    file = file_;
    PurgeExpired(CanonicalCookie::NowMs());
    // Copied out so that the disk write below happens without lock_, and requests on other threads
    // go on meanwhile.
    for (const CanonicalCookie& cookie : cookies_) {
      if (cookie.persistent) persistent.push_back(cookie);
    }
  }
  std::string error;
  if (!CookieFile::Save(file, persistent, &error)) {
    Log(LOGSEVERITY_ERROR, "cookie file " + file + " not saved: " + error);
    return false;
  }
  return true;
}

void CookieStore::Close() {
  // Comes before the guard, since Flush locks lock_ itself and std::mutex is not recursive, and
  // before file_ is cleared, or nothing would be written.
  Flush();
  std::lock_guard<std::mutex> guard(lock_);
  cookies_.clear();
  file_.clear();
  schemes_ = {"http", "https"};
}

std::string CookieStore::FilePath(const std::string& cache_path) {
  // Trailing slashes are cut so that "/data/" and "/data" name the same file, "/data/Cookies".
  std::string path = cache_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/" + kFileName;
}

bool CookieStore::SchemeSupported(const std::string& scheme) const {
  return std::find(schemes_.begin(), schemes_.end(), scheme) != schemes_.end();
}

void CookieStore::PurgeExpired(int64_t now_ms) {
  cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                [now_ms](const CanonicalCookie& cookie) {
                                  return cookie.IsExpired(now_ms);
                                }),
                 cookies_.end());
}

void CookieStore::Insert(CanonicalCookie cookie, int64_t now_ms) {
  if (cookie.persistent) cookie.expiry_ms = std::min(cookie.expiry_ms, kLatestExpiryMs);
  auto existing = std::find_if(cookies_.begin(), cookies_.end(),
                               [&](const CanonicalCookie& stored) { return stored.SameKey(cookie); });
  if (existing != cookies_.end()) {
    if (cookie.IsExpired(now_ms)) {
      cookies_.erase(existing);
      return;
    }
    // In place: the old cookie's creation time and its rank among equals.
    cookie.creation_ms = existing->creation_ms;
    *existing = cookie;
    return;
  }
  // Expired and unknown: there is nothing to delete, and storing it would only use up a place.
  if (cookie.IsExpired(now_ms)) return;
  cookies_.push_back(cookie);
  EvictBeyondLimits(cookie.domain);
}

// Removes at most one cookie per limit, which is enough as Insert is the only place that adds and
// calls this after each addition: at 181 for a domain one goes, leaving 180.
void CookieStore::EvictBeyondLimits(const std::string& domain) {
  auto least_recent = [this](const std::string* only_domain) {
    auto oldest = cookies_.end();
    for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
      if (only_domain && it->domain != *only_domain) continue;
      // Strictly less, so among equal access times the one stored first is evicted.
      if (oldest == cookies_.end() || it->last_access_ms < oldest->last_access_ms) oldest = it;
    }
    return oldest;
  };
  const size_t in_domain = static_cast<size_t>(
      std::count_if(cookies_.begin(), cookies_.end(),
                    [&](const CanonicalCookie& cookie) { return cookie.domain == domain; }));
  // Over the limit means the domain has cookies, so least_recent finds one and erase never gets
  // end().
  if (in_domain > kMaxPerDomain) cookies_.erase(least_recent(&domain));
  if (cookies_.size() > kMaxTotal) cookies_.erase(least_recent(nullptr));
}

// The indexes hold only while the caller keeps lock_ and neither adds to nor erases from cookies_.
std::vector<size_t> CookieStore::Matching(const CookieUrl& url, bool include_http_only) {
  std::vector<size_t> found;
  for (size_t i = 0; i < cookies_.size(); ++i) {
    const CanonicalCookie& cookie = cookies_[i];
    if (cookie.http_only && !include_http_only) continue;
    if (cookie.MatchesUrl(url, false)) found.push_back(i);
  }
  std::stable_sort(found.begin(), found.end(), [this](size_t a, size_t b) {
    const CanonicalCookie& first = cookies_[a];
    const CanonicalCookie& second = cookies_[b];
    // More specific paths lead: "/docs/api" (9) comes before "/docs" (5) and "/" (1).
    if (first.path.size() != second.path.size()) return first.path.size() > second.path.size();
    return first.creation_ms < second.creation_ms;
  });
  return found;
}

}  // namespace cef_framework
