// The application object of the browser process: its command-line switches,
// the context-ready work and the external pump's scheduling.
#pragma once

#include <set>

#include "ClientApp.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_cookie.h"

namespace client {

// Serves as application object, browser-process handler and cookie callback in one
// reference-counted object. The framework gets the handler through GetBrowserProcessHandler and
// then calls the private overrides, which do their own work and pass the event on to the
// delegates. Delegates are collected once, at construction, while the print handler is set only
// when the context is ready.
class ClientAppBrowser : public ClientApp,
                         public CefBrowserProcessHandler,
                         public CefSetCookieCallback {
 public:
  // The hooks have empty bodies, so a delegate overrides just those it needs.
  class Delegate : public virtual CefBaseRefCounted {
   public:
    virtual void OnBeforeCommandLineProcessing(CefRefPtr<ClientAppBrowser> /*app*/,
                                               CefRefPtr<CefCommandLine> /*command_line*/) {}
    virtual void OnContextInitialized(CefRefPtr<ClientAppBrowser> /*app*/) {}
    virtual void OnBeforeChildProcessLaunch(CefRefPtr<ClientAppBrowser> /*app*/,
                                            CefRefPtr<CefCommandLine> /*command_line*/) {}
    virtual void OnRenderProcessThreadCreated(CefRefPtr<ClientAppBrowser> /*app*/,
                                              CefRefPtr<CefListValue> /*extra_info*/) {}
  };

  // Ordered by pointer, so the order in which several delegates are called must not matter. The
  // set holds a reference to each.
  typedef std::set<CefRefPtr<Delegate>> DelegateSet;

  ClientAppBrowser();

  // Writes the session cookies of a room launch given on the command line.
  void SetCookie();

 private:
  static void CreateDelegates(DelegateSet& delegates);
  static CefRefPtr<CefPrintHandler> CreatePrintHandler();

  // CefApp
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

  // CefBrowserProcessHandler
  void OnContextInitialized() override;
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) override;
  void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extra_info) override;
  // Null before OnContextInitialized, and after it whatever CreatePrintHandler returned.
  CefRefPtr<CefPrintHandler> GetPrintHandler() override { return print_handler_; }
  void OnScheduleMessagePumpWork(int64 delay) override;

  // CefSetCookieCallback
  void OnComplete(bool success) override;

  // Also moves the process into the folder that holds the bundle.
  void RegisterPlugins(CefRefPtr<CefCommandLine> command_line);

  // Only read after construction, so the hooks can walk it without a lock.
  DelegateSet delegates_;
  CefRefPtr<CefPrintHandler> print_handler_;

  // Lifetime follows the reference count; hold the object in a CefRefPtr and do not delete it.
  IMPLEMENT_REFCOUNTING(ClientAppBrowser);
  ClientAppBrowser(const ClientAppBrowser&) = delete;
  ClientAppBrowser& operator=(const ClientAppBrowser&) = delete;
};

}  // namespace client
