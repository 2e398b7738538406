// The engine's context in the program: one WebKitWebContext over one website
// data manager whose data lives in the framework's cache folder. Made inside
// CefInitialize (the engine module starts first), released at CefShutdown.
// UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace cef_webkit {

class EngineContext {
 public:
  // Null before CefInitialize and after CefShutdown.
  static EngineContext* Get();

  WebKitWebContext* web_context() const { return web_context_; }
  WebKitWebsiteDataManager* data_manager() const { return data_manager_; }
  // The framework's cache folder ("" for a session in memory only).
  const std::string& cache_path() const { return cache_path_; }

  // Module hooks.
  static void Start(const std::string& cache_path);
  static void Stop();

 private:
  explicit EngineContext(const std::string& cache_path);
  ~EngineContext();

  std::string cache_path_;
  WebKitWebsiteDataManager* data_manager_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;

  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;
};

}  // namespace cef_webkit
