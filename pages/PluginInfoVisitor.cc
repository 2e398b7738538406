/*
 * Builds an HTML list of plug-ins, one block per visit, and shows it when the visitor is
 * destroyed. RunPluginInfoTest keeps no reference, so the framework's release of the visitor
 * triggers the page load.
 */
#include "PluginInfoVisitor.h"

#include "test_runner.h"

namespace client {
namespace test_runner {

namespace {

const char kPluginInfoHead[] =
    "<html><head><title>Plugin Info Test</title></head><body bgcolor=\"white\">\n"
    "<b>Installed plugins:</b>";
const char kPluginInfoTail[] = "\n</body></html>";
const char kPluginInfoUrl[] = "http://tests/plugin_info";

}  // namespace

PluginInfoVisitor::PluginInfoVisitor(CefRefPtr<CefBrowser> browser)
    : html_(kPluginInfoHead), browser_(browser) {}

PluginInfoVisitor::~PluginInfoVisitor() {
  if (!browser_) return;
  // Runs even if no plug-in was visited; the page then has only its heading.
  if (CefRefPtr<CefFrame> frame = browser_->GetMainFrame()) frame->LoadString(Page(), kPluginInfoUrl);
}

bool PluginInfoVisitor::Visit(CefRefPtr<CefWebPluginInfo> info, int, int) {
  // Returning true continues the visit, so a missing entry is merely skipped.
  if (!info) return true;
  // The plug-ins' texts come from their registration: markup in them shows
  // as text.
  html_ += "\n<br/><br/>Name: " + EscapeHtml(info->GetName().ToString()) +
           "\n<br/>Description: " + EscapeHtml(info->GetDescription().ToString()) +
           "\n<br/>Version: " + EscapeHtml(info->GetVersion().ToString()) +
           "\n<br/>Path: " + EscapeHtml(info->GetPath().ToString());
  return true;
}

// The tail goes on a copy, leaving html_ open for further visits.
std::string PluginInfoVisitor::Page() const { return html_ + kPluginInfoTail; }

void RunPluginInfoTest(CefRefPtr<CefBrowser> browser) {
  CefVisitWebPluginInfo(new PluginInfoVisitor(browser));
}

}  // namespace test_runner
}  // namespace client
