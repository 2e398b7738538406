/*
 * Turns launch arguments into a "url" switch and, for a room launch, into data in the shared
 * my_runner host, which ClientAppBrowser later uses for cookies. It must run before
 * MainContextImpl is constructed, because that reads the switch.
 */
#include "CmdLineParser.h"

#include <mutex>
#include <string>
#include <vector>

#include "ClientSwitches.h"
#include "ConfigParserWrapper.h"
#include "LogExcerpt.h"
#include "ProtocolString.h"
#include "easylogging++.h"
#include "my_runner.h"

namespace client {

namespace {

// Returns false when the engine host could not be had: later arguments are
// then not looked at.
bool TakeRoomLaunch(CefRefPtr<CefCommandLine> command_line, const std::string& argument,
                    const std::string& domain_str) {
  ProtocolLaunch launch;
  bool refused = false;
  // An argument that is no room launch is normal and lets the scan go on; only a refused one is
  // logged.
  if (!ParseProtocolStr(argument, domain_str, &launch, &refused)) {
    if (refused) LOG(WARNING) << RefusedLaunchLine(argument);
    return true;
  }
  command_line->AppendSwitchWithValue(switches::kUrl, launch.run_url);

  // One lock covers all four fields, so a reader never sees half a launch.
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(true);
  if (!runner) return false;
  runner->m_bProtocolLaunch = true;
  runner->m_CookieUrl = launch.cookie_url;
  runner->m_Token = launch.token;
  runner->m_CookieDomain = launch.cookie_domain;
  return true;
}

}  // namespace

void CmdLineParser(CefRefPtr<CefCommandLine> command_line) {
  std::vector<CefString> argv;
  // A copy, so switches appended in the loop do not disturb it.
  command_line->GetArgv(argv);
  std::string domain_str;
  ConfigParserWrapper::getInst().GetValue("Domain_Str", domain_str);
  for (const CefString& element : argv) {
    if (!TakeRoomLaunch(command_line, element.ToString(), domain_str)) break;
  }

  std::string login_url;
  if (ReadLoginUrl(command_line->GetCommandLineString().ToString(), &login_url)) {
    // Comes after the room launch, so the login address replaces its "url" value when both are
    // given.
    command_line->AppendSwitchWithValue(switches::kUrl, login_url);
    LOG(INFO) << "switchenv loginurl: [" << LogExcerpt(login_url) << "]";
  }
}

}  // namespace client
