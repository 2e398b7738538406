// The one symbol the framework library exports, and the table behind it.
// Object pointers that a function returns carry one reference for the caller;
// pointers handed in are only borrowed for the call.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/cef_task.h"
#include "include/cef_values.h"

struct CefScriptEntryTable;
struct CefBrowserEntryTable;
struct CefServicesEntryTable;

struct CefFrameworkEntryTable {
  // sizeof the table the framework was built with; later parts append fields.
  size_t size;

  bool (*initialize)(const CefMainArgs& args, const CefSettings& settings, CefApp* application,
                     void* windows_sandbox_info);
  void (*shutdown)();
  void (*do_message_loop_work)();
  void (*run_message_loop)();
  void (*quit_message_loop)();

  bool (*post_task)(CefThreadId thread_id, CefTask* task, int64 delay_ms);
  bool (*currently_on)(CefThreadId thread_id);

  CefCommandLine* (*create_command_line)();
  CefCommandLine* (*get_global_command_line)();
  CefListValue* (*create_list_value)();

  void (*write_log)(cef_log_severity_t severity, const char* file, int line,
                    const std::string& text);

  // Tears the framework down for dlclose; false (and nothing done) while it
  // runs or while the program holds objects or queued callbacks of it.
  bool (*prepare_unload)();

  // For tests: every custom scheme registered, in order, with its options.
  std::vector<std::pair<std::string, int>> (*registered_custom_schemes)();

  void (*load_crl_sets_file)(const std::string& path);

  // The areas of the framework, each with a table of its own.
  const CefScriptEntryTable* script;
  const CefBrowserEntryTable* browser;
  const CefServicesEntryTable* services;
};

#define CEF_FRAMEWORK_ENTRY_SYMBOL "cef_framework_entry_table"

extern "C" {
typedef const CefFrameworkEntryTable* (*CefFrameworkEntryFunction)();
}
