/*
 * Applies command-line choices and a plug-in rule to request contexts, and links extensions to the
 * window manager. The cookie choice is made once, at construction, while the extension list is
 * read when a context reports that it is initialised. Each listed path is then loaded with this
 * object as the handler, and extensions reported back as loaded are passed to the window manager.
 * That manager also supplies the active browser when an extension asks for one. Apart from the
 * constructor and the cookie and plug-in queries, the methods insist on the UI thread.
 */
#include "ClientRequestContextHandler.h"

#include "ClientSwitches.h"
#include "MainContext.h"
#include "ResourceUtil.h"
#include "RootWindowManager.h"
#include "easylogging++.h"
#include "include/cef_command_line.h"
#include "include/cef_task.h"

namespace client {

namespace {

// The only plug-in whose policy is forced to allow.
const char kPlayerPluginMimeType[] = "application/x-dwlplayerplugin";

// The non-empty pieces of `list` between ";" separators, in order.
std::vector<std::string> ExtensionPaths(const std::string& list) {
  // For "a;;b" the pieces are [0,1), the empty [2,2), which is skipped, and [3,4); start then
  // becomes 5, past the size of 4, and the loop ends. An empty list yields no paths.
  std::vector<std::string> paths;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) paths.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace

// Without the switch blocking_manager_ stays null, and a null answer from GetCookieManager makes
// the framework use the context's default cookie manager.
ClientRequestContextHandler::ClientRequestContextHandler() {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  if (command_line && command_line->HasSwitch(switches::kRequestContextBlockCookies))
    blocking_manager_ = CefCookieManager::GetBlockingManager();
}

void ClientRequestContextHandler::OnRequestContextInitialized(
    CefRefPtr<CefRequestContext> request_context) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  if (!command_line || !command_line->HasSwitch(switches::kLoadExtension)) return;
  // Extensions are registered with one window manager for all windows, so loading them is refused
  // when each browser has a context of its own.
  if (MainContext::Get()->GetRootWindowManager()->context_per_browser()) {
    LOG(ERROR) << "Cannot mix --load-extension and --request-context-per-browser";
    return;
  }
  const std::string value = command_line->GetSwitchValue(switches::kLoadExtension).ToString();
  for (const std::string& path : ExtensionPaths(value))
    extension_util::LoadExtension(request_context, path, this);
}

bool ClientRequestContextHandler::OnBeforePluginLoad(const CefString& mime_type, const CefString&,
                                                     bool, const CefString&,
                                                     CefRefPtr<CefWebPluginInfo>,
                                                     cef_plugin_policy_t* plugin_policy) {
  // True tells the framework that the policy was changed here, so false is returned when it
  // already allows the plug-in or the type is not the player's. The type must match exactly,
  // including case.
  if (!plugin_policy || *plugin_policy == PLUGIN_POLICY_ALLOW) return false;
  if (mime_type.ToString() != kPlayerPluginMimeType) return false;
  *plugin_policy = PLUGIN_POLICY_ALLOW;
  return true;
}

void ClientRequestContextHandler::OnExtensionLoaded(CefRefPtr<CefExtension> extension) {
  CHECK(CefCurrentlyOn(TID_UI));
  MainContext::Get()->GetRootWindowManager()->AddExtension(extension);
}

CefRefPtr<CefBrowser> ClientRequestContextHandler::GetActiveBrowser(
    CefRefPtr<CefExtension> extension, CefRefPtr<CefBrowser> browser, bool) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefBrowser> active_browser =
      MainContext::Get()->GetRootWindowManager()->GetActiveBrowser();
  if (!active_browser) {
    // The calling browser may host no extension: the source one names it.
    CefRefPtr<CefExtension> hosted =
        browser && browser->GetHost() ? browser->GetHost()->GetExtension() : nullptr;
    // The extension passed in serves only to give the warning a name; the method still returns
    // null.
    if (!hosted) hosted = extension;
    LOG(WARNING) << "No active browser available for extension "
                 << (hosted ? hosted->GetIdentifier().ToString() : std::string());
  } else {
    // The active browser must be an ordinary one. If it hosts an extension itself, the program
    // stops here.
    CHECK(!active_browser->GetHost()->GetExtension());
  }
  return active_browser;
}

}  // namespace client
