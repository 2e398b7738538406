/*
 * Runs the life of the framework in a process: one context moves from not started to running to
 * shut down, and never back. Initialize prepares the log, command line, schemes and task queues
 * before it starts the modules and informs the application; Shutdown takes the modules down in
 * reverse. Message loop calls go on to the main run loop. Only DestroyForUnload deletes the
 * context, and only when nothing made by the framework is still in use.
 */
#include "framework/FrameworkContext.h"

#include <mutex>

#include "MainRunLoop.h"
#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"
#include "framework/LiveObject.h"

namespace cef_framework {

namespace {

const char kProcessTypeSwitch[] = "type";

// Created on first use and never destroyed by static destruction: the
// program's own statics (a loader among them) may call in during exit after
// this library's statics are gone. DestroyForUnload deletes it before dlclose.
std::mutex g_context_lock;
// Get reads this without the lock; creation and deletion happen under g_context_lock.
std::atomic<FrameworkContext*> g_context{nullptr};

// Its destructor runs at static destruction and stops the task queues when the program exits
// without a shutdown.
struct ExitGuard {
  ~ExitGuard() { FrameworkContext::StopForExit(); }
} g_exit_guard;

}  // namespace

FrameworkContext& FrameworkContext::Get() {
  FrameworkContext* context = g_context.load(std::memory_order_acquire);
  if (context) return *context;
  std::lock_guard<std::mutex> guard(g_context_lock);
  // Another thread may have created the context between the first load and the lock, so it is
  // checked again.
  context = g_context.load(std::memory_order_relaxed);
  if (!context) {
    context = new FrameworkContext();
    g_context.store(context, std::memory_order_release);
  }
  return *context;
}

bool FrameworkContext::DestroyForUnload() {
  std::lock_guard<std::mutex> guard(g_context_lock);
  FrameworkContext* context = g_context.load(std::memory_order_relaxed);
  // Objects made without a context (a command line) count as well.
  if (context ? !context->CanUnload() : LiveObject::Count() != 0) return false;
  g_context.store(nullptr, std::memory_order_release);
  delete context;
  return true;
}

void FrameworkContext::StopForExit() {
  FrameworkContext* context = g_context.load(std::memory_order_acquire);
  // Reads the pointer directly instead of through Get, which would create a context during exit.
  if (context && context->state_ == State::kRunning) context->tasks_.Stop();
}

FrameworkContext::FrameworkContext() : state_(State::kNotStarted), registrar_(&schemes_) {}

bool FrameworkContext::Initialize(const CefMainArgs& args, const CefSettings& settings,
                                  CefRefPtr<CefApp> app) {
  if (!platform::MainRunLoop::IsMainThread()) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "CefInitialize refused: not on the main thread");
    return false;
  }
  // A context that was shut down is refused as well, so initialization works once per context.
  if (state_ != State::kNotStarted) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        state_ == State::kRunning ? "CefInitialize refused: already initialized"
                                                  : "CefInitialize refused: already shut down");
    return false;
  }
  OpenLog(settings);
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__, "Initializing the browser framework");
  if (settings.multi_threaded_message_loop) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "multi_threaded_message_loop is not supported; the UI thread is the main "
                        "thread");
  }
  // Must come before the next two steps, which call the application through app_.
  app_ = app;
  ProcessCommandLine(args, settings);
  RegisterCustomSchemes();
  tasks_.Start();
  // Set before the modules start, so calls they make that require a running framework are
  // accepted.
  state_ = State::kRunning;
  for (FrameworkModule* module : FrameworkModules()) module->OnInitialize(settings, app_);
  if (app_) handler_ = app_->GetBrowserProcessHandler();
  // The pump handler is set only after the modules have started, and before OnContextInitialized,
  // so tasks posted from that callback can already reach it.
  if (settings.external_message_pump) tasks_.SetPumpHandler(handler_);
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__, "Browser framework context ready");
  if (handler_) handler_->OnContextInitialized();
  return true;
}

void FrameworkContext::Shutdown() {
  if (RefuseUnlessRunningOnMain("CefShutdown")) return;
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__, "Shutting down the browser framework");
  const std::vector<FrameworkModule*> modules = FrameworkModules();
  // Modules stop in reverse order while the state is still running and the task queues still work.
  for (auto it = modules.rbegin(); it != modules.rend(); ++it) (*it)->OnShutdown();
  state_ = State::kShutDown;
  tasks_.Stop();
  handler_ = nullptr;
  app_ = nullptr;
  global_command_line_.Release();
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__, "Browser framework shut down");
  // Closed last, so that the messages of the shutdown itself are still written.
  FrameworkLog::Close();
}

void FrameworkContext::DoMessageLoopWork() {
  if (RefuseUnlessRunningOnMain("CefDoMessageLoopWork")) return;
  platform::MainRunLoop::Get().RunOnePass();
}

void FrameworkContext::RunMessageLoop() {
  if (RefuseUnlessRunningOnMain("CefRunMessageLoop")) return;
  platform::MainRunLoop::Get().Run();
}

// Has no thread or state check, unlike the calls that run the loop.
void FrameworkContext::QuitMessageLoop() { platform::MainRunLoop::Get().Stop(); }

bool FrameworkContext::CanUnload() {
  // A queued callback would run code of a library that is no longer loaded.
  if (state_ == State::kRunning || tasks_.HasQueuedCallbacks()) return false;
  for (FrameworkModule* module : FrameworkModules()) {
    if (module->HoldsObjects()) return false;
  }
  // Live objects must be exactly those that the global command line alone keeps; one more means
  // that somebody outside still holds a reference.
  return LiveObject::Count() == global_command_line_.ReferencesHeldOnlyHere();
}

void FrameworkContext::OpenLog(const CefSettings& settings) {
  const std::string path = settings.log_file.ToString();
  if (path.empty() || settings.log_severity == LOGSEVERITY_DISABLE) return;
  if (!FrameworkLog::Open(path, settings.log_severity)) {
    // A log file that cannot be opened does not stop initialization.
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "cannot open the log file " + path);
  }
}

bool FrameworkContext::RefuseUnlessRunningOnMain(const char* call) {
  const char* reason = nullptr;
  if (!platform::MainRunLoop::IsMainThread()) {
    reason = "not on the main thread";
  } else if (state_ != State::kRunning) {
    reason = "the framework is not initialized";
  }
  if (!reason) return false;
  FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                      std::string(call) + " refused: " + reason);
  return true;
}

void FrameworkContext::ProcessCommandLine(const CefMainArgs& args, const CefSettings& settings) {
  CefRefPtr<CommandLineImpl> line =
      global_command_line_.Rebuild(args, settings.command_line_args_disabled != 0);
  // The application may edit the line only during this callback; from the next statement on,
  // changes are refused.
  if (app_) app_->OnBeforeCommandLineProcessing(line->GetSwitchValue(kProcessTypeSwitch), line.get());
  line->SetReadOnly(true);
}

void FrameworkContext::RegisterCustomSchemes() {
  if (!app_) return;
  // The registrar is open only around the callback, which limits when schemes can be added through
  // it.
  registrar_.Open();
  app_->OnRegisterCustomSchemes(&registrar_);
  registrar_.Close();
}

}  // namespace cef_framework
