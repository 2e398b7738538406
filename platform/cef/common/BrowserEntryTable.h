// Entries of the framework for processes, the channel, browsers, frames, loading and the renderer runtime.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_process_message.h"
#include "include/cef_scheme.h"
#include "include/cef_request_context.h"
#include "include/cef_request_context_handler.h"

// A page's console message as the browser process got it.
struct CefBrowserConsoleLine {
  int64 frame_id = 0;
  cef_log_severity_t level = LOGSEVERITY_INFO;
  std::string message;
  std::string source;
  int line = 0;
};

// UI thread: the result of an evaluation, as JSON, or the exception's text.
typedef std::function<void(bool ok, const std::string& text)> CefBrowserEvalCallback;

struct CefBrowserEntryTable {
  // sizeof the table the framework was built with.
  size_t size;

  CefProcessMessage* (*create_process_message)(const CefString& name);
  bool (*create_browser)(const CefWindowInfo& window_info, CefClient* client, const CefString& url,
                         const CefBrowserSettings& settings, CefDictionaryValue* extra_info,
                         CefRequestContext* request_context);
  CefBrowser* (*create_browser_sync)(const CefWindowInfo& window_info, CefClient* client,
                                     const CefString& url, const CefBrowserSettings& settings,
                                     CefDictionaryValue* extra_info,
                                     CefRequestContext* request_context);
  int (*execute_process)(const CefMainArgs& args, CefApp* application,
                         void* windows_sandbox_info);

  // Framework-internal hooks for tests and the control socket; browser
  // process, UI thread. False for an unknown browser or one without renderer.
  std::vector<CefBrowserConsoleLine> (*console_lines)(int browser_id);
  // Runs `script` as a page script in the main frame, or in the sub-frame of
  // the iframe element with id `frame_element_id` when not empty; `done`
  // comes later on the UI thread (also when the renderer goes away).
  bool (*evaluate)(int browser_id, const std::string& frame_element_id, const std::string& script,
                   CefBrowserEvalCallback done);
  // Focuses the element with id `element_id`, or no element.
  bool (*focus_element)(int browser_id, bool has_element, const std::string& element_id);
  bool (*kill_renderer)(int browser_id);
  // 0 without a renderer.
  int (*renderer_pid)(int browser_id);
  // The argument vector of every child started so far, in order.
  std::vector<std::vector<std::string>> (*launched_command_lines)();
  // Browsers alive, and children not yet reaped.
  std::vector<int> (*browser_ids)();
  int (*unreaped_children)();

  // In a web process, from its extension: runs `application`'s renderer
  // side there for the process's life. `web_extension` and
  // `initialization_data` are the engine's extension object and the data
  // the browser process gave it.
  bool (*start_web_process)(void* web_extension, void* initialization_data,
                            CefApp* application);
  // For tests, browser process: a module whose renderer application the web
  // processes started from now on build ("" for the program's own).
  void (*set_renderer_module)(const std::string& path);

  // Scheme handler factories, any thread (absent from the model's table).
  bool (*register_scheme_handler_factory)(const CefString& scheme_name,
                                          const CefString& domain_name,
                                          CefSchemeHandlerFactory* factory);
  bool (*clear_scheme_handler_factories)();
  // For tests, browser process: the port of the framework's loopback proxy
  // (0 when it does not run).
  int (*proxy_port)();
  // Request contexts and extensions (absent from the model's table). UI
  // thread for contexts. `other` null: a context of its own with `settings`.
  CefRequestContext* (*get_global_request_context)();
  CefRequestContext* (*create_request_context)(const CefRequestContextSettings& settings,
                                               CefRequestContext* other,
                                               CefRequestContextHandler* handler);
  CefCookieManager* (*get_blocking_cookie_manager)();
};

namespace cef_framework {
const CefBrowserEntryTable* BrowserEntries();
}  // namespace cef_framework

namespace cef_wrapper {
// The loaded framework's table, or null.
const CefBrowserEntryTable* BrowserTable();
}  // namespace cef_wrapper
