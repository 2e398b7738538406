/*
 * Takes one sub-process from its command line to its exit code. The process type is read first:
 * without one the call returns -1 at once, having touched neither the log nor the application.
 * Otherwise the log opens, the application sees the command line and registers its schemes, and
 * the type then picks the plug-in process, an immediate exit with 0, or the renderer. The renderer
 * starts its helpers around a RendererRuntime and stops them after it.
 */
#include "framework/browser/RendererMain.h"

#include <fcntl.h>

#include <cstdlib>

#include "framework/CustomSchemeRegistry.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/SchemeRegistrarImpl.h"
#include "framework/browser/ChildCommandLine.h"
#include "framework/browser/RendererBrowser.h"
#include "framework/browser/RendererFrame.h"
#include "framework/browser/RendererRuntime.h"
#include "framework/plugin/PluginClient.h"
#include "framework/plugin/PluginProcessMain.h"
#include "framework/plugin/PluginSwitches.h"

namespace cef_framework {

namespace {

// A helper that cannot join its browser process.
constexpr int kExitNoChannel = 1;

void OpenChildLog(CefRefPtr<CommandLineImpl> line) {
  const std::string path = line->GetSwitchValue(kLogFileSwitch).ToString();
  if (path.empty()) return;
  // A missing or non-numeric severity becomes 0, as atoi has no error result.
  const int severity = std::atoi(line->GetSwitchValue(kLogSeveritySwitch).ToString().c_str());
  FrameworkLog::Open(path, static_cast<cef_log_severity_t>(severity));
}

void RegisterCustomSchemes(CefRefPtr<CefApp> app) {
  if (!app) return;
  // Kept for the life of the library, so a kept registrar pointer is refused
  // rather than dangling.
  static CustomSchemeRegistry registry;
  static SchemeRegistrarImpl registrar(&registry);
  registrar.Open();
  app->OnRegisterCustomSchemes(&registrar);
  registrar.Close();
}

// The channel's descriptor from the command line; -1 when missing or not open.
int ChannelDescriptor(CefRefPtr<CommandLineImpl> line) {
  const std::string text = line->GetSwitchValue(kChannelFdSwitch).ToString();
  char* end = nullptr;
  const long fd = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12" passes, while "12x" leaves `end` at the x and is
  // refused. The upper bound of 1048576 keeps the cast to int lossless and also catches strtol's
  // overflow result.
  if (text.empty() || *end != '\0' || fd < 0 || fd > 1 << 20) return -1;
  // F_GETFD fails for a number that is not an open descriptor. The close-on-exec flag set next
  // keeps programs executed from here from inheriting the channel.
  if (::fcntl(static_cast<int>(fd), F_GETFD) < 0) return -1;
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

}  // namespace

int RendererMain::ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) {
  CefRefPtr<CommandLineImpl> own = new CommandLineImpl();
  own->InitFromArgv(args.argc, args.argv);
  const std::string type = own->GetSwitchValue(kProcessTypeSwitch).ToString();
  if (type.empty()) return -1;

  OpenChildLog(own);
  // The application edits this separate line. Log, channel and broker switches are read from
  // `own`, so its edits cannot change them.
  CefRefPtr<CommandLineImpl> line =
      FrameworkContext::Get().global_command_line().Rebuild(args, false);
  if (application) application->OnBeforeCommandLineProcessing(type, line.get());
  line->SetReadOnly(true);
  RegisterCustomSchemes(application);
  if (type == kPpapiProcessType) {
    const int exit_code = PluginProcessMain::Run(own, ChannelDescriptor(own));
    FrameworkLog::Close();
    return exit_code;
  }
  if (type != kRendererProcessType) {
    // GPU and utility processes have nothing to do yet.
    FrameworkLog::Close();
    return 0;
  }

  const int fd = ChannelDescriptor(own);
  if (fd < 0) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "renderer started without its channel");
    FrameworkLog::Close();
    return kExitNoChannel;
  }
  TaskRouter& tasks = FrameworkContext::Get().tasks();
  tasks.Start();
  PluginClient::Get().Configure(own->GetSwitchValue(kPluginBrokerSwitch).ToString());
  int exit_code = 0;
  {
    // The inner scope destroys the runtime, and with it the channel, before the plug-in client and
    // the task threads it may still use are shut down.
    CefRefPtr<CefRenderProcessHandler> handler =
        application ? application->GetRenderProcessHandler() : nullptr;
    RendererRuntime runtime(fd, handler);
    exit_code = runtime.Run();
  }
  PluginClient::Get().Shutdown();
  tasks.Stop();
  FrameworkContext::Get().global_command_line().Release();
  FrameworkLog::Close();
  return exit_code;
}

}  // namespace cef_framework
