/*
 * Carries the framework's cookie calls to EngineCookieJar and brings the outcome back as posted
 * tasks. Arguments are converted to plain strings or engine records first, so the posted closures
 * own what they use. The list of supported schemes is the state shared between threads; it is
 * guarded by lock_ and copied out, so each check works on the list as it stood when the call was
 * made. Visits get a finished list, and the cookies a visitor marks return to the jar as one
 * batch.
 */
#include "services/EngineCookieManager.h"

#include <algorithm>
#include <cctype>

#include "MainRunLoop.h"
#include "framework/FrameworkLog.h"
#include "framework/services/ServicesTask.h"
#include "services/CookieCheck.h"

namespace cef_webkit {

namespace {

using cef_framework::ServicesTask;

void OnMain(std::function<void()> task) { platform::MainRunLoop::Get().Post(std::move(task)); }

// Names the cookie and the reason, and adds the origin when one can be had from the url; the
// cookie's value is not added here.
void LogRefusal(const std::string& url, const CefCookie& cookie, const std::string& error) {
  const std::string origin = CookieCheck::Origin(url);
  cef_framework::FrameworkLog::Write(
      LOGSEVERITY_WARNING, __FILE__, __LINE__,
      "cookie " + CookieCheck::Printable(cookie.name.ToString()) +
          (origin.empty() ? std::string() : " for " + origin) + " refused: " + error);
}

std::string SchemeOf(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

std::vector<std::string> EngineCookieManager::SupportedSchemes() {
  std::lock_guard<std::mutex> guard(lock_);
  return schemes_;
}

void EngineCookieManager::SetSupportedSchemes(const std::vector<CefString>& schemes,
                                              CefRefPtr<CefCompletionCallback> callback) {
  std::vector<std::string> lower;
  for (const CefString& name : schemes) {
    // The added colon ends a bare name, so \"WS\" becomes \"ws\"; an empty name gives an empty
    // scheme and is skipped.
    const std::string scheme = SchemeOf(name.ToString() + ":");
    if (!scheme.empty() && std::find(lower.begin(), lower.end(), scheme) == lower.end())
      lower.push_back(scheme);
  }
  {
    // Taken at once, so that a SetCookie made right after sees the list.
    std::lock_guard<std::mutex> guard(lock_);
    // Replaces the whole list, the initial http and https included: they stay supported only if
    // `schemes` names them.
    schemes_ = lower;
  }
  if (callback) ServicesTask::Post(TID_IO, [callback] { callback->OnComplete(); });
}

bool EngineCookieManager::VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) {
  if (!visitor) return false;
  // Copies of the closures share this holder instead of each taking a reference to the visitor, so
  // clearing it once on the IO thread lets go for all of them.
  VisitorHolder holder = std::make_shared<CefRefPtr<CefCookieVisitor>>(visitor);
  visitor = nullptr;
  OnMain([holder] {
    EngineCookieJar::Get().GetAll([holder](SharedCookieList list) { VisitOnIo(list, holder); });
  });
  return true;
}

bool EngineCookieManager::VisitUrlCookies(const CefString& url, bool includeHttpOnly,
                                          CefRefPtr<CefCookieVisitor> visitor) {
  if (!visitor) return false;
  const std::string target = url.ToString();
  const std::vector<std::string> schemes = SupportedSchemes();
  // Decided now, on the calling thread; a later change of schemes does not affect a visit already
  // asked for.
  const bool kept = std::find(schemes.begin(), schemes.end(), SchemeOf(target)) != schemes.end();
  VisitorHolder holder = std::make_shared<CefRefPtr<CefCookieVisitor>>(visitor);
  visitor = nullptr;
  OnMain([holder, target, kept, includeHttpOnly] {
    // An unsupported scheme still counts as an accepted call. The empty list takes the usual
    // route, so the visitor sees no cookie and is released on the IO thread like any other.
    if (!kept) {
      VisitOnIo(std::make_shared<CookieList>(), holder);
      return;
    }
    EngineCookieJar::Get().GetForUrl(target, [holder, includeHttpOnly](SharedCookieList list) {
      if (!includeHttpOnly) {
        SharedCookieList visible = std::make_shared<CookieList>();
        // Filters both vectors in step, since Visit uses one index for the shown cookie and its
        // engine record.
        for (size_t i = 0; i < list->cookies.size(); ++i) {
          if (list->cookies[i].httponly) continue;
          visible->cookies.push_back(list->cookies[i]);
          visible->engine.push_back(std::move(list->engine[i]));
        }
        list = visible;
      }
      VisitOnIo(list, holder);
    });
  });
  return true;
}

bool EngineCookieManager::SetCookie(const CefString& url, const CefCookie& cookie,
                                    CefRefPtr<CefSetCookieCallback> callback) {
  std::string error;
  SoupCookiePtr engine =
      CookieCheck::ToEngineCookie(url.ToString(), cookie, SupportedSchemes(), &error);
  // A refusal is known before anything is posted, so the callback is never run for it.
  if (!engine) {
    LogRefusal(url.ToString(), cookie, error);
    return false;
  }
  // std::function needs a closure that can be copied, so the cookie travels in a shared holder and
  // is moved out once, on the main loop.
  auto held = std::make_shared<SoupCookiePtr>(std::move(engine));
  OnMain([held, callback] {
    EngineCookieJar::Get().Add(std::move(*held), [callback](bool added) {
      if (callback) ServicesTask::Post(TID_IO, [callback, added] { callback->OnComplete(added); });
    });
  });
  return true;
}

// Accepts all input and returns true; a url without a host shows up as a count of 0 in the
// callback. An empty `url` and `cookie_name` delete every cookie.
bool EngineCookieManager::DeleteCookies(const CefString& url, const CefString& cookie_name,
                                        CefRefPtr<CefDeleteCookiesCallback> callback) {
  const std::string target = url.ToString();
  const std::string name = cookie_name.ToString();
  OnMain([target, name, callback] {
    EngineCookieJar::Get().DeleteMatching(target, name, [callback](int deleted) {
      if (callback) ServicesTask::Post(TID_IO, [callback, deleted] { callback->OnComplete(deleted); });
    });
  });
  return true;
}

bool EngineCookieManager::FlushStore(CefRefPtr<CefCompletionCallback> callback) {
  // The engine writes each change to its database as it takes it: flushing
  // is waiting for the calls made before.
  OnMain([callback] {
    EngineCookieJar::Get().AfterPending([callback] {
      if (callback) ServicesTask::Post(TID_IO, [callback] { callback->OnComplete(); });
    });
  });
  return true;
}

void EngineCookieManager::VisitOnIo(SharedCookieList list, VisitorHolder visitor) {
  ServicesTask::Post(TID_IO, [list, visitor] {
    Visit(*list, visitor->get());
    // Let go here, on the IO thread.
    *visitor = nullptr;
  });
}

void EngineCookieManager::Visit(const CookieList& list, CefCookieVisitor* visitor) {
  const int total = static_cast<int>(list.cookies.size());
  std::vector<SoupCookie*> doomed;
  for (int count = 0; count < total; ++count) {
    bool delete_cookie = false;
    const bool go_on = visitor->Visit(list.cookies[count], count, total, delete_cookie);
    // Checked before the stop, so a visitor that marks a cookie and returns false still has it
    // deleted: with three cookies, stopping at index 1 that way deletes that one and never offers
    // index 2. The record is copied because the shared list is read-only here.
    if (delete_cookie) doomed.push_back(soup_cookie_copy(list.engine[count].get()));
    if (!go_on) break;
  }
  if (doomed.empty()) return;
  auto held = std::make_shared<std::vector<SoupCookiePtr>>();
  for (SoupCookie* cookie : doomed) held->emplace_back(cookie);
  // The visit has ended by now, so the number deleted is dropped and the visitor is not told of
  // it.
  OnMain([held] { EngineCookieJar::Get().Delete(std::move(*held), [](int) {}); });
}

}  // namespace cef_webkit
