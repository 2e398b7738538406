// Entries of the framework for cookies, crash keys, streams, JSON, paths and plug-in registrations.
// Text crosses as UTF-8; object pointers returned carry one reference for the caller.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "include/cef_cookie.h"
#include "include/cef_drag_data.h"
#include "include/cef_stream.h"
#include "include/cef_trace.h"
#include "include/cef_values.h"
#include "include/cef_web_plugin.h"

struct CefServicesEntryTable {
  // sizeof the table the framework was built with.
  size_t size;

  CefValue* (*create_value)();
  CefDictionaryValue* (*create_dictionary_value)();
  // Null when `data` is null and `size` is not 0.
  CefBinaryValue* (*create_binary_value)(const void* data, size_t size);

  // Null on failure; `error`, when given, then says what and where.
  CefValue* (*parse_json)(const std::string& json, int options, std::string* error);
  // False for values that cannot be written.
  bool (*write_json)(CefValue* node, int options, std::string* json);

  // Null unless the framework runs.
  CefCookieManager* (*get_global_cookie_manager)(CefCompletionCallback* callback);

  bool (*crash_reporting_enabled)();
  void (*set_crash_key_value)(const std::string& key, const std::string& value);

  // Null when the file cannot be opened.
  CefStreamReader* (*create_file_reader)(const std::string& path);
  CefStreamReader* (*create_data_reader)(const void* data, size_t size);

  // `key` is a cef_path_key_t.
  bool (*get_path)(int key, std::string* path);

  void (*register_widevine_cdm)(const std::string& path, CefRegisterCdmCallback* callback);

  // For tests.
  std::map<std::string, std::string> (*crash_keys)();
  std::vector<std::string> (*cookie_schemes)();
  std::string (*widevine_cdm_path)();
  // What the store holds, expired cookies left out.
  std::vector<CefCookie> (*stored_cookies)();
  // The loader's two calls.
  std::string (*cookie_header_for)(const std::string& url);
  void (*store_response_cookies)(const std::string& url, const std::vector<std::string>& lines);
  // Forgets the cookies in memory and loads those of `cache_path` again.
  void (*reload_cookie_store)(const std::string& cache_path);
  std::string (*cookie_file_path)(const std::string& cache_path);
  // PK_DIR_RESOURCES as it would be for an executable at `executable_path`.
  std::string (*resources_dir_for)(const std::string& executable_path);
  // The engine's WebKitWebContext, for tests that make web views of their
  // own over it; null without an engine or before CefInitialize.
  void* (*engine_web_context)();

  // Tracing of the framework's events; the callbacks are borrowed.
  bool (*begin_tracing)(const std::string& categories, CefCompletionCallback* callback);
  bool (*end_tracing)(const std::string& tracing_file, CefEndTracingCallback* callback);

  // Stream writers and drag data. Null when the file cannot be opened.
  CefStreamWriter* (*create_file_writer)(const std::string& path);
  CefStreamWriter* (*create_handler_writer)(CefWriteHandler* handler);
  CefDragData* (*create_drag_data)();
  // The visitor is borrowed.
  void (*visit_web_plugin_info)(CefWebPluginInfoVisitor* visitor);
};

namespace cef_framework {
const CefServicesEntryTable* ServicesEntries();
}  // namespace cef_framework

namespace cef_wrapper {
// The loaded framework's table, or null.
const CefServicesEntryTable* ServicesTable();
}  // namespace cef_wrapper
