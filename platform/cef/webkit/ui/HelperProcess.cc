/*
 * Runs one sub-process of the helper program and turns its type into an exit code. Execute parses
 * the arguments, opens the log, lets the application edit a second, rebuilt command line, and then
 * branches on the type. A plugin process runs to its end, a renderer is refused, and other types
 * return 0 at once. The global command line and the log are let go on the way out.
 */
#include "ui/HelperProcess.h"

#include <cstdio>
#include <cstdlib>

#include "framework/CommandLineImpl.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "plugin/PluginProcesses.h"

namespace cef_webkit {

namespace {

// A renderer process, which this engine does not run.
constexpr int kExitRefused = 2;

void OpenChildLog(CefRefPtr<cef_framework::CommandLineImpl> line) {
  const std::string path = line->GetSwitchValue("log-file").ToString();
  if (path.empty()) return;
  // A missing or non-numeric severity becomes 0, which is what atoi gives for it.
  const int severity = std::atoi(line->GetSwitchValue("log-severity").ToString().c_str());
  cef_framework::FrameworkLog::Open(path, static_cast<cef_log_severity_t>(severity));
}

}  // namespace

int HelperProcess::Execute(const CefMainArgs& args, CefRefPtr<CefApp> application) {
  CefRefPtr<cef_framework::CommandLineImpl> own = new cef_framework::CommandLineImpl();
  own->InitFromArgv(args.argc, args.argv);
  const std::string type = own->GetSwitchValue("type").ToString();
  // Leaves before the log or the global command line is touched.
  if (type.empty()) return -1;

  OpenChildLog(own);
  CefRefPtr<cef_framework::CommandLineImpl> line =
      cef_framework::FrameworkContext::Get().global_command_line().Rebuild(args, false);
  if (application) application->OnBeforeCommandLineProcessing(type, line.get());
  // The callback above is the application's one chance to edit the line; from here it is fixed.
  line->SetReadOnly(true);
  int exit_code = 0;
  if (type == "ppapi") {
    // The plugin gets the arguments as parsed, without the application's edits.
    exit_code = PluginProcesses::RunPluginProcess(own);
  } else if (type == "renderer") {
    const std::string text = "a " + type +
                             " process is not run by the helper over this engine: its web "
                             "processes are the engine's own";
    cef_framework::FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__, text);
    std::fprintf(stderr, "%s\n", text.c_str());
    exit_code = kExitRefused;
  }
  cef_framework::FrameworkContext::Get().global_command_line().Release();
  cef_framework::FrameworkLog::Close();
  return exit_code;
}

}  // namespace cef_webkit
