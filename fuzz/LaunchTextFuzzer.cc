// The room-launch text as a program argument or a URL event brings it: its
// first line is the configured cookie domain, the rest the launch text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LogExcerpt.h"
#include "ProtocolString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string domain = line_end == std::string::npos ? std::string() : input.substr(0, line_end);
  const std::string text = line_end == std::string::npos ? input : input.substr(line_end + 1);

  client::ProtocolLaunch launch;
  bool refused = false;
  if (client::ParseProtocolStr(text, domain, &launch, &refused)) {
    // A token written once in a plain ASCII text (elsewhere the parser's
    // character conversion changes its bytes) is gone from what the log gets.
    const std::string& token = launch.token;
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    const bool once = ascii && !token.empty() && text.find(token) == text.rfind(token);
    if (once && client::RedactToken(text).find(token) != std::string::npos) __builtin_trap();
  }
  if (refused) client::RefusedLaunchLine(text);
  client::LogExcerpt(text);
  std::string login;
  if (client::ReadLoginUrl(text, &login)) client::LoginUrlArgument(login);

  std::wstring wide(text.begin(), text.end());
  client::UrlDecodew(client::trimw(wide));
  return 0;
}
