// The test helper's application as a module the engine's web processes load,
// for the engine whose renderers are its own processes.
#include "TestRendererApp.h"
#include "testing/CefTestingLibraryLoader.h"

extern "C" __attribute__((visibility("default"))) CefApp* vantir_create_renderer_app(
    const char* framework_path) {
  // This module's own copy of the wrapper needs the framework too.
  static CefTestingLibraryLoader loader;
  loader.LoadFrom(framework_path);
  CefApp* app = new TestRendererApp();
  app->AddRef();
  return app;
}
