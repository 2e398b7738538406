// Prints the window values a new page context gets, for the configuration of
// the bundle this program is copied into.
#include <cstdio>

#include "ClientAppRenderer.h"
#include "testing/CefTestingLibraryLoader.h"
#include "testing/ScriptTestWorld.h"

int main() {
  CefTestingLibraryLoader loader;
  if (!loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)) return 2;
  int status = 3;
  {
    CefRefPtr<CefApp> app = new client::ClientAppRenderer();
    CefRefPtr<CefRenderProcessHandler> handler = app->GetRenderProcessHandler();
    handler->OnWebKitInitialized();
    auto world = cef_testing::ScriptTestWorld::Create();
    if (world) {
      world->context()->Enter();
      handler->OnContextCreated(world->browser(), world->frame(), world->context());
      world->context()->Exit();
      std::printf("%s\n", world->Json("[window.kovAppVersion, window.kovProVersion, "
                                      "window.kov_GrayRelease]").c_str());
      handler->OnContextReleased(world->browser(), world->frame(), world->context());
      status = 0;
    }
  }
  return status;
}
