#include "my_runner.h"

#include "ConfigParserWrapper.h"
#include "ProtocolString.h"
#include "easylogging++.h"

namespace client {

std::mutex my_runner::m_Runner_lock;
std::mutex my_runner::m_GetInstance_lock;
my_runner* my_runner::m_pInstance = nullptr;

my_runner::my_runner() : m_bProtocolLaunch(false) {}

my_runner::~my_runner() {}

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
