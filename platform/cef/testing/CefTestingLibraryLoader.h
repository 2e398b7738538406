// Test programs live outside the bundle: this loader takes the framework's
// path directly (tests get it as CEF_FRAMEWORK_LIBRARY_PATH).
#pragma once

#include <string>

#include "include/wrapper/cef_library_loader.h"

class CefTestingLibraryLoader : public CefScopedLibraryLoader {
 public:
  bool LoadFrom(const std::string& library_path) { return Load(library_path); }
};
