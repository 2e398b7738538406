// The browser process of these tests: the real framework, the real helper
// as renderer, the real engine library, and a client that wires the engine
// host's query handler into a router the way the window code does.
#pragma once

#include <json/json.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_message_router.h"
#include "my_runner.h"

namespace bridge_test {

// Pumps the main loop until `condition` holds; false on time-out.
bool PumpUntil(const std::function<bool()>& condition, int timeout_ms = 20000);
// Pumps for a while whatever happens: for "nothing arrives" checks.
void PumpFor(int milliseconds);

// Writes a page into this run's folder and returns its path.
std::string WritePage(const std::string& name, const std::string& html);
// A page with the query and event helpers below, and `body`.
//   ask(key, request): sends a query; replies[key] becomes the answer.
//   events: every onCefCallback argument, in order.
std::string BridgePage(const std::string& body = std::string());
extern const char kBridgeScript[];

// Every log line of the program so far.
std::vector<std::string> LogLines();

class BridgeClient : public CefClient, public CefLifeSpanHandler, public CefLoadHandler {
 public:
  BridgeClient();

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool is_loading, bool, bool) override;

  // Opens `url` and waits for the load; false on failure.
  bool Open(const std::string& url);
  // Force-closes and waits until the browser is gone.
  bool Close();

  CefRefPtr<CefBrowser> browser;
  bool loaded = false;
  bool closed = false;
  // Set when this client's browser was the host's main browser and its
  // close destroyed the host.
  bool destroyed_host = false;

 private:
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  std::set<CefMessageRouterBrowserSide::Handler*> handlers_;
  IMPLEMENT_REFCOUNTING(BridgeClient);
};

// Runs `script` in the browser's main frame (or the sub-frame of iframe
// `frame`) and returns its value.
Json::Value Eval(CefRefPtr<CefBrowser> browser, const std::string& script,
                 const std::string& frame = std::string());

// Makes the engine host if needed (as start-up does).
client::my_runner* EnsureHost();
// Destroys the host if one is left.
void DestroyHost();

}  // namespace bridge_test
