// The engine host: one per process, created by the first caller that asks
// for it. Every use outside its own members holds m_Runner_lock.
#pragma once

#include <mutex>
#include <string>


namespace client {

class my_runner {
 public:
  static my_runner* GetInstance(bool create);

  // Launch data of a room launch.
  bool m_bProtocolLaunch;
  std::string m_RunUrl;
  std::string m_CookieUrl;
  std::string m_CookieDomain;
  std::string m_Token;

  // Room launch from the URL event.
  void DealProtocolStr(std::string text);

  static std::mutex m_Runner_lock;
  static std::mutex m_GetInstance_lock;

 private:
  my_runner();
  ~my_runner();

  static my_runner* m_pInstance;
};

}  // namespace client
