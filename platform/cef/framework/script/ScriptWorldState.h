// The heap behind a script world and everything the API's objects share:
// value references, object records, the context, protected calls. Used on
// the thread that made it; values may be dropped on any thread.
#pragma once

#include <duktape.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/script/ObjectRecords.h"
#include "framework/script/PageTimers.h"
#include "framework/script/ScriptWorld.h"
#include "include/cef_v8.h"

namespace cef_framework {

class V8ContextImpl;
class V8ExceptionImpl;
class V8ValueImpl;

class ScriptWorldState : public std::enable_shared_from_this<ScriptWorldState> {
 public:
  // Every call into the heap runs inside one: a world disposed meanwhile
  // keeps its heap until the outermost scope ends.
  class ApiScope {
   public:
    // Not entered (false) when the state is null or not usable.
    ApiScope(ScriptWorldState* state, const char* call);
    ~ApiScope();
    explicit operator bool() const { return entered_; }

   private:
    ScriptWorldState* state_;
    bool entered_;
    ApiScope(const ApiScope&) = delete;
    ApiScope& operator=(const ApiScope&) = delete;
  };

  // Null (logged) when the heap cannot be made.
  static std::shared_ptr<ScriptWorldState> Create(PageHost* host, CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefFrame> frame);
  ~ScriptWorldState();

  // The state behind a heap, from inside a native function.
  static ScriptWorldState* FromHeap(duk_context* ctx);

  // True on the owning thread while the heap lives; `call` names the refused
  // call in the log otherwise.
  bool Usable(const char* call);
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
  bool disposed() const { return disposed_.load(); }
  duk_context* ctx() const { return ctx_; }
  // Null once disposed.
  PageHost* host() const { return disposed() ? nullptr : host_; }
  CefRefPtr<CefBrowser> browser();
  CefRefPtr<CefFrame> frame();
  CefRefPtr<V8ContextImpl> context() const;
  // Protected calls running now; above 0 inside script.
  int depth() const { return depth_; }

  // Runs `task` protected over the top `nargs` values (its indexes 0 and up)
  // with the context entered, leaving its result, or the thrown value (false).
  bool SafeCall(duk_safe_call_function task, void* udata, duk_idx_t nargs);

  // A value for the script value at `index` (left on the stack).
  CefRefPtr<V8ValueImpl> MakeValue(duk_idx_t index);
  // Pushes `value`; false (nothing pushed, logged) for a null or invalid
  // value, or one of another world.
  bool PushValue(CefV8Value* value, const char* call);
  // Keeps the script value at `index` alive until DropRef.
  uint32_t HoldRef(duk_idx_t index);
  void PushRef(uint32_t ref);
  // Any thread.
  void DropRef(uint32_t ref);

  // The thrown value at `index` as an exception.
  CefRefPtr<V8ExceptionImpl> MakeException(duk_idx_t index);
  // A console error line and an uncaught-exception report.
  void ReportUncaught(duk_idx_t index);
  void ReportUncaught(CefRefPtr<V8ExceptionImpl> exception);

  // Compiles and runs `code` (as eval code: the completion value), leaving
  // the result or the thrown value; false when it threw.
  bool EvalOnStack(const std::string& code, const std::string& url, int start_line);
  bool Eval(const std::string& code, const std::string& url, int start_line,
            CefRefPtr<V8ValueImpl>* retval, CefRefPtr<V8ExceptionImpl>* exception);
  bool Run(const std::string& code, const std::string& url, int start_line);
  bool EvaluateAsJson(const std::string& code, std::string* out);

  // An exception to throw into the calling script when the current native
  // call returns (rethrowing values).
  void SetPendingRethrow(duk_idx_t index);
  // Pushes it and clears it; false when there is none.
  bool PushPendingRethrow();

  // Object.prototype.toString's class ("Date", "ArrayBuffer"); empty on failure.
  std::string ClassOf(duk_idx_t index);
  // NaN on failure.
  double DateMilliseconds(duk_idx_t index);
  // Pushes a new Date; false (nothing pushed) on failure.
  bool PushDate(double milliseconds);
  // Heap pointer of the shared finalizer of object records.
  void* finalizer() const { return finalizer_; }

  ObjectRecords& records() { return records_; }
  PageTimers& timers() { return timers_; }

  // Releases the context; the heap goes once no call runs in it any more.
  void Dispose();

 private:
  ScriptWorldState(PageHost* host, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);

  bool Initialize();
  void CaptureHelpers();
  void FlushDroppedRefs();
  void DestroyHeap();
  void RememberSource(const std::string& url, const std::string& code);
  std::string SourceLine(const std::string& url, int line);
  static void OnFatal(void* udata, const char* message);

  duk_context* ctx_ = nullptr;
  std::thread::id owner_;
  PageHost* host_;
  // Guards browser_, frame_ and dropped_refs_.
  std::mutex lock_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<V8ContextImpl> context_;
  std::atomic<bool> disposed_{false};
  bool destroy_pending_ = false;
  bool destroying_ = false;
  // Under lock_: false once the heap is gone (refs need no release then).
  bool heap_alive_ = false;
  int depth_ = 0;
  int api_depth_ = 0;

  void* refs_ = nullptr;
  void* helpers_ = nullptr;
  void* class_of_ = nullptr;
  void* date_time_ = nullptr;
  void* date_constructor_ = nullptr;
  void* finalizer_ = nullptr;
  void* dispatcher_ = nullptr;
  uint32_t next_ref_ = 1;
  // Refs dropped on other threads, released on the next call here.
  std::vector<uint32_t> dropped_refs_;
  std::atomic<bool> has_dropped_refs_{false};
  bool pending_rethrow_ = false;

  // Recent script sources by URL, for the source line of exceptions.
  std::map<std::string, std::string> sources_;

  ObjectRecords records_;
  PageTimers timers_;

  ScriptWorldState(const ScriptWorldState&) = delete;
  ScriptWorldState& operator=(const ScriptWorldState&) = delete;
};

}  // namespace cef_framework
