// Browser-process hooks for tests: what pages printed, scripts run as the
// page would, focus, the helper processes. Browser process, UI thread; the
// framework must be initialised.
#pragma once

#include <string>
#include <vector>

#include "common/BrowserEntryTable.h"

namespace cef_testing {

struct EvalResult {
  // False when no answer came (no such browser, no renderer, time-out).
  bool answered = false;
  // False for an exception; `text` then holds its message.
  bool ok = false;
  // The value as JSON.
  std::string text;
};

std::vector<CefBrowserConsoleLine> ConsoleLines(int browser_id);

// Runs `script` in the main frame, or in the sub-frame of the iframe element
// with id `frame_element_id`. Pumps the main loop while it waits.
EvalResult Evaluate(int browser_id, const std::string& script,
                    const std::string& frame_element_id = std::string(), int timeout_ms = 20000);
bool EvaluateAsync(int browser_id, const std::string& script,
                   const std::string& frame_element_id, CefBrowserEvalCallback done);

// Focus to the element with this id (in any frame), or to no element.
bool FocusElement(int browser_id, const std::string& element_id);
bool ClearFocus(int browser_id);

bool KillRenderer(int browser_id);
// 0 without a live renderer.
int RendererPid(int browser_id);
std::vector<std::vector<std::string>> LaunchedCommandLines();
std::vector<int> BrowserIds();
int UnreapedChildren();

// Engines whose renderers are web processes of their own: the module whose
// application those processes build (it exports vantir_create_renderer_app).
// False for an engine that runs the helper program as its renderer.
bool SetRendererModule(const std::string& module_path);

// The port of the framework's request proxy on 127.0.0.1; 0 when none runs.
int ProxyPort();

}  // namespace cef_testing
