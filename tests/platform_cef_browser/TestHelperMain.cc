// The helper program of the browser tests.
#include "TestRendererApp.h"
#include "include/cef_app.h"
#include "testing/CefTestingLibraryLoader.h"

int main(int argc, char** argv) {
  CefTestingLibraryLoader loader;
  // The framework library is loaded at run time, so no CEF call may come before this; failure
  // exits with 1.
  if (!loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)) return 1;
  CefRefPtr<TestRendererApp> app = new TestRendererApp();
  return CefExecuteProcess(CefMainArgs(argc, argv), app.get(), nullptr);
}
