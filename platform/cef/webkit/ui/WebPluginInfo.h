// The plug-ins registered with the framework ("register-pepper-plugins" on
// the program's command line) as the client sees them: their information
// and the visit of their list.
#pragma once

#include <string>
#include <vector>

#include "framework/plugin/PluginRegistration.h"
#include "include/cef_web_plugin.h"

namespace cef_webkit {

class WebPluginInfo : public CefWebPluginInfo {
 public:
  explicit WebPluginInfo(const cef_framework::PluginRegistration& plugin)
      : name_(plugin.name), path_(plugin.path) {}

  CefString GetName() override { return name_; }
  CefString GetPath() override { return path_; }
  // The switch carries neither.
  CefString GetVersion() override { return std::string(); }
  CefString GetDescription() override { return std::string(); }

  // The registrations of the program's command line, in their order.
  static std::vector<cef_framework::PluginRegistration> Registered();
  // Any thread: the visit runs on the UI thread; the visitor is let go
  // there once it ends (at once when the UI thread does not run).
  static void Visit(CefRefPtr<CefWebPluginInfoVisitor> visitor);

 private:
  const std::string name_;
  const std::string path_;

  IMPLEMENT_REFCOUNTING(WebPluginInfo);
  DISALLOW_COPY_AND_ASSIGN(WebPluginInfo);
};

}  // namespace cef_webkit
