/*
 * Builds the command line of a helper process and flattens it into plain strings. Build asks
 * HelperPath for the program and adds the switches; Argv then gives the vector form that
 * ChildProcess::Launch takes. The configuration is fetched anew on each call.
 */
#include "framework/browser/ChildCommandLine.h"

#include <unistd.h>

#include <climits>

#include "framework/FrameworkContext.h"
#include "framework/browser/BrowserProcessConfig.h"
#include "framework/browser/ChildProcess.h"

namespace cef_framework {

const char kProcessTypeSwitch[] = "type";
const char kChannelFdSwitch[] = "renderer-channel-fd";
const char kLogFileSwitch[] = "log-file";
const char kLogSeveritySwitch[] = "log-severity";

namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length. A failure
  // gives an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace

std::string ChildCommandLine::HelperPath() {
  const std::string configured = BrowserProcessConfig::Get().subprocess_path;
  if (!configured.empty()) return configured;
  const std::string exe = ExecutablePath();
  const size_t slash = exe.rfind('/');
  // An empty executable path has no slash and ends here, as an empty helper path.
  if (slash == std::string::npos) return std::string();
  const std::string dir = exe.substr(0, slash);
  const std::string name = exe.substr(slash + 1) + " Helper";
  // For /opt/bin/demo this gives /opt/bin/../Frameworks/demo Helper.app/Contents/MacOS/demo
  // Helper.
  return dir + "/../Frameworks/" + name + ".app/Contents/MacOS/" + name;
}

CefRefPtr<CommandLineImpl> ChildCommandLine::Build(const std::string& process_type) {
  CefRefPtr<CommandLineImpl> line = new CommandLineImpl();
  line->SetProgram(HelperPath());
  line->AppendSwitchWithValue(kProcessTypeSwitch, process_type);
  // None of the browser process's own switches: a child gets only the
  // framework's and what OnBeforeChildProcessLaunch adds.
  const BrowserProcessConfig config = BrowserProcessConfig::Get();
  if (!config.log_file.empty() && config.log_severity != LOGSEVERITY_DISABLE) {
    line->AppendSwitchWithValue(kLogFileSwitch, config.log_file);
    line->AppendSwitchWithValue(kLogSeveritySwitch, std::to_string(config.log_severity));
  }
  // This is the descriptor's number inside the child, where Launch places the channel, not the
  // number it has in this process.
  line->AppendSwitchWithValue(kChannelFdSwitch, std::to_string(ChildProcess::kChannelDescriptor));
  return line;
}

std::vector<std::string> ChildCommandLine::Argv(CefRefPtr<CommandLineImpl> line) {
  std::vector<CefString> argv;
  line->GetArgv(argv);
  std::vector<std::string> result;
  for (const CefString& arg : argv) result.push_back(arg.ToString());
  return result;
}

}  // namespace cef_framework
