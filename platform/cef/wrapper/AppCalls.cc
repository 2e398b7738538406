// The framework's start-up and loop calls, forwarded through the entry table.
#include <cstdio>

#include "include/cef_app.h"
#include "wrapper/FrameworkLibrary.h"

bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void* windows_sandbox_info) {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  if (!table) {
    std::fputs("CefInitialize: the browser framework is not loaded\n", stderr);
    return false;
  }
  return table->initialize(args, settings, application.get(), windows_sandbox_info);
}

void CefShutdown() {
  if (const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable()) table->shutdown();
}

void CefDoMessageLoopWork() {
  if (const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable())
    table->do_message_loop_work();
}

void CefRunMessageLoop() {
  if (const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable())
    table->run_message_loop();
}

void CefQuitMessageLoop() {
  if (const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable())
    table->quit_message_loop();
}
