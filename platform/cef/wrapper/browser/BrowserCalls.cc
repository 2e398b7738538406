// Browsers, process messages and sub-processes, forwarded through the entry table.
#include <cstdio>

#include "common/BrowserEntryTable.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "wrapper/FrameworkLibrary.h"

// A null result has to be handled by whoever fills the message; NewMessage in the message router
// does so.
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_process_message(name));
}

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings& settings,
                                   CefRefPtr<CefDictionaryValue> extra_info,
                                   CefRefPtr<CefRequestContext> request_context) {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  if (!table) return false;
  // The framework gets raw pointers. The CefRefPtr parameters hold their references only until
  // this call returns.
  return table->create_browser(window_info, client.get(), url, settings, extra_info.get(),
                               request_context.get());
}

// Uses the same arguments as CreateBrowser but hands back the browser itself, so null stands for
// failure where the other returns false.
CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& window_info, CefRefPtr<CefClient> client, const CefString& url,
    const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_browser_sync(
      window_info, client.get(), url, settings, extra_info.get(), request_context.get()));
}

// By CEF convention a result of zero or more is the exit code of a finished sub-process, and -1
// tells the browser process to go on. The 1 returned without a table therefore makes such a caller
// exit.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  if (!table) {
    // Written to stderr directly, because cef_log::Write needs the framework table, which may be
    // the very thing that is absent.
    std::fputs("CefExecuteProcess: the browser framework is not loaded\n", stderr);
    return 1;
  }
  return table->execute_process(args, application.get(), windows_sandbox_info);
}
