/*
 * Starts the framework once for the whole test program and shuts it down at the end, with a
 * RecordingApp that notes which hooks ran, in what order and on which thread. SetUp loads the
 * library, creates the app and calls CefInitialize, during which the app fills its public fields.
 * The tests then read those fields through App, and the log through LogPath.
 */
#include "LifecycleEnvironment.h"

#include "CefTestSupport.h"
#include "gtest/gtest.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/CefTestingLibraryLoader.h"

namespace cef_test {

namespace {

// Holds the app from SetUp to TearDown; App hands out a plain pointer that is good for that span.
CefRefPtr<RecordingApp> g_app;
std::string g_log_path;
bool g_initialized = false;

// Writes 1 if the task is on the named thread and not also on the UI thread, otherwise 2. A value
// of 0 therefore means it has not run.
void RecordThread(CefThreadId thread_id, std::atomic<int>* result) {
  *result = CefCurrentlyOn(thread_id) && !CefCurrentlyOn(TID_UI) ? 1 : 2;
}

class LifecycleEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(loader_.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    g_log_path = log_dir_.path() + "/framework.log";
    g_app = new RecordingApp();

    CefSettings settings;
    settings.no_sandbox = 1;
    // Has the framework report wanted UI work through OnScheduleMessagePumpWork, which the pump
    // tests count.
    settings.external_message_pump = 1;
    settings.log_file = g_log_path;
    // The argv takes non-const char pointers, so the words are local arrays. The count of 3 passed
    // below leaves out the closing null.
    char program[] = "/fake/Vantir.app/Contents/MacOS/Vantir";
    char from_args[] = "--from-main-args=1";
    char argument[] = "urlpath=x";
    char* argv[] = {program, from_args, argument, nullptr};
    g_initialized = CefInitialize(CefMainArgs(3, argv), settings, g_app.get(), nullptr);
    ASSERT_TRUE(g_initialized);
  }

  void TearDown() override {
    // Shutdown comes while the app and the loaded library are both still held, and is skipped if
    // initialising failed.
    if (g_initialized) CefShutdown();
    g_app = nullptr;
  }

 private:
  // Members are destroyed in reverse order, so the loader goes before the directory that holds the
  // log file.
  TempDir log_dir_;
  CefTestingLibraryLoader loader_;
};

// Registered during static initialisation, before the tests start; GoogleTest owns the environment
// from here on.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new LifecycleEnvironment);

}  // namespace

void RecordingApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                                 CefRefPtr<CefCommandLine> command_line) {
  events.push_back("command_line:" + process_type.ToString());
  line_was_global = command_line.get() == CefCommandLine::GetGlobalCommandLine().get();
  line_was_writable = !command_line->IsReadOnly();
  command_line->AppendSwitchWithValue("added-by-app", "yes");
}

void RecordingApp::OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {
  events.push_back("schemes");
  // One valid name, then the same name in capitals, a name with a space, and an option bit that is
  // refused. The expected results are true, false, false, false.
  scheme_results.push_back(registrar->AddCustomScheme("client", 17));
  scheme_results.push_back(registrar->AddCustomScheme("CLIENT", 1));
  scheme_results.push_back(registrar->AddCustomScheme("no spaces", 1));
  scheme_results.push_back(registrar->AddCustomScheme("odd", 1 << 12));
  // Kept past the hook so that a test can try a late registration.
  kept_registrar = registrar;
}

void RecordingApp::OnContextInitialized() {
  events.push_back("context_initialized");
  context_on_main_thread = CefCurrentlyOn(TID_UI);
  // The tasks write into this object's own counters. Waiting for both inside the hook shows that
  // the worker threads already run at this point; if the wait gives up, a counter stays 0 and the
  // test sees it.
  CefPostTask(TID_IO, base::Bind(&RecordThread, TID_IO, &io_task));
  CefPostTask(TID_FILE, base::Bind(&RecordThread, TID_FILE, &file_task));
  WaitUntil([this] { return io_task != 0 && file_task != 0; });
}

void RecordingApp::OnScheduleMessagePumpWork(int64 delay_ms) {
  // Posts from worker threads arrive here on those threads, hence the lock and the recorded thread
  // id.
  std::lock_guard<std::mutex> guard(pump_lock_);
  pump_requests_.push_back(PumpRequest{delay_ms, std::this_thread::get_id()});
}

std::vector<RecordingApp::PumpRequest> RecordingApp::TakePumpRequests() {
  std::lock_guard<std::mutex> guard(pump_lock_);
  std::vector<PumpRequest> taken;
  // The swap empties the list, so a request is handed out once and the next call starts afresh.
  taken.swap(pump_requests_);
  return taken;
}

RecordingApp* App() { return g_app.get(); }
std::string LogPath() { return g_log_path; }
bool InitializeResult() { return g_initialized; }

}  // namespace cef_test
