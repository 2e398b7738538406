// The command line of a helper process: the helper program, the process
// type, a fixed short list of the browser process's switches, and the
// framework's own (channel descriptor, log). Nothing else is passed on.
#pragma once

#include <string>
#include <vector>

#include "framework/CommandLineImpl.h"

namespace cef_framework {

// Switches of the child side.
extern const char kProcessTypeSwitch[];
extern const char kChannelFdSwitch[];
extern const char kLogFileSwitch[];
extern const char kLogSeveritySwitch[];

class ChildCommandLine {
 public:
  // Writable; the program is the helper.
  static CefRefPtr<CommandLineImpl> Build(const std::string& process_type);
  // settings.browser_subprocess_path, else "<exe dir>/../Frameworks/<exe>
  // Helper.app/Contents/MacOS/<exe> Helper".
  static std::string HelperPath();
  static std::vector<std::string> Argv(CefRefPtr<CommandLineImpl> line);
};

}  // namespace cef_framework
