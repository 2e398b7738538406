// The plug-in information page of the Tests menu: the visitor of the
// framework's plug-in list builds it and, once the framework lets it go,
// loads it into the browser's main frame.
#pragma once

#include <string>

#include "include/cef_browser.h"
#include "include/cef_web_plugin.h"

namespace client {
namespace test_runner {

class PluginInfoVisitor : public CefWebPluginInfoVisitor {
 public:
  // A null browser gets no page (the text is still built).
  explicit PluginInfoVisitor(CefRefPtr<CefBrowser> browser);
  // Loads Page() under "http://tests/plugin_info".
  ~PluginInfoVisitor() override;

  bool Visit(CefRefPtr<CefWebPluginInfo> info, int count, int total) override;

  // The whole document as it stands.
  std::string Page() const;

 private:
  std::string html_;
  const CefRefPtr<CefBrowser> browser_;

  IMPLEMENT_REFCOUNTING(PluginInfoVisitor);
  DISALLOW_COPY_AND_ASSIGN(PluginInfoVisitor);
};

// Main thread: starts the visit whose visitor shows the list in `browser`.
void RunPluginInfoTest(CefRefPtr<CefBrowser> browser);

}  // namespace test_runner
}  // namespace client
