// Secure pages through the handler over real TLS: what a page from a trusted
// authority reports of its connection, and what an insecure one does not.
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "CertificatePages.h"
#include "ClientHandlerStd.h"
#include "HandlerTestEnvironment.h"
#include "TlsTestServer.h"
#include "gtest/gtest.h"

namespace client {
namespace {

using handler_test::PageUrl;
using handler_test::PumpUntil;

// Holds what the tests wait on. The handler gets a plain pointer to it, so a test waits for
// `closed` before the delegate leaves its scope.
class LoadDelegate : public ClientHandler::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser> created) override { browser = created; }
  void OnBrowserClosing(CefRefPtr<CefBrowser>) override {}
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override { closed = true; }
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string& text) override { title = text; }
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnSetLoadingState(bool loading, bool, bool) override {
    if (!loading) ++loads;
  }
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}

  CefRefPtr<CefBrowser> browser;
  std::string title;
  int loads = 0;
  bool closed = false;
};

// Gives each test a fresh folder with its own authority and a server certificate signed for the
// local host, and deletes it afterwards.
class SecurePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vantir-tls-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
    ASSERT_TRUE(tls_test::MakeAuthority(folder_));
    // The common name set here is the Subject the information page is expected to show.
    ASSERT_TRUE(tls_test::MakeCertificate(folder_, "server", "/CN=127.0.0.1", true));
    // Read by the framework at its first certificate check.
    setenv("PLATFORM_TEST_TLS_AUTHORITY", (folder_ + "/ca.pem").c_str(), 1);
  }
  void TearDown() override {
    // The folder name stays empty when mkdtemp failed, and then there is nothing to delete.
    if (!folder_.empty()) {
      ASSERT_EQ(0, system(("rm -rf '" + folder_ + "'").c_str()));
    }
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the result may be null, so callers check it before going on.
  CefRefPtr<CefBrowser> Open(CefRefPtr<ClientHandler> handler, LoadDelegate* delegate,
                             const std::string& url, const std::string& title) {
    CefWindowInfo info;
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, handler.get(), url, CefBrowserSettings(),
                                              nullptr, nullptr));
    // Waiting for the exact title, not just for the end of a load, makes sure the wanted page
    // arrived and not an error page. The title seen last is printed on failure.
    EXPECT_TRUE(PumpUntil([&] { return delegate->browser && delegate->title == title; }))
        << delegate->title;
    return delegate->browser;
  }

  std::string folder_;
};

TEST_F(SecurePageTest, ATrustedPageReportsItsServerCertificateAndAnUnknownVersion) {
  // Serves with the files MakeCertificate left under the name "server".
  tls_test::TlsTestServer server(folder_ + "/server.pem", folder_ + "/server.key", "", false,
                                 "<html><head><title>secure</title></head></html>");
  LoadDelegate delegate;
  CefRefPtr<ClientHandler> handler = new ClientHandlerStd(&delegate, std::string());
  CefRefPtr<CefBrowser> browser = Open(handler, &delegate, server.Url("/room"), "secure");
  ASSERT_TRUE(browser);
  EXPECT_TRUE(handler->HasSSLInformation(browser));
  CefRefPtr<CefNavigationEntry> entry = browser->GetHost()->GetVisibleNavigationEntry();
  ASSERT_TRUE(entry);
  // Confirms that the visible entry is the requested page before its SSL status is examined.
  EXPECT_EQ(server.Url("/room"), entry->GetURL().ToString());
  CefRefPtr<CefSSLStatus> ssl = entry->GetSSLStatus();
  ASSERT_TRUE(ssl);
  EXPECT_EQ(CERT_STATUS_NONE, ssl->GetCertStatus());
  const std::string page = GetSSLInformationPage(entry->GetURL(), ssl);
  // Cuts the 18 characters of scheme, host and colon from the server's base URL. If it ends in
  // ":4433", "4433" is left.
  const std::string port = server.Url("").substr(std::string("https://127.0.0.1:").size());
  // Neighbouring rows are searched as one string, so their order and the lack of anything between
  // them are checked too. The version is expected to read as unknown although the page came over
  // TLS.
  EXPECT_NE(std::string::npos,
            page.find("<tr><td>Server</td><td>127.0.0.1:" + port +
                      "</td></tr><tr><td>SSL Version</td><td>SSL_CONNECTION_VERSION_UNKNOWN"
                      "</td></tr><tr><td>Content Status</td><td>SSL_CONTENT_NORMAL_CONTENT"))
      << page;
  // Subject and issuer differ, which shows that the certificate reported is the server's and that
  // the test's authority signed it.
  EXPECT_NE(std::string::npos,
            page.find("<tr><td>Subject</td><td>127.0.0.1</td></tr><tr><td>Issuer</td>"
                      "<td>Vantir Test Authority</td></tr>"))
      << page;
  CefRefPtr<CefX509Certificate> cert = ssl->GetX509Certificate();
  ASSERT_TRUE(cert);
  // The certificate is made anew for each test, so its bytes, dates and serial number cannot be
  // compared with fixed values. Loose bounds show that they are filled in.
  EXPECT_GT(cert->GetDEREncoded()->GetSize(), 100u);
  EXPECT_TRUE(cert->GetValidExpiry().GetTimeT() > cert->GetValidStart().GetTimeT());
  EXPECT_GT(cert->GetSerialNumber()->GetSize(), 0u);
  // A forced close skips the page's unload handling. The wait that follows keeps the delegate on
  // the stack until the handler has reported the end.
  browser->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(PumpUntil([&] { return delegate.closed; }));
}

TEST_F(SecurePageTest, APageThatIsNotSecureHasNoSslInformation) {
  LoadDelegate delegate;
  CefRefPtr<ClientHandler> handler = new ClientHandlerStd(&delegate, std::string());
  CefRefPtr<CefBrowser> browser = Open(
      handler, &delegate, PageUrl("plain.html", "<title>plain</title>"), "plain");
  ASSERT_TRUE(browser);
  // The browser has finished loading this page, so the false result is about the connection and
  // not about a missing page.
  EXPECT_FALSE(handler->HasSSLInformation(browser));
  browser->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(PumpUntil([&] { return delegate.closed; }));
}

}  // namespace
}  // namespace client
