// Secure pages in the real program over real TLS: a certificate the system
// does not trust shows the certificate's page, a trusted page loads as a
// secure one, and a server that asks for a client certificate gets the one
// the switch names.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "WindowedProgram.h"
#include "TlsTestServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// Drives the program against a local TLS server with certificates made afresh for each test. The
// fixture creates an authority first, and each test then makes its certificates, starts the
// server, sets the environment and only then starts the program. Results are read back by
// evaluating scripts in the page, or in the information window that the context menu opens. The
// client certificate test looks from the other side, at the names the server recorded.
const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

// The program whose page's context menu is opened and chosen from.
class SecureProgram : public WindowedProgram {
 public:
  explicit SecureProgram(const std::string& home) : WindowedProgram(kProgram, home) {}

  // Right-clicks the first window's page until its menu shows (a click
  // while a menu goes away is taken by that menu).
  Json::Value OpenMenu() {
    Json::Value menu;
    // Up to three clicks, each given five seconds; if no menu appears in that time the result is
    // null, and callers have to check it.
    for (int attempt = 0; attempt < 3 && menu.isNull(); ++attempt) {
      Ask(MenuRequest("open"));
      WaitFor(
          [&] {
            menu = Ask(MenuRequest("read"))["menu"];
            return !menu.isNull();
          },
          std::chrono::seconds(5));
    }
    return menu;
  }
  Json::Value ChooseMenuItem(int id) {
    // Acts on a menu that is already open, so OpenMenu comes first.
    Json::Value request = MenuRequest("choose");
    request["id"] = id;
    return Ask(request);
  }

 private:
  Json::Value MenuRequest(const char* action) {
    Json::Value request;
    request["cmd"] = "context_menu";
    // Looked up for each request, so the action goes to the browser of the window reported at that
    // moment.
    request["browser"] = Window()["browser"];
    request["action"] = action;
    request["x"] = 30;
    request["y"] = 30;
    return request;
  }
};

bool StartsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares unequal and does not throw, so an empty URL gives
  // false.
  return text.compare(0, prefix.size(), prefix) == 0;
}

class CertificateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The certificates made later in the same folder can be signed by this authority, so it has to
    // exist first.
    ASSERT_TRUE(tls_test::MakeAuthority(files_.path()));
  }
  std::string File(const std::string& name) const { return files_.path() + "/" + name; }

  // Certificate files are kept apart from the program's home, so it finds there only what a test
  // copies in.
  TempDir files_;
  TempDir home_;
};

TEST_F(CertificateTest, AnUntrustedCertificateShowsItsTableWithItsNamesAsText) {
  // If the page inserted this name as markup, the broken image would run the handler and change
  // the title to "owned".
  const std::string subject = "<img src=x onerror=document.title='owned'> & co";
  // The final false makes a certificate that is its own issuer, which is why the check below
  // expects the same name as subject and issuer.
  ASSERT_TRUE(tls_test::MakeCertificate(files_.path(), "self", "/CN=" + subject, false));
  tls_test::TlsTestServer server(File("self.pem"), File("self.key"), "", false,
                                 "<html><body>the secret page</body></html>");
  SecureProgram vantir(home_.path());
  ASSERT_TRUE(vantir.Start({"--url=" + server.Url("/room")})) << vantir.Output();

  ASSERT_TRUE(WaitFor([&] { return StartsWith(vantir.Url(), "data:text/html"); },
                      std::chrono::seconds(30)))
      << vantir.Url() << vantir.Output();
  Json::Value cells;
  ASSERT_TRUE(WaitFor(
      [&] {
        // Joining the cells with "|" puts each label next to its value, so one search can check a
        // pair such as "Status|CERT_STATUS_AUTHORITY_INVALID".
        cells = vantir.Eval(
            "Array.from(document.querySelectorAll('td')).map(td => td.textContent).join('|')");
        // The URL can change before the table is there, so empty text means waiting longer.
        return cells.isString() && !cells.asString().empty();
      },
      std::chrono::seconds(30)))
      << vantir.Output();
  const std::string text = cells.asString();
  EXPECT_NE(std::string::npos, text.find("Status|CERT_STATUS_AUTHORITY_INVALID")) << text;
  EXPECT_NE(std::string::npos, text.find("Subject|" + subject + "|Issuer|" + subject)) << text;
  EXPECT_NE(std::string::npos, text.find("DER Encoded*|")) << text;
  // The certificate's markup stayed text, and the main frame holds the page.
  EXPECT_EQ(0, vantir.Eval("document.querySelectorAll('img').length").asInt());
  EXPECT_NE("owned", vantir.Eval("document.title").asString());
  EXPECT_NE(std::string::npos,
            vantir.Eval("document.body.textContent").asString().find(
                "ERR_CERT_AUTHORITY_INVALID (-202)"));
  // No load error followed: the configured error page never came.
  EXPECT_TRUE(StartsWith(vantir.Url(), "data:text/html")) << vantir.Url();
  // The server's own body must not have reached the page.
  EXPECT_EQ(std::string::npos, vantir.Eval("document.body.textContent").asString().find("secret"));
}

TEST_F(CertificateTest, APageFromTheTrustedAuthorityLoads) {
  // The common name matches the host in the server's URL, and the final true has the test
  // authority sign it.
  ASSERT_TRUE(tls_test::MakeCertificate(files_.path(), "server", "/CN=127.0.0.1", true));
  tls_test::TlsTestServer server(File("server.pem"), File("server.key"), "", false,
                                 "<html><head><title>secure room</title></head></html>");
  SecureProgram vantir(home_.path());
  // Makes the program trust the test authority; without it this server would be as unknown as the
  // one in the test above.
  vantir.SetEnv("PLATFORM_TEST_TLS_AUTHORITY", File("ca.pem"));
  ASSERT_TRUE(vantir.Start({"--url=" + server.Url("/room")})) << vantir.Output();
  ASSERT_TRUE(WaitFor([&] { return vantir.Eval("document.title").asString() == "secure room"; },
                      std::chrono::seconds(30)))
      << vantir.Url() << vantir.Output();
  EXPECT_EQ(server.Url("/room"), vantir.Url());
}

// The administrator's menu on a secure page offers the SSL information,
// which opens in a window of its own naming the page's server and status.
TEST_F(CertificateTest, TheAdministratorsMenuOpensTheSslInformationOfASecurePage) {
  ASSERT_TRUE(tls_test::MakeCertificate(files_.path(), "server", "/CN=127.0.0.1", true));
  tls_test::TlsTestServer server(
      File("server.pem"), File("server.key"), "", false,
      "<html><head><title>secure room</title></head><body><p>room</p></body></html>");
  SecureProgram vantir(home_.path());
  vantir.SetEnv("PLATFORM_TEST_TLS_AUTHORITY", File("ca.pem"));
  ASSERT_TRUE(vantir.Start({"--IsAdmin", "--url=" + server.Url("/room")})) << vantir.Output();
  ASSERT_TRUE(WaitFor([&] { return vantir.Eval("document.title").asString() == "secure room"; },
                      std::chrono::seconds(30)))
      << vantir.Url() << vantir.Output();
  // Kept so that the search below can tell the new window from the page's own.
  const Json::Value room = vantir.Window()["browser"];

  const Json::Value menu = vantir.OpenMenu();
  ASSERT_TRUE(menu["shown"].asBool()) << menu << vantir.Output();
  std::vector<std::string> items;
  for (const Json::Value& item : menu["items"]) {
    // Entries with lower ids are left out, so the exact comparison covers just 26500 to 26504, in
    // menu order.
    if (item["id"].asInt() >= 26500)
      items.push_back(std::to_string(item["id"].asInt()) + " " + item["label"].asString());
  }
  const std::vector<std::string> expected = {"26500 &Show DevTools", "26501 Close DevTools",
                                             "26502 Inspect Element", "26503 Show SSL information",
                                             "26504 Context Menu Test"};
  ASSERT_EQ(expected, items) << menu;
  ASSERT_TRUE(vantir.ChooseMenuItem(26503)["ok"].asBool());

  Json::Value info;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Json::Value& window : vantir.Windows()) {
          if (window["browser"].isInt() && window["browser"] != room &&
              StartsWith(window["url"].asString(), "data:text/html")) {
            info = window["browser"];
          }
        }
        // A found window is not enough: its document must be complete and titled before the cells
        // are read, or the table could still be partial.
        return !info.isNull() &&
               vantir.EvalIn(info, "document.readyState").asString() == "complete" &&
               vantir.EvalIn(info, "document.title").asString() == "SSL Information";
      },
      std::chrono::seconds(30)))
      << vantir.Windows() << vantir.Output();
  const std::string cells =
      vantir
          .EvalIn(info,
                  "Array.from(document.querySelectorAll('td')).map(td => td.textContent).join('|')")
          .asString();
  const std::string port = server.Url("").substr(std::string("https://127.0.0.1:").size());
  // The closing "|" makes the whole port match, so 844 cannot pass for 8443.
  EXPECT_NE(std::string::npos, cells.find("Server|127.0.0.1:" + port + "|")) << cells;
  EXPECT_NE(std::string::npos, cells.find("Content Status|SSL_CONTENT_NORMAL_CONTENT")) << cells;
  EXPECT_NE(std::string::npos, cells.find("Subject|127.0.0.1|Issuer|Vantir Test Authority"))
      << cells;
}

// CertificateTest already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in Test a second time.
class ClientCertificateTest : public CertificateTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(ClientCertificateTest, TheServerGetsTheCertificateTheSwitchNames) {
  ASSERT_TRUE(tls_test::MakeCertificate(files_.path(), "server", "/CN=127.0.0.1", true));
  ASSERT_TRUE(tls_test::MakeCertificate(files_.path(), "alice", "/CN=Alice", true));
  // With two certificates from the same authority, the server would accept either, so the name it
  // records shows which one was chosen.
  ASSERT_TRUE(tls_test::MakeCertificate(files_.path(), "bob", "/CN=Bob", true));
  // The user's client certificates.
  const std::string folder = home_.path() + "/Library/Certificates";
  ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
  for (const char* name : {"alice", "bob"}) {
    // The client side has to prove that it owns the certificate, so the file with the private key
    // is the one copied.
    ASSERT_TRUE(CopyTree(File(std::string(name) + "-with-key.pem"),
                         folder + "/" + name + ".pem"));
  }
  // Unlike in the tests above, the server gets the authority's file and true, which makes it ask
  // for a client certificate.
  tls_test::TlsTestServer server(File("server.pem"), File("server.key"), File("ca.pem"), true,
                                 "<html><head><title>asked</title></head></html>");
  SecureProgram vantir(home_.path());
  vantir.SetEnv("PLATFORM_TEST_TLS_AUTHORITY", File("ca.pem"));
  const std::string wanted = GetParam();
  ASSERT_TRUE(vantir.Start({"--ssl-client-certificate=" + wanted, "--url=" + server.Url("/")}))
      << vantir.Output();
  ASSERT_TRUE(WaitFor([&] { return vantir.Eval("document.title").asString() == "asked"; },
                      std::chrono::seconds(30)))
      << vantir.Url() << vantir.Output();
  const std::vector<std::string> names = server.ClientNames();
  // Without this check an empty list would let the loop below pass without comparing anything.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_EQ(wanted, name);
}

// "Bob" must select that certificate although Alice's is there too; with an empty name, the names
// the server recorded must be empty as well.
INSTANTIATE_TEST_SUITE_P(Switch, ClientCertificateTest, ::testing::Values("Bob", ""));

}  // namespace
}  // namespace e2e
