// The client handler's navigation, loading and display decisions, called as
// the framework calls them, with frames that record what is loaded.
#include <future>
#include <string>
#include <vector>

#include "ClientHandlerStd.h"
#include "ConfigParserWrapper.h"
#include "ErrorPage.h"
#include "PlatformJournal.h"
#include "StubBrowser.h"
#include "gtest/gtest.h"
#include "include/base/cef_bind.h"
#include "include/cef_parser.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_runner.h"

namespace client {
namespace {

// Only the main-frame flag and the address steer the handler's decisions here, and `LoadURL`
// records instead of loading. The other members return fixed values.
class RecordingFrame : public CefFrame {
 public:
  RecordingFrame(bool main, const std::string& url) : main_(main), url_(url) {}

  bool IsValid() override { return true; }
  bool IsMain() override { return main_; }
  bool IsFocused() override { return false; }
  CefString GetName() override { return ""; }
  int64 GetIdentifier() override { return main_ ? 1 : 2; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  void LoadURL(const CefString& url) override { loads.push_back(url.ToString()); }

  std::vector<std::string> loads;

 private:
  const bool main_;
  const std::string url_;
  IMPLEMENT_REFCOUNTING(RecordingFrame);
};

// Notes which way the handler answered, so that a refusal, a cancel and no answer at all can be
// told apart.
class QuotaAnswer : public CefRequestCallback {
 public:
  void Continue(bool allow) override { answers.push_back(allow ? "allow" : "refuse"); }
  void Cancel() override { answers.push_back("cancel"); }
  std::vector<std::string> answers;

 private:
  IMPLEMENT_REFCOUNTING(QuotaAnswer);
};

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // There is no delegate, so these tests look only at frames, callbacks and the journal.
    handler_ = new ClientHandlerStd(nullptr, "http://a/start");
    // The language flag belongs to a shared instance and would otherwise carry over between tests.
    ConfigParserWrapper::getInst().m_isChinese = false;
    platform::PlatformJournal::Clear();
  }
  void TearDown() override { ConfigParserWrapper::getInst().m_isChinese = false; }

  std::vector<std::string> LoadsAfterError(bool main, const std::string& frame_url,
                                           cef_errorcode_t code, const std::string& failed_url,
                                           const std::string& text = "x") {
    CefRefPtr<RecordingFrame> frame = new RecordingFrame(main, frame_url);
    // The browser is null: the decision has to come from the frame, the code and the failed
    // address alone.
    handler_->OnLoadError(nullptr, frame.get(), code, text, failed_url);
    return frame->loads;
  }

  // The journal also holds entries of other kinds, so it is filtered down to the addresses handed
  // to the system.
  std::vector<std::string> OpenedUrls() {
    std::vector<std::string> urls;
    const Json::Value entries = platform::PlatformJournal::Entries();
    for (const Json::Value& entry : entries) {
      if (entry["kind"].asString() == "open_url") urls.push_back(entry["url"].asString());
    }
    return urls;
  }

  CefRefPtr<ClientHandlerStd> handler_;
};

TEST_F(NavigationTest, MainFrameErrorLoadsTheConfiguredPageOfTheLanguage) {
  EXPECT_EQ(std::vector<std::string>{"file:///err_en.html"},
            LoadsAfterError(true, "http://a/", ERR_NAME_NOT_RESOLVED, "http://nohost.invalid/"));
  ConfigParserWrapper::getInst().m_isChinese = true;
  EXPECT_EQ(std::vector<std::string>{"file:///err_cn.html"},
            LoadsAfterError(true, "http://a/", ERR_CONNECTION_REFUSED, "http://a/"));
  // An unknown scheme other than the system's two is an error like others.
  ConfigParserWrapper::getInst().m_isChinese = false;
  EXPECT_EQ(std::vector<std::string>{"file:///err_en.html"},
            LoadsAfterError(true, "foo:bar", ERR_UNKNOWN_URL_SCHEME, "foo:bar"));
}

// Loading the configured page again after it has failed would repeat without end. The handler
// breaks the loop with a page built in memory, passed as a data address that needs no file.
TEST_F(NavigationTest, FailingConfiguredPageGetsTheGeneratedPageNotItselfAgain) {
  const std::vector<std::string> loads =
      LoadsAfterError(true, "file:///err_en.html", ERR_FILE_NOT_FOUND, "file:///err_en.html", "");
  ASSERT_EQ(1U, loads.size());
  EXPECT_EQ(test_runner::GetDataURI(BuildErrorPage("file:///err_en.html", ERR_FILE_NOT_FOUND, ""),
                                    "text/html"),
            loads[0]);
}

// Addresses for the system's two schemes are not real failures, and an aborted load also happens
// when a link turns into a download. In both cases the page on show must stay, in main frames and
// sub-frames alike.
TEST_F(NavigationTest, ErrorsThatShowNoPage) {
  struct Case {
    const char* frame_url;
    cef_errorcode_t code;
    const char* failed_url;
  } cases[] = {
      {"http://a/", ERR_UNKNOWN_URL_SCHEME, "tarsel:room"},
      {"spotify:track:1", ERR_UNKNOWN_URL_SCHEME, "spotify:track:1"},
      {"http://a/", ERR_ABORTED, "http://a/download.zip"},
  };
  for (const Case& c : cases) {
    for (bool main : {true, false}) {
      EXPECT_TRUE(LoadsAfterError(main, c.frame_url, c.code, c.failed_url).empty())
          << c.failed_url << (main ? " main" : " sub-frame");
    }
  }
}

// A sub-frame gets the generated page where a main frame with the same error would get the
// configured one.
TEST_F(NavigationTest, SubFrameErrorLoadsTheGeneratedPageWithTextEscaped) {
  const std::vector<std::string> loads =
      LoadsAfterError(false, "http://a/", ERR_NAME_NOT_RESOLVED, "http://nohost.invalid/", "x");
  ASSERT_EQ(1U, loads.size());
  EXPECT_EQ(test_runner::GetDataURI(
                "<html><head><title>Page failed to load</title></head><body bgcolor=\"white\">"
                "<h3>Page failed to load.</h3>URL: <a href=\"http://nohost.invalid/\">"
                "http://nohost.invalid/</a><br/>Error: ERR_NAME_NOT_RESOLVED (-105)<br/>x"
                "</body></html>",
                "text/html"),
            loads[0]);

  // Outside text never becomes markup.
  const std::string page = BuildErrorPage("http://h/\"><script>alert(1)</script>", ERR_FAILED,
                                          EscapeHtml("<b>'bold'</b> & more"));
  EXPECT_EQ(std::string::npos, page.find("<script>"));
  EXPECT_NE(std::string::npos,
            page.find("href=\"http://h/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""));
  EXPECT_NE(std::string::npos, page.find("&lt;b&gt;&apos;bold&apos;&lt;/b&gt; &amp; more"));
  // Markup given as other information (the certificate table) stays markup.
  EXPECT_NE(std::string::npos,
            BuildErrorPage("http://a/", ERR_CERT_INVALID, "<table/>").find("<br/><table/></body>"));
  // Without further information the line break after the code is left out too; -2 is the number of
  // ERR_FAILED.
  EXPECT_EQ(std::string::npos, BuildErrorPage("http://a/", ERR_FAILED, "").find("(-2)<br/>"));
}

// The call returns true for every target, which stops the browser from opening a window of its
// own. What differs is whether the address is passed on: only well-formed http and https addresses
// are, so the one with a space in its host is not.
TEST_F(NavigationTest, PopupsOfWebAddressesGoToTheSystemOthersNowhere) {
  struct Case {
    const char* target;
    bool opened;
  } cases[] = {
      {"https://example.com/a?b=1", true},
      {"http://example.com/", true},
      {"file:///etc/passwd", false},
      {"tarsel://join?token=secret", false},
      {"javascript:alert(1)", false},
      {"http://a b", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that an address opened earlier cannot satisfy a later one.
    platform::PlatformJournal::Clear();
    CefWindowInfo window_info;
    CefRefPtr<CefClient> client;
    CefBrowserSettings settings;
    bool no_script = false;
    EXPECT_TRUE(handler_->OnBeforePopup(nullptr, nullptr, c.target, "", WOD_NEW_POPUP, true,
                                        CefPopupFeatures(), window_info, client, settings,
                                        &no_script))
        << c.target;
    EXPECT_EQ(c.opened ? std::vector<std::string>{c.target} : std::vector<std::string>(),
              OpenedUrls())
        << c.target;
  }
}

// The scheme is matched from the first character and with its case, so "TARSEL:x" and "xtarsel:x"
// are both refused.
TEST_F(NavigationTest, ProtocolExecutionAllowsOnlyTheTwoSystemSchemes) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"spotify:x", true}, {"tarsel:x", true},   {"mailto:a@b", false},
      {"TARSEL:x", false}, {"xtarsel:x", false}, {"", false},
  };
  for (const Case& c : cases) {
    bool allow = false;
    handler_->OnProtocolExecution(nullptr, c.url, allow);
    EXPECT_EQ(c.allowed, allow) << c.url;
  }
}

// Runs on the IO thread. The promise is fulfilled after the handler has returned, so by then the
// answer has been recorded.
void AskQuota(CefRefPtr<ClientHandlerStd> handler, int64 size, CefRefPtr<QuotaAnswer> answer,
              std::promise<bool>* result) {
  result->set_value(handler->OnQuotaRequest(nullptr, "http://a/", size, answer.get()));
}

// The limit is 20 * 1024 * 1024 = 20971520 bytes and is inclusive: that size is allowed and one
// byte more is refused.
TEST_F(NavigationTest, QuotaUpToTwentyMebibytesIsGranted) {
  CefRefPtr<QuotaAnswer> answer = new QuotaAnswer();
  for (int64 size : {int64(0), int64(20971520), int64(20971521)}) {
    std::promise<bool> result;
    ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&AskQuota, handler_, size, answer, &result)));
    // Waiting here keeps the promise alive until the task is done with it, and makes it valid to
    // read the answers on this thread. The result is true for a refusal as well, since it says
    // that the request was handled.
    EXPECT_TRUE(result.get_future().get());
  }
  EXPECT_EQ((std::vector<std::string>{"allow", "allow", "refuse"}), answer->answers);
}

TEST_F(NavigationTest, RendererEndReloadsTheStartPageUnlessItWasOnIt) {
  struct Case {
    const char* start_url;
    const char* frame_url;
    bool reloaded;
  } cases[] = {
      {"http://a/start", "http://a/other", true},  {"http://a/start", "HTTP://A/START?x=1", false},
      {"http://a/start", "http://a/start", false}, {"http://a/start", "", false},
      {"chrome://crash", "http://a/other", false}, {"", "http://a/other", false},
  };
  for (const Case& c : cases) {
    // A fresh handler for each case, because the start address is fixed at construction.
    CefRefPtr<ClientHandlerStd> handler = new ClientHandlerStd(nullptr, c.start_url);
    CefRefPtr<RecordingFrame> frame = new RecordingFrame(true, c.frame_url);
    handler->OnRenderProcessTerminated(new test_support::StubBrowser(4711, frame.get()), TS_PROCESS_CRASHED);
    EXPECT_EQ(c.reloaded ? std::vector<std::string>{c.start_url} : std::vector<std::string>(),
              frame->loads)
        << c.frame_url;
  }
}

TEST_F(NavigationTest, OnlyNewTabDispositionsAreTakenFromTheBrowser) {
  // Tabs need the window manager; the others never reach it.
  for (cef_window_open_disposition_t disposition :
       {WOD_CURRENT_TAB, WOD_NEW_POPUP, WOD_NEW_WINDOW, WOD_UNKNOWN}) {
    // False leaves the navigation to the browser itself.
    EXPECT_FALSE(handler_->OnOpenURLFromTab(nullptr, nullptr, "http://a/", disposition, true));
  }
}

// Codes with no entry, including positive ones and gaps within a range such as -208, give
// "UNKNOWN" instead of failing.
TEST(TestRunnerStrings, ErrorNamesAndDataAddresses) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {
      {0, "ERR_NONE"},
      {-2, "ERR_FAILED"},
      {-105, "ERR_NAME_NOT_RESOLVED"},
      {-114, "ERR_SSL_RENEGOTIATION_REQUESTED"},
      {-213, "ERR_CERT_END"},
      {-302, "ERR_UNKNOWN_URL_SCHEME"},
      {-501, "ERR_INSECURE_RESPONSE"},
      {-208, "UNKNOWN"},
      {-1, "UNKNOWN"},
      {1, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    // The cast is needed because the table holds plain numbers, some of which have no name.
    EXPECT_EQ(c.name, test_runner::GetErrorString(static_cast<cef_errorcode_t>(c.code))) << c.code;
  }
  // "ab" is "YWI=" in Base64, and the padding sign is then escaped to %3D.
  EXPECT_EQ("data:text/plain;base64,YWI%3D", test_runner::GetDataURI("ab", "text/plain"));
  // Base64's "+" and "/" are escaped too; long data stays on one line.
  EXPECT_EQ("data:x;base64,%2B%2F8%3D", test_runner::GetDataURI("\xfb\xff", "x"));
  // 300 bytes become 400 Base64 characters, well past the 76 at which MIME-style encoders wrap a
  // line.
  const std::string long_uri = test_runner::GetDataURI(std::string(300, 'a'), "text/html");
  EXPECT_EQ(std::string::npos, long_uri.find('\n'));
}

}  // namespace
}  // namespace client
