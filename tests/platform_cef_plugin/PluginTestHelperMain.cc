// The helper program of the plug-in tests: every process type is the
// framework's own (renderers without a handler, plug-in processes).
#include "include/cef_app.h"
#include "testing/CefTestingLibraryLoader.h"

int main(int argc, char** argv) {
  CefTestingLibraryLoader loader;
  if (!loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)) return 1;
  return CefExecuteProcess(CefMainArgs(argc, argv), nullptr, nullptr);
}
