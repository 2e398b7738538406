// Run from inside a bundle by the bundle probe test: prints what the
// bundle-dependent helpers see, then moves a delivered switcher.
#include <cstdio>
#include <string>

#include "ConfigParserWrapper.h"
#include "Utility.h"

int main() {
  std::string bundle;
  const bool has_bundle = Utility::getAppPath(bundle);
  ConfigParserWrapper& config = ConfigParserWrapper::getInst();
  std::string log_path;
  const bool has_log = Utility::GetLogPath(log_path);
  std::string lang_path;
  Utility::getLangConfigPath(lang_path);

  printf("bundle=%s\n", has_bundle ? bundle.c_str() : "(none)");
  printf("loaded=%d\n", config.IsLoaded() ? 1 : 0);
  printf("chinese=%d\n", config.m_isChinese ? 1 : 0);
  printf("cache=%s\n", Utility::CreateCachePath().c_str());
  printf("log=%s\n", has_log ? log_path.c_str() : "(none)");
  printf("lang=%s\n", lang_path.c_str());
  Utility::ProcessUpgrade();
  return 0;
}
