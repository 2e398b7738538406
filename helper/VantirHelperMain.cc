// Entry of the helper program: every sub-process of the browser.
#include "ClientApp.h"
#include "ClientAppOther.h"
#include "ClientAppRenderer.h"
#include "include/cef_app.h"
#include "include/wrapper/cef_library_loader.h"

namespace client {
namespace {

int RunMain(int argc, char* argv[]) {
  CefScopedLibraryLoader library_loader;
  if (!library_loader.LoadInHelper()) return 1;

  CefMainArgs main_args(argc, argv);

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(argc, argv);
  const ClientApp::ProcessType process_type = ClientApp::GetProcessType(command_line);
  command_line = nullptr;

  CefRefPtr<CefApp> app;
  if (process_type == ClientApp::RendererProcess) {
    app = new ClientAppRenderer();
  } else if (process_type == ClientApp::OtherProcess) {
    app = new ClientAppOther();
  }

  // A sub-process runs its whole life inside this call.
  const int exit_code = CefExecuteProcess(main_args, app, nullptr);
  app = nullptr;
  return exit_code;
}

}  // namespace
}  // namespace client

int main(int argc, char* argv[]) { return client::RunMain(argc, argv); }
