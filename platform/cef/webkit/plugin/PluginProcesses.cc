/*
 * Handles the command lines of two kinds of child process. A plug-in process is run on the channel
 * its own line names. A web process is given the broker's address and the registered types, which
 * EmbedElements reads there to decide whether to install its script.
 */
#include "plugin/PluginProcesses.h"

#include <fcntl.h>

#include <cstdlib>
#include <string>

#include "framework/FrameworkContext.h"
#include "framework/browser/ChildCommandLine.h"
#include "framework/plugin/PluginBroker.h"
#include "framework/plugin/PluginProcessMain.h"
#include "framework/plugin/PluginRegistration.h"
#include "framework/plugin/PluginSwitches.h"

namespace cef_webkit {

const char kPluginMimeTypesSwitch[] = "plugin-mime-types";

namespace {

// The inherited channel named on the command line; -1 when it is missing
// or not an open descriptor.
int ChannelDescriptor(CefRefPtr<cef_framework::CommandLineImpl> line) {
  const std::string text = line->GetSwitchValue(cef_framework::kChannelFdSwitch).ToString();
  char* end = nullptr;
  const long fd = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12" passes, while "", "12x" and "-1" do not. The upper bound
  // of 1048576 also makes the casts to int lossless.
  if (text.empty() || *end != '\0' || fd < 0 || fd > 1 << 20) return -1;
  // Reading the flags changes nothing and fails for a descriptor that is not open.
  if (::fcntl(static_cast<int>(fd), F_GETFD) < 0) return -1;
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

}  // namespace

int PluginProcesses::RunPluginProcess(CefRefPtr<cef_framework::CommandLineImpl> own) {
  return cef_framework::PluginProcessMain::Run(own, ChannelDescriptor(own));
}

void PluginProcesses::AppendRendererSwitches(CefRefPtr<cef_framework::CommandLineImpl> line) {
  const std::string broker = cef_framework::PluginBroker::Get().address();
  // Without a broker neither switch is added, and the web process leaves plug-in elements alone.
  if (broker.empty()) return;
  CefRefPtr<cef_framework::CommandLineImpl> global =
      cef_framework::FrameworkContext::Get().global_command_line().Get();
  if (!global) return;
  std::string mimes;
  for (const auto& entry : cef_framework::PluginRegistry::Parse(
           global->GetSwitchValue(cef_framework::kRegisterPluginsSwitch).ToString())) {
    // Types of all entries are joined into one list, such as "a/b,c/d", the form the elements'
    // script splits again.
    for (const std::string& mime : entry.mime_types) mimes += (mimes.empty() ? "" : ",") + mime;
  }
  line->AppendSwitchWithValue(cef_framework::kPluginBrokerSwitch, broker);
  line->AppendSwitchWithValue(kPluginMimeTypesSwitch, mimes);
}

}  // namespace cef_webkit
