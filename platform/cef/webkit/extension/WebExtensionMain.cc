// The web-process extension: the engine loads it into each of its web
// processes. It makes the process belong to the helper's bundle, loads the
// framework library and hands it the renderer application to run there.
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <string>

#include "ClientAppRenderer.h"
#include "FoundationTesting.h"
#include "channel/UserMessages.h"
#include "common/BrowserEntryTable.h"
#include "include/wrapper/cef_library_loader.h"

namespace {

// Loads the framework by the path the browser process gave.
class ExtensionLibraryLoader : public CefScopedLibraryLoader {
 public:
  bool LoadFrom(const std::string& path) { return Load(path); }
};

// What a test's renderer module exports: its application, built over the
// framework at `framework_path`.
typedef CefApp* (*RendererAppFactory)(const char* framework_path);
constexpr char kRendererAppFactory[] = "vantir_create_renderer_app";

std::string Field(GVariant* data, const char* key) {
  GVariant* value = g_variant_lookup_value(data, key, G_VARIANT_TYPE_STRING);
  if (!value) return std::string();
  std::string text = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return text;
}

void Refuse(const std::string& why) { std::fprintf(stderr, "web extension: %s\n", why.c_str()); }

CefRefPtr<CefApp> MakeApplication(const std::string& module, const std::string& framework) {
  if (module.empty()) return new client::ClientAppRenderer();
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto factory =
      handle ? reinterpret_cast<RendererAppFactory>(dlsym(handle, kRendererAppFactory)) : nullptr;
  if (!factory) {
    Refuse("no renderer application in " + module);
    return nullptr;
  }
  // The factory's reference is handed over.
  CefApp* app = factory(framework.c_str());
  CefRefPtr<CefApp> owned(app);
  if (app) app->Release();
  return owned;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void
webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                               const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE("a{sv}"))) {
    Refuse("started without the program's data");
    return;
  }
  // Before anything reads the bundle: this process is the helper's.
  const std::string helper = Field(data, cef_webkit::web_process::kHelperExecutable);
  if (!helper.empty()) platform::OverrideMainExecutablePath(helper);

  static ExtensionLibraryLoader loader;
  const std::string framework = Field(data, cef_webkit::web_process::kFrameworkLibrary);
  if (!loader.LoadFrom(framework)) {
    Refuse("cannot load the framework " + framework);
    return;
  }
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  if (!table || table->size < sizeof(CefBrowserEntryTable) || !table->start_web_process) {
    Refuse("the framework has no renderer runtime");
    return;
  }
  CefRefPtr<CefApp> app =
      MakeApplication(Field(data, cef_webkit::web_process::kRendererModule), framework);
  if (!table->start_web_process(extension, data, app.get())) Refuse("renderer runtime refused");
}
