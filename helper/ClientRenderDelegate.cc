/*
 * Sets up the script side of a renderer process through one delegate. When WebKit is ready it
 * creates the message router and registers the extension; after that, each new script context gets
 * configuration values as globals and is handed to the router. Context release and incoming
 * process messages also go to the router, so it must exist before the first context, an order CEF
 * keeps by calling OnWebKitInitialized first. Focus changes travel the other way, as process
 * messages to the browser.
 */
#include "ClientRenderDelegate.h"

#include <string>

#include "ConfigParserWrapper.h"
#include "include/cef_crash_util.h"
#include "include/cef_dom.h"
#include "include/cef_v8.h"
#include "include/wrapper/cef_message_router.h"

namespace client {
namespace renderer {

namespace {

// Message name for the browser process; its one argument, at index 0, is a bool that is true for
// an editable node.
const char kFocusedNodeChangedMessage[] = "ClientRenderer.FocusedNodeChanged";

const char kExtensionName[] = "v8/quillora_cef";
// The native function is declared inside the wrapper, so scripts reach it through
// quillora_cef.somefunc and not as a global of its own.
const char kExtensionCode[] =
    "var quillora_cef;if (!quillora_cef)  quillora_cef = {};(function(){  quillora_cef.somefunc = "
    "function(action, callBack, parameters){    native function somefunc();    return "
    "somefunc(action, callBack, parameters);};})();";

const char* const kCrashKeys[][2] = {
    {"testkey_small1", "value1_small_renderer"},   {"testkey_small2", "value2_small_renderer"},
    {"testkey_medium1", "value1_medium_renderer"}, {"testkey_medium2", "value2_medium_renderer"},
    {"testkey_large1", "value1_large_renderer"},   {"testkey_large2", "value2_large_renderer"},
};

// The extension's native function: does nothing, so the page gets undefined.
class V8Handler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
               CefRefPtr<CefV8Value>&, CefString&) override {
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(V8Handler);
};

std::string ConfigValue(const char* key) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue(key, value);
  return value;
}

class ClientRenderDelegate : public ClientAppRenderer::Delegate {
 public:
  ClientRenderDelegate() : last_node_is_editable_(false) {}

  void OnRenderThreadCreated(CefRefPtr<ClientAppRenderer>, CefRefPtr<CefListValue>) override {
    if (!CefCrashReportingEnabled()) return;
    for (const auto& key : kCrashKeys) CefSetCrashKeyValue(key[0], key[1]);
  }

  void OnWebKitInitialized(CefRefPtr<ClientAppRenderer>) override {
    CefMessageRouterConfig config;
    // A default config keeps the router's standard script function names; the browser-side router
    // must use the same settings or queries will not arrive.
    message_router_ = CefMessageRouterRendererSide::Create(config);
    CefRegisterExtension(kExtensionName, kExtensionCode, new V8Handler());
  }

  void OnContextCreated(CefRefPtr<ClientAppRenderer>, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context) override {
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    global->SetValue("kovAppVersion", CefV8Value::CreateString(ConfigValue("Version")),
                     V8_PROPERTY_ATTRIBUTE_NONE);
    global->SetValue("kovProVersion", CefV8Value::CreateString(ConfigValue("ShowVersion")),
                     V8_PROPERTY_ATTRIBUTE_NONE);
    // The values "3" and "4" turn the flag off; other text, or none, turns it on, so "1" gives
    // true.
    const std::string id = ConfigValue("ID");
    global->SetValue("kov_GrayRelease", CefV8Value::CreateBool(!(id == "3" || id == "4")),
                     V8_PROPERTY_ATTRIBUTE_NONE);
    if (message_router_) message_router_->OnContextCreated(browser, frame, context);
  }

  void OnContextReleased(CefRefPtr<ClientAppRenderer>, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context) override {
    if (message_router_) message_router_->OnContextReleased(browser, frame, context);
  }

  void OnFocusedNodeChanged(CefRefPtr<ClientAppRenderer>, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame>, CefRefPtr<CefDOMNode> node) override {
    const bool is_editable = node.get() && node->IsEditable();
    // Reports changes only. Starting from false, focusing a text field sends true, moving to a
    // second field sends nothing, and moving to a button sends false. A null node counts as not
    // editable.
    if (is_editable == last_node_is_editable_) return;
    last_node_is_editable_ = is_editable;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kFocusedNodeChangedMessage);
    message->GetArgumentList()->SetBool(0, is_editable);
    browser->SendProcessMessage(PID_BROWSER, message);
  }

  bool OnProcessMessageReceived(CefRefPtr<ClientAppRenderer>, CefRefPtr<CefBrowser> browser,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    // Without a router the message counts as unhandled, and the next delegate is asked.
    return message_router_ &&
           message_router_->OnProcessMessageReceived(browser, source_process, message);
  }

 private:
  bool last_node_is_editable_;
  CefRefPtr<CefMessageRouterRendererSide> message_router_;

  IMPLEMENT_REFCOUNTING(ClientRenderDelegate);
};

}  // namespace

void CreateDelegates(ClientAppRenderer::DelegateSet& delegates) {
  delegates.insert(new ClientRenderDelegate);
}

}  // namespace renderer
}  // namespace client
