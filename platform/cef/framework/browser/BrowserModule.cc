// Start-up and shutdown of the browser process side: keeps what loading and
// child launches need from the settings, and at shutdown closes the browsers
// left and reaps every helper.
#include <chrono>

#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"
#include "framework/browser/BrowserControlCommands.h"
#include "framework/browser/BrowserHostImpl.h"
#include "framework/browser/BrowserProcessConfig.h"
#include "framework/browser/BrowserRegistry.h"

namespace cef_framework {

namespace {

constexpr std::chrono::milliseconds kShutdownGrace(2000);

class BrowserModule : public FrameworkModule {
 public:
  BrowserModule() { RegisterFrameworkModule(this); }

  // After the cookie store and other services, so browsers go first at shutdown.
  int Order() const override { return 300; }

  void OnInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) override {
    BrowserProcessConfig config;
    config.subprocess_path = settings.browser_subprocess_path.ToString();
    config.log_file = settings.log_file.ToString();
    config.log_severity = settings.log_severity;
    config.user_agent = settings.user_agent.ToString();
    config.accept_language = settings.accept_language_list.ToString();
    CefRefPtr<CommandLineImpl> line = FrameworkContext::Get().global_command_line().Get();
    if (config.user_agent.empty() && line) {
      config.user_agent = line->GetSwitchValue("user-agent").ToString();
    }
    if (app) config.handler = app->GetBrowserProcessHandler();
    BrowserProcessConfig::Set(config);
    BrowserRegistry::Get().Open();
    BrowserControlCommands::Register();
  }

  void OnShutdown() override {
    BrowserControlCommands::Unregister();
    BrowserRegistry& registry = BrowserRegistry::Get();
    registry.Close();
    const auto browsers = registry.All();
    if (!browsers.empty()) {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          std::to_string(browsers.size()) + " browser(s) still open at shutdown");
    }
    for (const auto& browser : browsers) browser->CloseForShutdown();
    for (const auto& child : registry.LiveChildren()) child->Reap(kShutdownGrace);
    BrowserProcessConfig::Clear();
  }

  bool HoldsObjects() const override { return BrowserRegistry::Get().HasBrowsers(); }
};

BrowserModule g_browser_module;

}  // namespace

}  // namespace cef_framework
