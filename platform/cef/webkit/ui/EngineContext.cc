#include "ui/EngineContext.h"

#include <gtk/gtk.h>

#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"
#include "include/cef_scheme.h"
#include "net/CustomSchemeRequests.h"
#include "services/CookieStorage.h"
#include "ui/EngineSwitches.h"

namespace cef_webkit {

namespace {

EngineContext* g_context = nullptr;

// First of the framework's modules: the others find the context made.
class EngineModule : public cef_framework::FrameworkModule {
 public:
  EngineModule() { cef_framework::RegisterFrameworkModule(this); }
  int Order() const override { return -100; }
  void OnInitialize(const CefSettings& settings, CefRefPtr<CefApp>) override {
    EngineContext::Start(settings.cache_path.ToString());
  }
  void OnShutdown() override { EngineContext::Stop(); }
} g_module;

// The options registered through CefSchemeRegistrar (before the modules
// start), as the security manager's classes of schemes.
void ApplyCustomSchemes(WebKitWebContext* web_context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  const struct {
    int option;
    void (*apply)(WebKitSecurityManager*, const char*);
  } kClasses[] = {
      {CEF_SCHEME_OPTION_LOCAL, &webkit_security_manager_register_uri_scheme_as_local},
      {CEF_SCHEME_OPTION_SECURE, &webkit_security_manager_register_uri_scheme_as_secure},
      {CEF_SCHEME_OPTION_CORS_ENABLED, &webkit_security_manager_register_uri_scheme_as_cors_enabled},
      {CEF_SCHEME_OPTION_DISPLAY_ISOLATED,
       &webkit_security_manager_register_uri_scheme_as_display_isolated},
  };
  // Standard, CSP-bypassing and fetch-enabled have no class in the engine.
  for (const auto& scheme : cef_framework::FrameworkContext::Get().schemes().Registered()) {
    for (const auto& scheme_class : kClasses) {
      if (scheme.second & scheme_class.option) scheme_class.apply(security, scheme.first.c_str());
    }
  }
}

}  // namespace

EngineContext* EngineContext::Get() { return g_context; }

void EngineContext::Start(const std::string& cache_path) {
  if (g_context) return;
  // The program's window layer usually opened the display already.
  if (!gtk_init_check(nullptr, nullptr)) {
    cef_framework::FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                                       "no display: the web engine cannot start");
  }
  g_context = new EngineContext(cache_path);
}

void EngineContext::Stop() {
  delete g_context;
  g_context = nullptr;
}

EngineContext::EngineContext(const std::string& cache_path) : cache_path_(cache_path) {
  if (cache_path_.empty()) {
    data_manager_ = webkit_website_data_manager_new_ephemeral();
  } else {
    // Before the engine makes the cache folder with the umask's mode.
    const std::string cookie_file = CookieStorage::Prepare(cache_path_);
    const std::string data = cache_path_ + "/WebKit";
    data_manager_ = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                    "base-cache-directory", data.c_str(),
                                                    nullptr);
    // Before any web view: the first page's requests carry the saved cookies.
    CookieStorage::Use(webkit_website_data_manager_get_cookie_manager(data_manager_),
                       cookie_file);
  }
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
  ApplyCustomSchemes(web_context_);
  ServeCustomSchemes(web_context_);
  EngineSwitches::ApplyToContext(EngineSwitches::GlobalLookup(), web_context_);
}

EngineContext::~EngineContext() {
  g_object_unref(web_context_);
  g_object_unref(data_manager_);
}

}  // namespace cef_webkit
