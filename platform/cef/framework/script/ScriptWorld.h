// A frame document's script world: one Duktape heap with the page globals
// (window/self, console, document.title, document.getElementById, timers,
// location.href, window.open, alert/confirm/prompt) and the registered
// extensions. Lives and is used on one thread (the renderer's main thread);
// its timers run on platform::MainRunLoop.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/internal/cef_types.h"

class CefV8Context;
class CefV8Exception;
class CefV8StackTrace;
class CefV8Value;

namespace cef_framework {

// What the page knows about one of its elements.
struct PageElement {
  std::string id;
  // Upper case ("INPUT").
  std::string tag_name;
  std::map<std::string, std::string> attributes;
  bool focusable = false;
  bool editable = false;
};

// The document side of a world, implemented by the renderer runtime. Every
// call comes on the world's thread, from inside script or from the world.
class PageHost {
 public:
  virtual ~PageHost() = default;

  // console.* and uncaught exceptions ("Uncaught Error: text").
  virtual void OnConsoleMessage(cef_log_severity_t level, const std::string& text,
                                const std::string& source, int line) = 0;
  // After the console line of an uncaught exception.
  virtual void OnUncaughtException(CefRefPtr<CefV8Context> /*context*/,
                                   CefRefPtr<CefV8Exception> /*exception*/,
                                   CefRefPtr<CefV8StackTrace> /*stack_trace*/) {}

  virtual std::string GetTitle() = 0;
  virtual void SetTitle(const std::string& title) = 0;

  // False when the document has no element with that id.
  virtual bool FindElement(const std::string& id, PageElement* element) = 0;
  // element.focus(); false (nothing changes) when not focusable.
  virtual bool FocusElement(const std::string& id) = 0;

  // location.href, read and assigned.
  virtual std::string GetLocation() = 0;
  virtual void Navigate(const std::string& url) = 0;
  // window.open(url, target); false makes it return null.
  virtual bool OpenWindow(const std::string& url, const std::string& target) = 0;

  // element.postMessage(value) on a plug-in element, the value as JSON;
  // dropped when the element hosts no instance.
  virtual void PostToPlugin(const std::string& /*element_id*/, const std::string& /*json*/) {}

  virtual void Alert(const std::string& /*message*/) {}
  virtual bool Confirm(const std::string& /*message*/) { return false; }
  // False for a cancelled prompt (it returns null).
  virtual bool Prompt(const std::string& /*message*/, const std::string& /*default_text*/,
                      std::string* /*result*/) {
    return false;
  }
};

class ScriptWorldState;

class ScriptWorld {
 public:
  // A new world with the page globals and every extension registered so far
  // installed, no page script run yet. `host` must outlive the world or its
  // Dispose(); `browser` and `frame` are what the context reports (the world
  // drops them on Dispose, so a frame may own its world). Null (logged) when
  // no heap can be made.
  static std::unique_ptr<ScriptWorld> Create(PageHost* host, CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame);
  // Disposes the world when that was not done yet.
  ~ScriptWorld();

  // The world's context; stays the same object (invalid after Dispose).
  CefRefPtr<CefV8Context> context();

  // Evaluates as the context's Eval does: false with `exception` set when the
  // script throws. Nothing is reported to the host.
  bool Eval(const std::string& code, const std::string& script_url, int start_line,
            CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception);
  // Page code: an uncaught exception becomes a console error line and an
  // uncaught-exception report to the host. False when it threw.
  bool Run(const std::string& code, const std::string& script_url, int start_line);
  // The completion value as JSON (undefined and functions as null), or the
  // exception's text; false when it threw.
  bool EvaluateAsJson(const std::string& code, std::string* out);

  // A message from the plug-in instance of the element with this id (JSON
  // text) to the element's message handlers.
  void DispatchMessageEvent(const std::string& element_id, const std::string& json);

  // Number of timers set and not yet fired or cleared.
  int PendingTimerCount() const;

  // The context is released: timers are cancelled, array buffers released,
  // the heap destroyed; values of the world become invalid and later calls
  // on them return defaults. Idempotent.
  void Dispose();
  bool IsDisposed() const;

  ScriptWorld(const ScriptWorld&) = delete;
  ScriptWorld& operator=(const ScriptWorld&) = delete;

 private:
  ScriptWorld() = default;
  std::shared_ptr<ScriptWorldState> state_;
};

}  // namespace cef_framework
