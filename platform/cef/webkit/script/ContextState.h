// The state behind one script context over a JSCContext: its helpers, the
// native records of objects made through the API, the object values alive
// (let go when the context is released), the host of a test page. Used on
// the thread that made it (the renderer's main thread); values may be
// dropped on any thread (dropped_lock_ guards what that touches).
#pragma once

#include <jsc/jsc.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"
#include "script/NativeRecords.h"
#include "script/ScriptHelpers.h"

namespace cef_webkit {

class JscV8Context;
class JscV8Exception;
class JscV8Value;

// The document behind a context, for test pages: where console lines,
// uncaught exceptions and the title go. Called on the context's thread.
class ContextHost {
 public:
  virtual ~ContextHost() = default;
  virtual void OnConsoleMessage(cef_log_severity_t level, const std::string& text,
                                const std::string& source, int line) = 0;
  virtual void OnUncaughtException(CefRefPtr<JscV8Exception> exception) = 0;
  virtual std::string GetTitle() = 0;
  virtual void SetTitle(const std::string& title) = 0;
};

class ContextState : public std::enable_shared_from_this<ContextState> {
 public:
  // Every call into the context runs inside one: a context released
  // meanwhile keeps its JSCContext until the outermost scope ends.
  class Scope {
   public:
    // Not entered (false) when the state is null or not usable; `call`
    // names the refused call in the log.
    Scope(ContextState* state, const char* call);
    ~Scope();
    explicit operator bool() const { return entered_; }

   private:
    ContextState* state_;
    bool entered_;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // A call from script into native code of this context: the context is
  // entered and a rethrow pending at the end is thrown into the script.
  class CallbackScope {
   public:
    explicit CallbackScope(std::shared_ptr<ContextState> state);
    ~CallbackScope();
    ContextState* state() const { return state_.get(); }

   private:
    std::shared_ptr<ContextState> state_;
    bool entered_;
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
  };

  // Null (logged) when the context cannot be set up. Extensions are not
  // installed here (see InstallExtensions).
  static std::shared_ptr<ContextState> Create(JSCContext* js, CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefFrame> frame, ContextHost* host);
  ~ContextState();

  // The live state made over `js`, or null. Main thread.
  static std::shared_ptr<ContextState> Find(JSCContext* js);

  void InstallExtensions();

  // True on the owning thread while the context lives.
  bool Usable(const char* call);
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
  bool valid() const { return valid_.load(); }
  JSCContext* js() const { return js_; }
  ContextHost* host() const { return valid() ? host_ : nullptr; }
  CefRefPtr<CefBrowser> browser();
  CefRefPtr<CefFrame> frame();
  CefRefPtr<JscV8Context> context() const;
  // Callbacks and script running now; above 0 inside script.
  int depth() const { return depth_; }
  const ScriptHelpers& helpers() const { return helpers_; }
  NativeRecords& records() { return records_; }
  JSCClass* object_class() const { return object_class_; }
  JSCClass* intercepted_class() const { return intercepted_class_; }

  // A value for `value` (borrowed).
  CefRefPtr<JscV8Value> MakeValue(JSCValue* value);
  // A new reference for `value` in this context; null (logged) for a null
  // or invalid value or one of another context.
  JSCValue* ToJsc(CefV8Value* value, const char* call);
  // Object values register so that Release can let go of their JSCValue.
  void TrackObject(JscV8Value* value);
  // Any thread: the value goes (its reference is let go here).
  void ForgetObject(JscV8Value* value);

  // Calls `function` with the context entered; a new reference to its
  // result, or null with `exception` set when it threw.
  JSCValue* Call(JSCValue* function, std::vector<JSCValue*> arguments,
                 CefRefPtr<JscV8Exception>* exception);
  // Calls `function` with `self` as this (null: undefined).
  JSCValue* CallWith(JSCValue* function, JSCValue* self, const std::vector<JSCValue*>& arguments,
                     CefRefPtr<JscV8Exception>* exception);
  // The exception left on the context, taken off it; null when none.
  CefRefPtr<JscV8Exception> TakeException();

  bool Eval(const std::string& code, const std::string& url, int start_line,
            CefRefPtr<CefV8Value>* retval, CefRefPtr<CefV8Exception>* exception);
  // Page code: an uncaught exception is reported. False when it threw.
  bool Run(const std::string& code, const std::string& url, int start_line);
  // The completion value as JSON, or the exception's text (false).
  bool EvaluateAsJson(const std::string& code, std::string* out);
  // To the host, else to the log and the page's console.
  void ReportUncaught(CefRefPtr<JscV8Exception> exception);

  // An exception to throw into the calling script when the current native
  // call returns (rethrowing values).
  void SetPendingRethrow(JSCException* exception);
  // The engine's exception of the last failed call (borrowed), or null.
  JSCException* last_thrown() const { return last_thrown_; }

  // The context is released: records and object values let go, array
  // buffers given back. Idempotent.
  void Release();

 private:
  ContextState(JSCContext* js, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
               ContextHost* host);

  bool Initialize();
  void FlushDropped();
  void LetGoOfObjects();
  // `in_callback`: the engine is still inside a call into native code.
  void FinishRelease(bool in_callback);
  JSCValue* Evaluate(const std::string& code, const std::string& url, int start_line,
                     CefRefPtr<JscV8Exception>* exception);
  CefRefPtr<JscV8Exception> MakeException(JSCException* exception);
  void RememberSource(const std::string& url, const std::string& code, int start_line);
  std::string SourceLine(const std::string& url, int line, int column, int* position);

  JSCContext* js_;
  std::thread::id owner_;
  ContextHost* host_;
  std::mutex lock_;
  // Under lock_.
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<JscV8Context> context_;
  std::atomic<bool> valid_{true};
  bool release_pending_ = false;
  int depth_ = 0;
  int api_depth_ = 0;
  ScriptHelpers helpers_;
  NativeRecords records_;
  JSCClass* object_class_ = nullptr;
  JSCClass* intercepted_class_ = nullptr;
  JSCException* pending_rethrow_ = nullptr;
  JSCException* last_thrown_ = nullptr;

  // Guards objects_ and dropped_ (values die on any thread).
  std::mutex dropped_lock_;
  std::unordered_set<JscV8Value*> objects_;
  std::vector<JSCValue*> dropped_;
  std::atomic<bool> has_dropped_{false};

  struct Source {
    std::string code;
    int start_line = 1;
  };
  // Recent script sources by URL, for the source line of exceptions.
  std::map<std::string, Source> sources_;

  ContextState(const ContextState&) = delete;
  ContextState& operator=(const ContextState&) = delete;
};

}  // namespace cef_webkit
