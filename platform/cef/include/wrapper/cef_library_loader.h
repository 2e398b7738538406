// Loads the framework library for the life of this object. Both loaders find
// it from the executable's location inside the application bundle:
//   main program:   <exe dir>/../Frameworks/BrowserFramework.framework/
//   helper program: <exe dir>/../../../BrowserFramework.framework/
// A missing or foreign library makes Load* return false; nothing is printed.
#pragma once

#include <string>

#include "include/base/cef_macros.h"

class CefScopedLibraryLoader {
 public:
  CefScopedLibraryLoader();
  // Unloads the framework unless it is still running or still owns objects
  // that the program holds; then it stays mapped until the process exits.
  ~CefScopedLibraryLoader();

  bool LoadInMain();
  bool LoadInHelper();

 protected:
  // False when this loader or another one already holds the framework.
  bool Load(const std::string& library_path);

 private:
  void* handle_;
  DISALLOW_COPY_AND_ASSIGN(CefScopedLibraryLoader);
};
