// A browser client that writes every event it gets into a list ("start:main",
// "end:outer:200", "terminated:1" ...), for tests to wait on and compare.
#pragma once

#include <string>
#include <vector>

#include "include/cef_client.h"

class TestClient : public CefClient,
                   public CefLifeSpanHandler,
                   public CefLoadHandler,
                   public CefDisplayHandler,
                   public CefRequestHandler {
 public:
  // Creates a browser on `url` and waits for its first load to finish.
  static CefRefPtr<TestClient> OpenAndLoad(const std::string& url);

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                            bool canGoForward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   TransitionType transition_type) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  // "autoresize:WxH".
  bool OnAutoResize(CefRefPtr<CefBrowser> browser, const CefSize& new_size) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, cef_log_severity_t level,
                        const CefString& message, const CefString& source, int line) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  bool Has(const std::string& event) const;
  // Index of the first event equal to `event`, -1 when none.
  int IndexOf(const std::string& event) const;
  size_t Count(const std::string& event) const;
  // Waits for `event` (pumping the UI loop).
  bool WaitFor(const std::string& event, int seconds = 30);
  // Waits for another "loading:0" than those seen so far.
  bool WaitForNextLoad();
  // The first received message named `name` after `from` messages.
  CefRefPtr<CefProcessMessage> WaitForMessage(const std::string& name, size_t from = 0);
  // Closes the browser (force) and waits for OnBeforeClose.
  bool CloseAndWait();

  int id() const { return browser_ ? browser_->GetIdentifier() : 0; }

  CefRefPtr<CefBrowser> browser_;
  std::vector<std::string> events_;
  std::vector<CefRefPtr<CefProcessMessage>> messages_;
  bool do_close_result_ = false;

 private:
  static std::string FrameLabel(CefRefPtr<CefFrame> frame);

  IMPLEMENT_REFCOUNTING(TestClient);
};
