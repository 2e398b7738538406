#include "ui/EngineContext.h"

#include <gtk/gtk.h>

#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"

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
    const std::string data = cache_path_ + "/WebKit";
    data_manager_ = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                    "base-cache-directory", data.c_str(),
                                                    nullptr);
  }
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
}

EngineContext::~EngineContext() {
  g_object_unref(web_context_);
  g_object_unref(data_manager_);
}

}  // namespace cef_webkit
