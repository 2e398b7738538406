// Start-up and shutdown of the plug-in broker, and the control socket's
// "plugin_frame" request. After the browser module at start-up (the launch
// hook and the helper path are known by then) and before it at shutdown, so
// the plug-in processes are ended and reaped before the browsers' helpers.
#include <json/json.h>

#include "ControlServer.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkModule.h"
#include "framework/plugin/PluginBroker.h"
#include "framework/plugin/PluginSwitches.h"

namespace cef_framework {

namespace {

const char kPluginFrameCommand[] = "plugin_frame";

void PluginFrame(const Json::Value& request, platform::ControlReply reply) {
  const Json::Value& browser = request["browser"];
  const Json::Value& element = request["element"];
  if (!browser.isInt() || !element.isString()) {
    reply.Error("plugin_frame needs a \"browser\" id and an \"element\" id text");
    return;
  }
  PluginBroker::Get().RequestFrame(
      browser.asInt(), element.asString(),
      [reply](bool ok, const std::string& error, const PluginFrameInfo& frame) {
        if (!ok) {
          reply.Error(error);
          return;
        }
        Json::Value fields(Json::objectValue);
        fields["width"] = frame.width;
        fields["height"] = frame.height;
        fields["flushes"] = static_cast<Json::Int64>(frame.flushes);
        fields["file"] = frame.file;
        reply.Ok(fields);
      });
}

class PluginModule : public FrameworkModule {
 public:
  PluginModule() { RegisterFrameworkModule(this); }

  int Order() const override { return 310; }

  void OnInitialize(const CefSettings& /*settings*/, CefRefPtr<CefApp> /*app*/) override {
    CefRefPtr<CommandLineImpl> line = FrameworkContext::Get().global_command_line().Get();
    if (line) PluginBroker::Get().Start(line->GetSwitchValue(kRegisterPluginsSwitch).ToString());
    platform::ControlServer::Register(kPluginFrameCommand, PluginFrame);
  }

  void OnShutdown() override {
    platform::ControlServer::Unregister(kPluginFrameCommand);
    PluginBroker::Get().Stop();
  }
};

PluginModule g_plugin_module;

}  // namespace

}  // namespace cef_framework
