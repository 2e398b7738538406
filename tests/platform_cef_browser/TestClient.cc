/*
 * Turns browser callbacks into short strings that tests can wait for and compare by position. The
 * handlers append to events_ in the order the calls arrive, and messages from the renderer go to
 * messages_. The waiting methods check those lists again and again while the UI loop is pumped.
 * Nothing here empties the lists, so an old entry satisfies a wait just as a new one does.
 */
#include "TestClient.h"

#include <algorithm>

#include "BrowserTestSupport.h"

CefRefPtr<TestClient> TestClient::OpenAndLoad(const std::string& url) {
  CefRefPtr<TestClient> client = new TestClient();
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  // The result is tested for null only; the client keeps the browser that OnAfterCreated hands it.
  if (!CefBrowserHost::CreateBrowserSync(window_info, client.get(), url, settings, nullptr,
                                         nullptr)) {
    return nullptr;
  }
  // "loading:0" also follows a failed load, so a non-null client does not prove that the page
  // loaded without error.
  if (!client->WaitFor("loading:0")) return nullptr;
  return client;
}

// A child frame whose name is "main" gets the same label as the main frame.
std::string TestClient::FrameLabel(CefRefPtr<CefFrame> frame) {
  if (!frame) return "none";
  return frame->IsMain() ? "main" : frame->GetName().ToString();
}

void TestClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  browser_ = browser;
  events_.push_back("created");
}

bool TestClient::DoClose(CefRefPtr<CefBrowser> /*browser*/) {
  events_.push_back("doclose");
  // False lets CEF go on with the close; true leaves the closing to the client. Tests choose
  // through do_close_result_.
  return do_close_result_;
}

void TestClient::OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {
  events_.push_back("beforeclose");
}

void TestClient::OnLoadingStateChange(CefRefPtr<CefBrowser> /*browser*/, bool isLoading,
                                      bool /*canGoBack*/, bool /*canGoForward*/) {
  events_.push_back(isLoading ? "loading:1" : "loading:0");
}

void TestClient::OnLoadStart(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame,
                             TransitionType /*transition_type*/) {
  events_.push_back("start:" + FrameLabel(frame));
}

void TestClient::OnLoadEnd(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame,
                           int httpStatusCode) {
  events_.push_back("end:" + FrameLabel(frame) + ":" + std::to_string(httpStatusCode));
}

void TestClient::OnLoadError(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame,
                             ErrorCode errorCode, const CefString& /*errorText*/,
                             const CefString& /*failedUrl*/) {
  // The code is written as a number: an aborted load (-3) in the main frame gives "error:main:-3".
  events_.push_back("error:" + FrameLabel(frame) + ":" + std::to_string(errorCode));
}

void TestClient::OnAddressChange(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame,
                                 const CefString& url) {
  events_.push_back("address:" + FrameLabel(frame) + ":" + url.ToString());
}

void TestClient::OnTitleChange(CefRefPtr<CefBrowser> /*browser*/, const CefString& title) {
  events_.push_back("title:" + title.ToString());
}

bool TestClient::OnAutoResize(CefRefPtr<CefBrowser> /*browser*/, const CefSize& new_size) {
  events_.push_back("autoresize:" + std::to_string(new_size.width) + "x" +
                    std::to_string(new_size.height));
  return true;
}

bool TestClient::OnConsoleMessage(CefRefPtr<CefBrowser> /*browser*/, cef_log_severity_t level,
                                  const CefString& message, const CefString& /*source*/,
                                  int /*line*/) {
  events_.push_back("console:" + std::to_string(level) + ":" + message.ToString());
  // False leaves the message to CEF's usual console output as well.
  return false;
}

void TestClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> /*browser*/,
                                           TerminationStatus status) {
  events_.push_back("terminated:" + std::to_string(status));
}

bool TestClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> /*browser*/,
                                          CefProcessId source_process,
                                          CefRefPtr<CefProcessMessage> message) {
  // Messages from other processes are reported as unhandled and are not stored.
  if (source_process != PID_RENDERER) return false;
  messages_.push_back(message);
  return true;
}

bool TestClient::Has(const std::string& event) const { return IndexOf(event) >= 0; }

// Compares whole strings, so "end:main" does not match "end:main:200". Comparing two indexes shows
// which event came first.
int TestClient::IndexOf(const std::string& event) const {
  auto it = std::find(events_.begin(), events_.end(), event);
  return it == events_.end() ? -1 : static_cast<int>(it - events_.begin());
}

size_t TestClient::Count(const std::string& event) const {
  return static_cast<size_t>(std::count(events_.begin(), events_.end(), event));
}

bool TestClient::WaitFor(const std::string& event, int seconds) {
  return browser_test::WaitUntil([&] { return Has(event); }, seconds);
}

bool TestClient::WaitForNextLoad() {
  // The count is taken at the call: with one "loading:0" in the list, the wait needs a second. A
  // load that finished before the call is not enough.
  const size_t seen = Count("loading:0");
  return browser_test::WaitUntil([&] { return Count("loading:0") > seen; });
}

// Passing messages_.size(), taken before a request is sent, skips older replies of the same name.
// The result comes through found, so it is null when no message matched in time.
CefRefPtr<CefProcessMessage> TestClient::WaitForMessage(const std::string& name, size_t from) {
  CefRefPtr<CefProcessMessage> found;
  browser_test::WaitUntil([&] {
    for (size_t i = from; i < messages_.size(); ++i) {
      if (messages_[i]->GetName().ToString() == name) {
        found = messages_[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

bool TestClient::CloseAndWait() {
  if (!browser_) return false;
  // True forces the close, so a page's beforeunload handler cannot hold it up.
  browser_->GetHost()->CloseBrowser(true);
  return WaitFor("beforeclose");
}
