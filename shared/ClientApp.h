// Base of the application objects of every process: the process type and the
// custom scheme.
#pragma once

#include <vector>

#include "include/cef_app.h"

namespace client {

class ClientApp : public CefApp {
 public:
  enum ProcessType {
    BrowserProcess = 0,
    RendererProcess = 1,
    ZygoteProcess = 2,
    OtherProcess = 3,
  };

  ClientApp();

  static ProcessType GetProcessType(CefRefPtr<CefCommandLine> command_line);

 protected:
  std::vector<CefString> cookieable_schemes_;

 private:
  static void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar,
                                    std::vector<CefString>& cookiable_schemes);

  void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) override;

  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;
};

}  // namespace client
