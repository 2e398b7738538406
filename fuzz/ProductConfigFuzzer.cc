// The bundle's ProductConfig.xml: the input is the whole file, read the way
// the program reads it and asked for the keys the program asks for.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ConfigParserWrapper.h"

namespace {

std::string g_config_path;

const char* const kKeys[] = {"AppName",      "Domain_Str",        "ShowControl",
                             "Protocol",     "WindowDefaultSize", "WindowMinSize",
                             "TitleName_CN", "TitleName_EN",      "Version",
                             "Date",         "DefaultUrl",        ""};

}  // namespace

// A HOME of its own: reading the file also reads (and may write) the
// language file below HOME.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string home = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                     "/product-config-fuzz-XXXXXX";
  if (mkdtemp(&home[0]) == nullptr) std::abort();
  setenv("HOME", home.c_str(), 1);
  g_config_path = home + "/ProductConfig.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = open(g_config_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  if (write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);

  ConfigParserWrapper config(g_config_path);
  std::string value;
  for (const char* key : kKeys) config.GetValue(key, value);
  return 0;
}
