// The engine host: one per process, created by the first caller that asks
// for it. Every use outside its own members holds m_Runner_lock.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "include/cef_browser.h"
#include "include/wrapper/cef_message_router.h"

namespace client {

class my_runner {
 public:
  static my_runner* GetInstance(bool create);
  // Destroys the host (the main browser closed).
  static void SetDestory();

  // Inserts one new page query handler; the set's owner deletes it.
  void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);
  void setBrowser(CefRefPtr<CefBrowser> browser);
  CefRefPtr<CefBrowser> getBrowser();
  void showWindows(int mode);
  void setWindowIsKey(bool is_key);
  void EnableEnterClass(bool enter);
  virtual void EnableNativeClose(bool enable);

  bool m_bDestroyed;
  // Launch data of a room launch.
  bool m_bProtocolLaunch;
  std::string m_RunUrl;
  std::string m_CookieUrl;
  std::string m_CookieDomain;
  std::string m_Token;
  CefRefPtr<CefBrowser> m_pBrowser;
  CefRefPtr<CefFrame> m_pFrame;
  bool m_bQuitting;
  bool m_bEnterClass;
  bool m_bNativeCloseEnabled;

  // Room launch from the URL event.
  void DealProtocolStr(std::string text);

  static std::mutex m_Runner_lock;
  static std::mutex m_GetInstance_lock;

 private:
  my_runner();
  virtual ~my_runner();

  static my_runner* m_pInstance;
};

}  // namespace client
