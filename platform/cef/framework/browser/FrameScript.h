// A frame document's script world, with the frame as its page host.
#pragma once

#include <memory>
#include <string>

#include "include/cef_browser.h"

namespace cef_framework {

class RendererFrame;
class RendererRuntime;
class ScriptWorld;
class FramePageHost;

class FrameScript {
 public:
  // Null (and logged) when no world can be made.
  static std::unique_ptr<FrameScript> Create(RendererFrame* frame, RendererRuntime* runtime,
                                             CefRefPtr<CefBrowser> browser);
  ~FrameScript();

  CefRefPtr<CefV8Context> context();
  // Page code; an uncaught exception becomes a console error and an
  // uncaught-exception report.
  void Run(const std::string& code, const std::string& url, int line);
  // The completion value as JSON (undefined as null), or the exception's
  // text; false for an exception.
  bool EvaluateAsJson(const std::string& code, std::string* out);
  // A plug-in instance's message to its element's handlers.
  void DispatchPluginMessage(const std::string& element_id, const std::string& json);
  // The context is released; later calls do nothing.
  void Dispose();

 private:
  FrameScript() = default;

  std::unique_ptr<FramePageHost> host_;
  std::unique_ptr<ScriptWorld> world_;
};

}  // namespace cef_framework
