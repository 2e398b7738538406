/*
 * Runs a browser process inside the test program and provides the steps the tests are built from:
 * opening a page, evaluating script in it and pumping the message loop until a result shows. A
 * global environment starts the framework before the first test and shuts it down after the last.
 * Browser callbacks arrive while the loop is pumped, so waits go through PumpUntil. When its
 * browser is created, a client takes query handlers from the engine host and, if the host has no
 * browser yet, becomes its main one. Closing that browser destroys the host.
 */
#include "BridgeTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "ClientAppBrowser.h"
#include "MainMessageLoopStd.h"
#include "easylogging++.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace bridge_test {

namespace {

const std::string kHelper =
    VANTIR_BUNDLE_DIR "/Contents/Frameworks/Vantir Helper.app/Contents/MacOS/Vantir Helper";

// Guards the recorded lines, since a message is recorded on whichever thread logs it.
std::mutex g_logLock;
std::vector<std::string>& Log() {
  static std::vector<std::string> lines;
  return lines;
}

class LogRecorder : public el::LogDispatchCallback {
 protected:
  void handle(const el::LogDispatchData* data) override {
    std::lock_guard<std::mutex> guard(g_logLock);
    Log().push_back(data->logMessage()->message());
  }
};

class Framework : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array. HOME is set before
    // the framework starts, which gives the run an empty home folder.
    char pattern[] = "/tmp/vantir-bridge-home-XXXXXX";
    setenv("HOME", mkdtemp(pattern), 1);
    setenv("PLATFORM_PREFERRED_LANGUAGES", "en-US", 1);
    el::Helpers::installLogDispatchCallback<LogRecorder>("BridgeTestLog");
    // Kept loaded to the end: objects the framework still holds at exit
    // stay reachable.
    static CefTestingLibraryLoader* loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    static char arg0[] = "BridgeTests";
    static char* argv[] = {arg0, nullptr};
    CefSettings settings;
    settings.no_sandbox = true;
    settings.browser_subprocess_path = kHelper;
    loop_.reset(new client::MainMessageLoopStd());
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, new client::ClientAppBrowser(),
                              nullptr));
  }
  void TearDown() override {
    // The host goes first and the loop is pumped once more, so that work already queued can run
    // before the framework shuts down.
    DestroyHost();
    PumpFor(100);
    CefShutdown();
    loop_.reset();
  }

 private:
  std::unique_ptr<client::MainMessageLoopStd> loop_;
};

// The initializer registers the environment before main runs. GoogleTest takes ownership, so it is
// not deleted here.
const ::testing::Environment* const kFramework = ::testing::AddGlobalTestEnvironment(new Framework);

}  // namespace

// ask clears the key before sending. On success the event count is stored before the reply, so a
// test that sees the reply can also read the count.
const char kBridgeScript[] =
    "<script>"
    "window.replies = {}; window.events = []; window.eventsAtReply = {};"
    "window.ask = function(key, request) {"
    "  window.replies[key] = null;"
    "  window.cefQuery({request: request,"
    "    onSuccess: function(r) {"
    "      window.eventsAtReply[key] = window.events.length; window.replies[key] = r; },"
    "    onFailure: function(c, m) { window.replies[key] = {failure: c, message: m}; }});"
    "  return 0;"
    "};"
    "window.onCefCallback = function(e) { window.events.push(e); };"
    "</script>";

bool PumpUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the clock, so one that already holds succeeds without pumping.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    usleep(500);
  }
  return true;
}

void PumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The extra second keeps PumpUntil's own deadline behind the end time, so the condition ends the
  // wait.
  PumpUntil([end] { return std::chrono::steady_clock::now() > end; }, milliseconds + 1000);
}

std::string WritePage(const std::string& name, const std::string& html) {
  // Made once per run, at the first call. Pages share it and can refer to each other by name;
  // writing a name again replaces that file.
  static const std::string folder = [] {
    char pattern[] = "/tmp/vantir-bridge-pages-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  const std::string path = folder + "/" + name;
  std::ofstream(path) << html;
  return path;
}

std::string BridgePage(const std::string& body) {
  return std::string("<html><head><title>Bridge</title>") + kBridgeScript + "</head><body>" +
         body + "</body></html>";
}

std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> guard(g_logLock);
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // logging.
  return Log();
}

BridgeClient::BridgeClient() {
  router_ = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig());
}

bool BridgeClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> b, CefProcessId source,
                                            CefRefPtr<CefProcessMessage> message) {
  return router_->OnProcessMessageReceived(b, source, message);
}

// Without a host the browser stays usable but gets no handlers. The lock is held throughout, so
// the host cannot be replaced under it between the lookup and setBrowser.
void BridgeClient::OnAfterCreated(CefRefPtr<CefBrowser> b) {
  browser = b;
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  client::my_runner* runner = client::my_runner::GetInstance(false);
  if (!runner) return;
  runner->CreateMessageHandlers(handlers_);
  for (auto* handler : handlers_) router_->AddHandler(handler, false);
  if (!runner->m_pBrowser) runner->setBrowser(b);
}

void BridgeClient::OnBeforeClose(CefRefPtr<CefBrowser> b) {
  // The router ends its pending queries while the handlers still exist. Each handler is then taken
  // out of the router before it is deleted, because the router keeps plain pointers.
  router_->OnBeforeClose(b);
  for (auto* handler : handlers_) {
    router_->RemoveHandler(handler);
    delete handler;
  }
  handlers_.clear();
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner* runner = client::my_runner::GetInstance(false);
    if (runner && runner->m_pBrowser &&
        runner->m_pBrowser->GetIdentifier() == b->GetIdentifier()) {
      client::my_runner::SetDestory();
      destroyed_host = true;
    }
  }
  browser = nullptr;
  // Set last, so whoever waits for it also sees destroyed_host and the cleared browser.
  closed = true;
}

void BridgeClient::OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool, bool) {
  if (!is_loading) loaded = true;
}

bool BridgeClient::Open(const std::string& url) {
  CefWindowInfo info;
  CefBrowserSettings settings;
  // Creation is only started here; the callbacks set both values while the loop is pumped. loaded
  // is never reset, so a client serves for one Open.
  if (!CefBrowserHost::CreateBrowser(info, this, url, settings, nullptr, nullptr)) return false;
  return PumpUntil([this] { return browser && loaded; });
}

bool BridgeClient::Close() {
  // Covers a browser that never opened as well as one that has already gone.
  if (!browser) return true;
  browser->GetHost()->CloseBrowser(true);
  return PumpUntil([this] { return closed; });
}

Json::Value Eval(CefRefPtr<CefBrowser> browser, const std::string& script,
                 const std::string& frame) {
  if (!browser) {
    ADD_FAILURE() << "no browser for " << script;
    return Json::Value();
  }
  const cef_testing::EvalResult result =
      cef_testing::Evaluate(browser->GetIdentifier(), script, frame);
  // A script that failed or went unanswered is recorded as a test failure, and the call still
  // returns, with null if the text is not JSON.
  EXPECT_TRUE(result.answered && result.ok) << script << ": " << result.text;
  Json::Value value;
  Json::Reader().parse(result.text, value);
  return value;
}

client::my_runner* EnsureHost() {
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  return client::my_runner::GetInstance(true);
}

void DestroyHost() {
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  client::my_runner::SetDestory();
}

}  // namespace bridge_test
