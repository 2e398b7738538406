// Test programs live outside the bundle: this loader takes the framework's
// path directly (tests get it as CEF_FRAMEWORK_LIBRARY_PATH). With
// VANTIR_BROWSER_ENGINE=webkit the same test loads the engine over WebKitGTK
// from its folder beside the model's.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "include/wrapper/cef_library_loader.h"

class CefTestingLibraryLoader : public CefScopedLibraryLoader {
 public:
  bool LoadFrom(const std::string& library_path) { return Load(ForEngine(library_path)); }

  static std::string ForEngine(std::string path) {
    const char* engine = std::getenv("VANTIR_BROWSER_ENGINE");
    const std::string model = "/BrowserFramework.framework/";
    const size_t at = path.rfind(model);
    if (engine && std::strcmp(engine, "webkit") == 0 && at != std::string::npos) {
      path.replace(at, model.size(), "/WebKitFramework.framework/");
    }
    return path;
  }
};
