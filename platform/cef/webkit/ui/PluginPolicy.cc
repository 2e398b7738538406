/*
 * Decides whether an embed gets a plug-in instance. Allows finds the embed's browser, lets the
 * handler of its request context replace the default policy, and turns the resulting policy into
 * yes or no through Loads. A browser without a context or handler gets the default.
 */
#include "ui/PluginPolicy.h"

#include "framework/FrameworkLog.h"
#include "include/cef_request_context.h"
#include "include/cef_request_context_handler.h"
#include "ui/BrowserList.h"
#include "ui/WebBrowser.h"
#include "ui/WebPluginInfo.h"

namespace cef_webkit {

PluginPolicy& PluginPolicy::Get() {
  static PluginPolicy policy;
  return policy;
}

bool PluginPolicy::Loads(cef_plugin_policy_t policy) {
  return policy == PLUGIN_POLICY_ALLOW || policy == PLUGIN_POLICY_DETECT_IMPORTANT;
}

bool PluginPolicy::Allows(const cef_framework::PluginCreateMessage& embed,
                          const cef_framework::PluginRegistration& plugin) {
  // An embed of no browser (one that closed meanwhile) has no one to show
  // its instance to.
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(embed.browser_id);
  if (!browser) return false;
  CefRefPtr<CefRequestContext> context = browser->GetRequestContext();
  CefRefPtr<CefRequestContextHandler> handler = context ? context->GetHandler() : nullptr;
  cef_plugin_policy_t policy = kDefaultPolicy;
  if (handler) {
    // Remembered because the handler can write through the pointer and still return false: if it
    // writes block but reports no change, the default holds.
    const cef_plugin_policy_t asked = policy;
    const bool changed = handler->OnBeforePluginLoad(embed.mime, embed.url, embed.main_frame,
                                                     embed.top_origin,
                                                     new WebPluginInfo(plugin), &policy);
    // An answer that says nothing changed keeps the default.
    if (!changed) policy = asked;
  }
  // The value comes from the handler and may lie outside the enum. The test relies on allow and
  // disable being its lowest and highest values.
  if (policy < PLUGIN_POLICY_ALLOW || policy > PLUGIN_POLICY_DISABLE) {
    cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                                       "unknown plug-in policy " + std::to_string(policy) +
                                           " from the request context's handler; blocked");
    return false;
  }
  return Loads(policy);
}

}  // namespace cef_webkit
