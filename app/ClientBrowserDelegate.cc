/*
 * Supplies the delegate that ClientAppBrowser's constructor puts into its set. It acts at two
 * moments: while the command line is prepared it may add the touch switch, and once the context is
 * ready it sets crash keys and loads a revocation file.
 */
#include "ClientBrowserDelegate.h"

#include "ClientSwitches.h"
#include "MainContext.h"
#include "include/cef_crash_util.h"
#include "include/cef_crl_sets.h"

namespace client {
namespace browser {

namespace {

// Pairs of key name and value.
const char* const kCrashKeys[][2] = {
    {"testkey_small1", "value1_small_browser"},   {"testkey_small2", "value2_small_browser"},
    {"testkey_medium1", "value1_medium_browser"}, {"testkey_medium2", "value2_medium_browser"},
    {"testkey_large1", "value1_large_browser"},   {"testkey_large2", "value2_large_browser"},
};

class ClientBrowserDelegate : public ClientAppBrowser::Delegate {
 public:
  void OnBeforeCommandLineProcessing(CefRefPtr<ClientAppBrowser>,
                                     CefRefPtr<CefCommandLine> command_line) override {
    // The context may not exist yet, hence the null test.
    if (MainContext::Get() && MainContext::Get()->TouchEventsEnabled())
      command_line->AppendSwitchWithValue("touch-events", "enabled");
  }

  void OnContextInitialized(CefRefPtr<ClientAppBrowser>) override {
    if (CefCrashReportingEnabled()) {
      for (const auto& key : kCrashKeys) CefSetCrashKeyValue(key[0], key[1]);
    }
    const std::string crl_sets_path =
        CefCommandLine::GetGlobalCommandLine()->GetSwitchValue(switches::kCRLSetsPath).ToString();
    // An absent switch reads as an empty string, so nothing is loaded then.
    if (!crl_sets_path.empty()) CefLoadCRLSetsFile(crl_sets_path);
  }

 private:
  IMPLEMENT_REFCOUNTING(ClientBrowserDelegate);
};

}  // namespace

void CreateDelegates(ClientAppBrowser::DelegateSet& delegates) {
  // The set's reference keeps the new object alive.
  delegates.insert(new ClientBrowserDelegate);
}

}  // namespace browser
}  // namespace client
