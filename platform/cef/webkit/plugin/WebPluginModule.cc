// The plug-ins over the engine: the engine-independent broker, plug-in
// process and messages serve as they are (their module starts the broker at 310); this
// one, before it, gives them the child launch settings and the plug-in
// policy, and hands the instances' boxes and images to the window's tiles. The control socket's
// "plugin_tiles" request reads the tiles back.
#include <json/json.h>

#include "ControlServer.h"
#include "framework/FrameworkModule.h"
#include "framework/browser/BrowserProcessConfig.h"
#include "framework/plugin/PluginBroker.h"
#include "plugin/PluginTiles.h"
#include "ui/PluginPolicy.h"

namespace cef_webkit {

namespace {

const char kPluginTilesCommand[] = "plugin_tiles";

void DescribeTiles(const Json::Value& request, platform::ControlReply reply) {
  const Json::Value& browser = request["browser"];
  if (!browser.isInt()) {
    reply.Error("plugin_tiles needs a \"browser\" id");
    return;
  }
  Json::Value fields(Json::objectValue);
  fields["tiles"] = PluginTiles::Get().Describe(browser.asInt());
  reply.Ok(fields);
}

class WebPluginModule : public cef_framework::FrameworkModule {
 public:
  WebPluginModule() { cef_framework::RegisterFrameworkModule(this); }

  int Order() const override { return 305; }

  void OnInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) override {
    cef_framework::BrowserProcessConfig config;
    config.subprocess_path = settings.browser_subprocess_path.ToString();
    config.log_file = settings.log_file.ToString();
    config.log_severity = settings.log_severity;
    if (app) config.handler = app->GetBrowserProcessHandler();
    cef_framework::BrowserProcessConfig::Set(config);
    cef_framework::PluginBroker::Get().SetTileObserver(&PluginTiles::Get());
    cef_framework::PluginBroker::Get().SetPolicy(&PluginPolicy::Get());
    platform::ControlServer::Register(kPluginTilesCommand, DescribeTiles);
  }

  // After the broker has stopped: no box or image arrives any more.
  void OnShutdown() override {
    platform::ControlServer::Unregister(kPluginTilesCommand);
    cef_framework::PluginBroker::Get().SetTileObserver(nullptr);
    cef_framework::PluginBroker::Get().SetPolicy(nullptr);
    PluginTiles::Get().Clear();
    cef_framework::BrowserProcessConfig::Clear();
  }
};

WebPluginModule g_web_plugin_module;

}  // namespace

}  // namespace cef_webkit
