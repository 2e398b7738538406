// The lifecycle program initialises the framework once, with an application
// that records what the framework asked of it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_app.h"

namespace cef_test {

class RecordingApp : public CefApp, public CefBrowserProcessHandler {
 public:
  struct PumpRequest {
    int64 delay_ms;
    std::thread::id thread;
  };

  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

  void OnContextInitialized() override;
  void OnScheduleMessagePumpWork(int64 delay_ms) override;

  std::vector<PumpRequest> TakePumpRequests();

  // Written on the main thread during CefInitialize.
  std::vector<std::string> events;
  bool line_was_global = false;
  bool line_was_writable = false;
  std::vector<bool> scheme_results;
  CefRawPtr<CefSchemeRegistrar> kept_registrar = nullptr;
  bool context_on_main_thread = false;
  // 1: ran on its own thread only; 2: ran elsewhere.
  std::atomic<int> io_task{0};
  std::atomic<int> file_task{0};

 private:
  std::mutex pump_lock_;
  std::vector<PumpRequest> pump_requests_;

  IMPLEMENT_REFCOUNTING(RecordingApp);
};

RecordingApp* App();
std::string LogPath();
bool InitializeResult();

}  // namespace cef_test
