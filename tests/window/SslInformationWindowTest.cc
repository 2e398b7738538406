// The SSL information window of a page from a trusted authority over real
// TLS: a window of its own, without controls, that names the page's server,
// its connection and its certificate.
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "ClientHandler.h"
#include "MainContext.h"
#include "RootWindowManager.h"
#include "TlsTestServer.h"
#include "WindowTestEnvironment.h"
#include "testing/BrowserTestHooks.h"

namespace window_test {
namespace {

class SslInformationWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vantir-ssl-window-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
    ASSERT_TRUE(tls_test::MakeAuthority(folder_));
    ASSERT_TRUE(tls_test::MakeCertificate(folder_, "server", "/CN=127.0.0.1", true));
    setenv("PLATFORM_TEST_TLS_AUTHORITY", (folder_ + "/ca.pem").c_str(), 1);
  }
  // The windows close before the certificates are deleted. The folder name stays empty when
  // mkdtemp failed, and then there is nothing to remove.
  void TearDown() override {
    WindowTest::TearDown();
    if (!folder_.empty()) {
      ASSERT_EQ(0, system(("rm -rf '" + folder_ + "'").c_str()));
    }
  }

  std::string folder_;
};

TEST_F(SslInformationWindowTest, NamesTheServerTheStatusAndTheCertificate) {
  tls_test::TlsTestServer server(folder_ + "/server.pem", folder_ + "/server.key", "", false,
                                 "<html><head><title>secure room</title></head></html>");
  client::RootWindowConfig config;
  config.with_controls = false;
  config.bounds = CefRect(0, 0, 800, 600);
  config.url = server.Url("/room");
  scoped_refptr<client::RootWindowMac> window = Open(config);
  ASSERT_TRUE(window);
  CefRefPtr<CefBrowser> browser = window->GetBrowser();
  // Both conditions are needed: a browser that has not started on the page yet can also report
  // that it is not loading.
  ASSERT_TRUE(PumpUntil([&] {
    return browser->GetMainFrame()->GetURL().ToString() == server.Url("/room") &&
           !browser->IsLoading();
  }));
  auto* handler = dynamic_cast<client::ClientHandler*>(browser->GetHost()->GetClient().get());
  ASSERT_NE(nullptr, handler);
  ASSERT_TRUE(handler->HasSSLInformation(browser));

  client::RootWindowManager* manager = client::MainContext::Get()->GetRootWindowManager();
  ASSERT_NE(nullptr, manager);
  handler->ShowSSLInformation(browser);
  scoped_refptr<client::RootWindow> shown;
  // ShowSSLInformation returns no window, so the new one is found by taking a browser other than
  // the page's. An id the manager cannot map to a window yet is skipped and tried again on the
  // next round.
  ASSERT_TRUE(PumpUntil([&] {
    for (int id : cef_testing::BrowserIds()) {
      if (id == browser->GetIdentifier()) continue;
      shown = manager->GetWindowForBrowser(id);
      if (shown) return true;
    }
    return false;
  }));
  CefRefPtr<CefBrowser> info = shown->GetBrowser();
  ASSERT_TRUE(PumpUntil([&] {
    return info->GetMainFrame()->GetURL().ToString().rfind("data:text/html", 0) == 0 &&
           !info->IsLoading();
  }));
  const cef_testing::EvalResult cells = cef_testing::Evaluate(
      info->GetIdentifier(),
      "Array.from(document.querySelectorAll('td')).map(td => td.textContent).join('|')");
  ASSERT_TRUE(cells.ok) << cells.text;
  // Cutting off the scheme and address leaves the port the server listens on, so a base address
  // ending in :8443 gives 8443.
  const std::string port = server.Url("").substr(std::string("https://127.0.0.1:").size());
  // The cells are joined in document order, so one search string checks that each label is
  // directly followed by its value.
  EXPECT_NE(std::string::npos,
            cells.text.find("Server|127.0.0.1:" + port +
                            "|SSL Version|SSL_CONNECTION_VERSION_UNKNOWN|Content Status|"
                            "SSL_CONTENT_NORMAL_CONTENT"))
      << cells.text;
  EXPECT_NE(std::string::npos, cells.text.find("Subject|127.0.0.1|Issuer|Vantir Test Authority"))
      << cells.text;
  // A string result comes back with its quotes, so the expected title includes them.
  EXPECT_EQ("\"SSL Information\"", cef_testing::Evaluate(info->GetIdentifier(),
                                                        "document.title").text);
  // This window was not opened through Open, so the fixture's TearDown does not know it and it has
  // to be closed through the manager.
  manager->CloseAllWindows(true);
  EXPECT_TRUE(PumpUntil([&] { return !manager->GetWindowForBrowser(info->GetIdentifier()); }));
}

}  // namespace
}  // namespace window_test
