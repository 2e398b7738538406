// A line on the control socket, through the same parser and command table a
// connection uses, with the program's commands registered and no window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AppKitTesting.h"
#include "ControlReply.h"
#include "ControlServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  // A connection cuts lines at the line end and refuses longer ones.
  line = line.substr(0, line.find('\n'));
  if (line.size() > platform::ControlServer::kMaxLineBytes) return 0;
  bool answered = false;
  platform::ControlServer::HandleLine(line, platform::ControlReply([&](const Json::Value& answer) {
    if (!answer.isObject() || !answer["ok"].isBool()) __builtin_trap();
    answered = true;
  }));
  // Alert answers queued by a request would pile up across runs.
  platform::ClearAlertAnswers();
  (void)answered;
  return 0;
}
