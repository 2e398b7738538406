// The application object of the browser process.
#pragma once

#include <set>

#include "ClientApp.h"
#include "include/cef_browser_process_handler.h"

namespace client {

class ClientAppBrowser : public ClientApp, public CefBrowserProcessHandler {
 public:
  ClientAppBrowser();

  // CefApp
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

  // CefBrowserProcessHandler
  void OnScheduleMessagePumpWork(int64 delay) override;

 private:
  IMPLEMENT_REFCOUNTING(ClientAppBrowser);
  ClientAppBrowser(const ClientAppBrowser&) = delete;
  ClientAppBrowser& operator=(const ClientAppBrowser&) = delete;
};

}  // namespace client
