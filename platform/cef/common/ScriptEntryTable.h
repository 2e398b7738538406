// Entries of the framework for the script API, page script worlds and the message router.
// Object pointers returned carry one reference for the caller; pointers handed
// in are borrowed for the call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"

// What a stand-alone test page prints.
struct CefScriptTestConsoleLine {
  cef_log_severity_t level = LOGSEVERITY_INFO;
  std::string message;
  std::string source;
  int line = 0;
};

// A script world in the calling process, for tests.
// Main thread only.
class CefScriptTestPage : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefV8Context> GetContext() = 0;
  // Page code: an uncaught exception becomes a console error line.
  virtual bool Run(const std::string& code, const std::string& url, int line) = 0;
  virtual bool EvaluateAsJson(const std::string& code, std::string* out) = 0;
  virtual std::vector<CefScriptTestConsoleLine> ConsoleLines() = 0;
  // GetMessage() of every uncaught exception, in order.
  virtual std::vector<std::string> UncaughtExceptions() = 0;
  virtual std::string Title() = 0;
  // Releases the context (values of it become invalid).
  virtual void Dispose() = 0;
};

struct CefScriptEntryTable {
  // sizeof the table the framework was built with.
  size_t size;

  CefV8Context* (*get_current_context)();
  CefV8Context* (*get_entered_context)();
  bool (*in_context)();

  CefV8Value* (*create_undefined)();
  CefV8Value* (*create_null)();
  CefV8Value* (*create_bool)(bool value);
  CefV8Value* (*create_int)(int32 value);
  CefV8Value* (*create_uint)(uint32 value);
  CefV8Value* (*create_double)(double value);
  CefV8Value* (*create_date)(const CefTime& date);
  CefV8Value* (*create_string)(const CefString& value);
  CefV8Value* (*create_object)(CefV8Accessor* accessor, CefV8Interceptor* interceptor);
  CefV8Value* (*create_array)(int length);
  CefV8Value* (*create_array_buffer)(void* buffer, size_t length,
                                     CefV8ArrayBufferReleaseCallback* release_callback);
  CefV8Value* (*create_function)(const CefString& name, CefV8Handler* handler);

  CefV8StackTrace* (*get_current_stack_trace)(int frame_limit);
  bool (*register_extension)(const CefString& extension_name, const CefString& javascript_code,
                             CefV8Handler* handler);

  // For tests: a world for `frame` of `browser` over a recording document at
  // `url`, extensions installed; null when it cannot be made. Then one pass
  // of the main run loop (timers), true when it handled something, and a
  // task for the main run loop (any thread).
  CefScriptTestPage* (*create_test_page)(CefBrowser* browser, CefFrame* frame,
                                         const std::string& url);
  bool (*run_loop_pass)();
  void (*post_to_main_loop)(std::function<void()> task);
};

namespace cef_framework {
const CefScriptEntryTable* ScriptEntries();
}  // namespace cef_framework

namespace cef_wrapper {
// The loaded framework's table, or null.
const CefScriptEntryTable* ScriptTable();
}  // namespace cef_wrapper
