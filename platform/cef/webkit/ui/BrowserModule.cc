// Start-up and shutdown of the program's browsers: the web processes' start
// data, the control commands, and at shutdown the browsers left open.
#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"
#include "ui/BrowserControl.h"
#include "ui/BrowserList.h"
#include "ui/WebBrowser.h"
#include "ui/WebProcessLaunch.h"

namespace cef_webkit {

namespace {

class BrowserModule : public cef_framework::FrameworkModule {
 public:
  BrowserModule() { cef_framework::RegisterFrameworkModule(this); }

  // After the engine context and services, so browsers go first at shutdown.
  int Order() const override { return 300; }

  void OnInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) override {
    WebProcessLaunch::Config config;
    config.subprocess_path = settings.browser_subprocess_path.ToString();
    config.log_file = settings.log_file.ToString();
    config.log_severity = settings.log_severity;
    if (app) config.handler = app->GetBrowserProcessHandler();
    WebProcessLaunch::Start(config);
    BrowserList::Get().Open();
    BrowserControl::Register();
  }

  void OnShutdown() override {
    BrowserControl::Unregister();
    BrowserList& list = BrowserList::Get();
    list.Close();
    const auto browsers = list.All();
    if (!browsers.empty()) {
      cef_framework::FrameworkLog::Write(
          LOGSEVERITY_WARNING, __FILE__, __LINE__,
          std::to_string(browsers.size()) + " browser(s) still open at shutdown");
    }
    for (const auto& browser : browsers) browser->CloseForShutdown();
    WebProcessLaunch::Stop();
  }

  bool HoldsObjects() const override { return BrowserList::Get().HasBrowsers(); }
};

BrowserModule g_browser_module;

}  // namespace

}  // namespace cef_webkit
