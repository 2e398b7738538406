#include "my_runner.h"

#include "ConfigParserWrapper.h"
#include "ProtocolString.h"
#include "easylogging++.h"

namespace client {

std::mutex my_runner::m_Runner_lock;
std::mutex my_runner::m_GetInstance_lock;
my_runner* my_runner::m_pInstance = nullptr;

my_runner::my_runner()
    : m_bDestroyed(false),
      m_bProtocolLaunch(false),
      m_bQuitting(false),
      m_bEnterClass(false),
      m_bNativeCloseEnabled(true) {}

my_runner::~my_runner() {}

void my_runner::SetDestory() {
  if (!m_pInstance) return;
  m_pInstance->m_bDestroyed = true;
  delete m_pInstance;
  m_pInstance = nullptr;
}

void my_runner::CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>&) {}

void my_runner::setBrowser(CefRefPtr<CefBrowser> browser) { m_pBrowser = browser; }

CefRefPtr<CefBrowser> my_runner::getBrowser() { return m_pBrowser; }

void my_runner::showWindows(int) {}

void my_runner::setWindowIsKey(bool) {}

void my_runner::EnableEnterClass(bool enter) {
  m_bEnterClass = enter;
  m_bNativeCloseEnabled = !enter;
}

void my_runner::EnableNativeClose(bool enable) { m_bNativeCloseEnabled = enable; }

my_runner* my_runner::GetInstance(bool create) {
  if (m_pInstance || !create) return m_pInstance;
  std::lock_guard<std::mutex> guard(m_GetInstance_lock);
  if (!m_pInstance) m_pInstance = new my_runner();
  return m_pInstance;
}

void my_runner::DealProtocolStr(std::string text) {
  std::string domain;
  ConfigParserWrapper::getInst().GetValue("Domain_Str", domain);
  ProtocolLaunch launch;
  if (!ParseProtocolStr(text, domain, &launch)) return;
  LOG(INFO) << "tokenStar: ";
  LOG(INFO) << "RunUrlStr: " << launch.cookie_url;
  LOG(INFO) << " RunDomainStr: " << launch.cookie_domain;
  m_bProtocolLaunch = true;
  m_CookieUrl = launch.cookie_url;
  m_Token = launch.token;
  m_CookieDomain = launch.cookie_domain;
  m_RunUrl = launch.run_url;
}

}  // namespace client
