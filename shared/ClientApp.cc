/*
 * Tells the kind of the current process from its command line and hands CEF's scheme registration
 * on to scheme_test, together with the list of schemes that may carry cookies.
 */
#include "ClientApp.h"

#include "include/cef_command_line.h"
#include "scheme_test.h"

namespace client {

namespace {
const char kProcessType[] = "type";
const char kRendererProcess[] = "renderer";
}  // namespace

ClientApp::ClientApp() {}

ClientApp::ProcessType ClientApp::GetProcessType(CefRefPtr<CefCommandLine> command_line) {
  // The browser process is the one started without this switch. Any value but "renderer" gives
  // OtherProcess, so ZygoteProcess is not returned here.
  if (!command_line->HasSwitch(kProcessType)) return BrowserProcess;
  if (command_line->GetSwitchValue(kProcessType).ToString() == kRendererProcess)
    return RendererProcess;
  return OtherProcess;
}

void ClientApp::OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {
  // Added before the call; the list goes on by non-const reference, so the callee can extend this
  // member.
  cookieable_schemes_.push_back("http");
  cookieable_schemes_.push_back("https");
  RegisterCustomSchemes(registrar, cookieable_schemes_);
}

void ClientApp::RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar,
                                      std::vector<CefString>& cookiable_schemes) {
  scheme_test::RegisterCustomSchemes(registrar, cookiable_schemes);
}

}  // namespace client
