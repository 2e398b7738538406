/*
 * Turns cookie requests into tasks posted to the IO thread, where the shared CookieStore is called
 * and the client's callback then runs. Two store calls happen earlier, on the caller's thread: the
 * scheme list is replaced there, and SetCookie checks its input there. Strings are converted
 * before posting, so a task holds its own copies. The returned bool is Post's answer, or false
 * when a request is refused beforehand; outcomes come through the callback.
 */
#include "framework/services/CookieManagerImpl.h"

#include "framework/services/CookieStore.h"
#include "framework/services/ServicesTask.h"

namespace cef_framework {

void CookieManagerImpl::SetSupportedSchemes(const std::vector<CefString>& schemes,
                                            CefRefPtr<CefCompletionCallback> callback) {
  std::vector<std::string> list;
  for (const CefString& scheme : schemes) list.push_back(scheme.ToString());
  // Taken at once, so that a SetCookie posted right after sees the list.
  CookieStore::Global().SetSupportedSchemes(list);
  // The new list is already in force when this is posted.
  if (callback) ServicesTask::Post(TID_IO, [callback] { callback->OnComplete(); });
}

bool CookieManagerImpl::VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) {
  if (!visitor) return false;
  return ServicesTask::Post(TID_IO, [visitor]() mutable {
    Visit(CookieStore::Global().AllCookies(), visitor);
    // Released here, on the IO thread.
    visitor = nullptr;
  });
}

bool CookieManagerImpl::VisitUrlCookies(const CefString& url, bool includeHttpOnly,
                                        CefRefPtr<CefCookieVisitor> visitor) {
  if (!visitor) return false;
  const std::string target = url.ToString();
  return ServicesTask::Post(TID_IO, [target, includeHttpOnly, visitor]() mutable {
    Visit(CookieStore::Global().CookiesForUrl(target, includeHttpOnly), visitor);
    visitor = nullptr;
  });
}

bool CookieManagerImpl::SetCookie(const CefString& url, const CefCookie& cookie,
                                  CefRefPtr<CefSetCookieCallback> callback) {
  const std::string target = url.ToString();
  // Refused at once, without a callback.
  if (!CookieStore::Global().Accepts(target, cookie)) return false;
  return ServicesTask::Post(TID_IO, [target, cookie, callback]() mutable {
    // The store checks again, since the scheme list may have changed after Accepts; the callback
    // gets this second answer.
    const bool success = CookieStore::Global().SetCookie(target, cookie);
    if (callback) callback->OnComplete(success);
    callback = nullptr;
  });
}

bool CookieManagerImpl::DeleteCookies(const CefString& url, const CefString& cookie_name,
                                      CefRefPtr<CefDeleteCookiesCallback> callback) {
  const std::string target = url.ToString();
  const std::string name = cookie_name.ToString();
  return ServicesTask::Post(TID_IO, [target, name, callback]() mutable {
    const int deleted = CookieStore::Global().Delete(target, name);
    if (callback) callback->OnComplete(deleted);
    callback = nullptr;
  });
}

bool CookieManagerImpl::FlushStore(CefRefPtr<CefCompletionCallback> callback) {
  return ServicesTask::Post(TID_IO, [callback]() mutable {
    CookieStore::Global().Flush();
    if (callback) callback->OnComplete();
    callback = nullptr;
  });
}

void CookieManagerImpl::Visit(const std::vector<CefCookie>& cookies,
                              CefRefPtr<CefCookieVisitor> visitor) {
  const int total = static_cast<int>(cookies.size());
  // `cookies` is a snapshot and the store's lock is not held here, so a visitor may call the
  // store, and deletions below do not shift these indexes.
  for (int count = 0; count < total; ++count) {
    bool delete_cookie = false;
    const bool go_on = visitor->Visit(cookies[count], count, total, delete_cookie);
    // Done before the stop test, so a visitor that deletes and stops at the same cookie still gets
    // its deletion.
    if (delete_cookie) CookieStore::Global().DeleteExact(cookies[count]);
    if (!go_on) break;
  }
}

}  // namespace cef_framework
