// Browser-process hooks of the application.
#pragma once

#include "include/cef_base.h"
#include "include/cef_command_line.h"
#include "include/cef_print_handler.h"
#include "include/cef_values.h"

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  // UI thread, once the context is ready, before CefInitialize returns.
  virtual void OnContextInitialized() {}
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> /*command_line*/) {}
  virtual void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> /*extra_info*/) {}
  virtual CefRefPtr<CefPrintHandler> GetPrintHandler() { return nullptr; }
  // With CefSettings::external_message_pump: the framework has UI work due in
  // `delay_ms` (0: now). Called on whichever thread posted the work.
  virtual void OnScheduleMessagePumpWork(int64 /*delay_ms*/) {}
};
