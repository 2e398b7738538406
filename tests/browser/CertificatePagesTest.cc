// The certificate and SSL information pages as the program builds them, and
// the choice of a client certificate.
#include <unistd.h>

#include <string>
#include <vector>

#include "CertificateFakes.h"
#include "CertificatePages.h"
#include "ClientCertificateChoice.h"
#include "ErrorPage.h"
#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace client {
namespace {

using cert_test::Bytes;
using cert_test::Cert;
using cert_test::CertFields;
using cert_test::MakeTime;

// A missing value and an empty one differ: null gives the placeholder, zero bytes give an empty
// string. The 60-byte case encodes to 60 / 3 * 4 = 80 characters, more than the 76 of a MIME line,
// and so shows that no line break is put in.
TEST(CertificatePagesTest, BinaryValuesAreBase64OrANonBreakingSpace) {
  EXPECT_EQ("&nbsp;", GetBinaryString(nullptr));
  const struct {
    std::string bytes;
    const char* text;
  } kCases[] = {{"", ""}, {"abc", "YWJj"}, {std::string("\x01\x02", 2), "AQI="},
                {std::string(60, 'x'), "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"}};
  for (const auto& c : kCases) EXPECT_EQ(c.text, GetBinaryString(new Bytes(c.bytes))) << c.text;
}

// The day is printed without padding, while hours, minutes and seconds get two digits: 7, 4, 9
// becomes 07:04:09. The fields come back as given, with no time zone shift. The 2038 case is one
// second past what a signed 32-bit count of seconds can hold. The epoch itself reads the same as a
// time that was never set.
TEST(CertificatePagesTest, TimeStrings) {
  const struct {
    CefTime time;
    const char* text;
  } kCases[] = {
      {MakeTime(2019, 3, 5, 7, 4, 9), "March 5, 2019 07:04:09"},
      {MakeTime(2000, 12, 31, 23, 59, 0), "December 31, 2000 23:59:00"},
      {MakeTime(2038, 1, 19, 3, 14, 8), "January 19, 2038 03:14:08"},
      {CefTime(), "Unspecified"},
      {MakeTime(1970, 1, 1, 0, 0, 0), "Unspecified"},
      // Not a date: it converts to nothing.
      {MakeTime(2019, 13, 1, 0, 0, 0), "Unspecified"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, GetTimeString(c.time));
}

// A status is a set of bits, and each named bit that is set adds its name and a break. The order
// in which a case writes its flags doesn't matter: in these cases the lower bit is named first.
TEST(CertificatePagesTest, StatusTexts) {
  const struct {
    int status;
    const char* text;
  } kCases[] = {
      {CERT_STATUS_AUTHORITY_INVALID, "CERT_STATUS_AUTHORITY_INVALID<br/>"},
      {CERT_STATUS_AUTHORITY_INVALID | CERT_STATUS_COMMON_NAME_INVALID,
       "CERT_STATUS_COMMON_NAME_INVALID<br/>CERT_STATUS_AUTHORITY_INVALID<br/>"},
      {CERT_STATUS_CT_COMPLIANCE_FAILED | CERT_STATUS_DATE_INVALID,
       "CERT_STATUS_DATE_INVALID<br/>CERT_STATUS_CT_COMPLIANCE_FAILED<br/>"},
      // Bits without a name.
      {0x8, "&nbsp;"},
      {0x40000, "&nbsp;"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.text, GetCertStatusString(static_cast<cef_cert_status_t>(c.status)));

  // The index is the enum's number, so the order of the entries matters. Entries 6 and 8 are
  // values for which the function returns an empty text rather than the placeholder.
  const char* const kVersions[] = {"SSL_CONNECTION_VERSION_UNKNOWN", "SSL_CONNECTION_VERSION_SSL2",
                                   "SSL_CONNECTION_VERSION_SSL3",    "SSL_CONNECTION_VERSION_TLS1",
                                   "SSL_CONNECTION_VERSION_TLS1_1",  "SSL_CONNECTION_VERSION_TLS1_2",
                                   "",                               "SSL_CONNECTION_VERSION_QUIC",
                                   ""};
  for (int version = 0; version < 9; ++version)
    EXPECT_EQ(kVersions[version], GetSSLVersionString(static_cast<cef_ssl_version_t>(version)));

  // The index is again a set of bits: 1 is displayed, 2 is ran, and 3 = 1 | 2 lists both. Zero has
  // a name of its own without a trailing break, and 4, which sets neither known bit, gives the
  // placeholder.
  const char* const kContent[] = {
      "SSL_CONTENT_NORMAL_CONTENT", "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>",
      "SSL_CONTENT_RAN_INSECURE_CONTENT<br/>",
      "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>SSL_CONTENT_RAN_INSECURE_CONTENT<br/>",
      "&nbsp;"};
  for (int content = 0; content < 5; ++content)
    EXPECT_EQ(kContent[content],
              GetContentStatusString(static_cast<cef_ssl_content_status_t>(content)));
}

// The baseline that other tests copy and alter. The start time stays unset, so its row reads
// Unspecified, and both chains have one entry because the page insists on equal lengths.
CertFields AliceFields() {
  CertFields fields;
  fields.subject = "Alice";
  fields.issuer = "CA";
  fields.serial = std::string("\x01\x02", 2);
  fields.expiry = MakeTime(2019, 3, 5, 7, 4, 9);
  fields.der = "d0";
  fields.pem = "p0";
  fields.chain_der = {"d1"};
  fields.chain_pem = {"p1"};
  return fields;
}

// Compares the whole string, which pins the order of the rows as well as their markup. The
// certificate's own encodings come first, ZDA= for "d0" and cDA= for "p0", followed by the
// issuer's, ZDE= for "d1" and cDE= for "p1".
TEST(CertificatePagesTest, CertificateTableWithItsIssuerChain) {
  EXPECT_EQ(
      "<h3>X.509 Certificate Information:</h3><table border=1><tr><th>Field</th><th>Value</th></tr>"
      "<tr><td>Status</td><td>CERT_STATUS_AUTHORITY_INVALID<br/></td></tr>"
      "<tr><td>Subject</td><td>Alice</td></tr><tr><td>Issuer</td><td>CA</td></tr>"
      "<tr><td>Serial #*</td><td>AQI=</td></tr><tr><td>Valid Start</td><td>Unspecified</td></tr>"
      "<tr><td>Valid Expiry</td><td>March 5, 2019 07:04:09</td></tr>"
      "<tr><td>DER Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">ZDA=</td></tr>"
      "<tr><td>PEM Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">cDA=</td></tr>"
      "<tr><td>DER Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">ZDE=</td></tr>"
      "<tr><td>PEM Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">cDE=</td></tr>"
      "</table> * Displayed value is base64 encoded.",
      GetCertificateInformation(new Cert(AliceFields()), CERT_STATUS_AUTHORITY_INVALID));
}

// The subject ends up inside HTML, so its angle brackets have to come out as entities; left as
// they are, the page would run the script instead of showing the name.
TEST(CertificatePagesTest, NamesFromTheServerAreShownAsText) {
  CertFields fields = AliceFields();
  fields.subject = "<script>cefQuery({request:'x'})</script>";
  fields.issuer = nullptr;
  const std::string html = GetCertificateInformation(new Cert(fields), CERT_STATUS_NONE);
  // This search stops just before the quotes around x and the next one resumes after them, so the
  // test doesn't depend on how single quotes are written.
  EXPECT_NE(std::string::npos,
            html.find("<tr><td>Subject</td><td>&lt;script&gt;cefQuery({request:"))
      << html;
  // Runs on into the next row to show that a null issuer still gets a row, filled with the
  // placeholder.
  EXPECT_NE(std::string::npos,
            html.find("})&lt;/script&gt;</td></tr><tr><td>Issuer</td><td>&nbsp;</td></tr>"))
      << html;
  EXPECT_EQ(std::string::npos, html.find("<script>"));
  // No status, no status row.
  EXPECT_EQ(std::string::npos, html.find("<td>Status</td>"));
}

TEST(CertificatePagesDeathTest, IssuerChainsOfDifferentLengthsEndTheProcess) {
  CertFields fields = AliceFields();
  // Now there are two PEM entries against one DER entry, which the equality check in the page code
  // doesn't accept.
  fields.chain_pem.push_back("p2");
  // The log goes to standard output; the death test reads the error stream.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        GetCertificateInformation(new Cert(fields), CERT_STATUS_NONE);
      },
               "Check failed: \\[der_chain_list.size\\(\\) == pem_chain_list.size\\(\\)\\]");
}

// The server row repeats the port only if the address has one: 8443 appears in the first case, and
// no default is filled in for the second. Content 3 sets both flags and gives two lines in one
// cell.
TEST(CertificatePagesTest, SslInformationNamesServerVersionAndContent) {
  const struct {
    const char* url;
    cef_ssl_version_t version;
    int content;
    const char* rows;
  } kCases[] = {
      {"https://example.com:8443/x", SSL_CONNECTION_VERSION_TLS1_2, 0,
       "<tr><td>Server</td><td>example.com:8443</td></tr><tr><td>SSL Version</td>"
       "<td>SSL_CONNECTION_VERSION_TLS1_2</td></tr><tr><td>Content Status</td>"
       "<td>SSL_CONTENT_NORMAL_CONTENT</td></tr></table>"},
      {"https://example.com/x", SSL_CONNECTION_VERSION_UNKNOWN, 3,
       "<tr><td>Server</td><td>example.com</td></tr><tr><td>SSL Version</td>"
       "<td>SSL_CONNECTION_VERSION_UNKNOWN</td></tr><tr><td>Content Status</td>"
       "<td>SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>SSL_CONTENT_RAN_INSECURE_CONTENT<br/>"
       "</td></tr></table>"},
      {"https://example.com/", SSL_CONNECTION_VERSION_TLS1_3, 0,
       "<tr><td>SSL Version</td><td></td></tr>"},
      // No address: no server row.
      {"not an address", SSL_CONNECTION_VERSION_TLS1, 0,
       "<tr><th>Field</th><th>Value</th></tr><tr><td>SSL Version</td>"},
  };
  for (const auto& c : kCases) {
    const std::string page =
        GetSSLInformationPage(c.url, new cert_test::Status(c.version, c.content, nullptr));
    EXPECT_NE(std::string::npos, page.find(c.rows)) << page;
    // A find result of 0 means that the page begins with this text, not just that it contains it.
    EXPECT_EQ(0u, page.find("<html><head><title>SSL Information</title></head>"));
    // A null certificate leaves out the whole certificate section, heading included.
    EXPECT_EQ(std::string::npos, page.find("X.509"));
  }
  // With a certificate, its table comes directly after the SSL table, and its footnote is the last
  // thing in the body.
  const std::string with_cert = GetSSLInformationPage(
      "https://example.com/",
      new cert_test::Status(SSL_CONNECTION_VERSION_TLS1_2, 0, new Cert(AliceFields())));
  EXPECT_NE(std::string::npos,
            with_cert.find("</table><h3>X.509 Certificate Information:</h3>"))
      << with_cert;
  EXPECT_NE(std::string::npos, with_cert.find("base64 encoded.</body></html>"));
}

// The two texts are treated differently: the address is plain text and gets escaped, while the
// last argument is finished HTML and goes in unchanged. In the address the double quote matters
// most, because a raw one would end the href attribute early.
TEST(CertificatePagesTest, ErrorPageEscapesTheAddressButNotTheCertificateTable) {
  const std::string page = BuildErrorPage("https://self.signed/?a=\"><b>x</b>",
                                         ERR_CERT_AUTHORITY_INVALID, "<h3>table</h3>");
  EXPECT_NE(std::string::npos,
            page.find("URL: <a href=\"https://self.signed/?a=&quot;&gt;&lt;b&gt;x&lt;/b&gt;\">"))
      << page;
  EXPECT_NE(std::string::npos,
            page.find("Error: ERR_CERT_AUTHORITY_INVALID (-202)<br/><h3>table</h3></body></html>"))
      << page;
  // Searches the whole page, so it covers the visible link text as well as the attribute.
  EXPECT_EQ(std::string::npos, page.find("<b>"));
}

// Records the answer given to the framework. The count is needed beside the pointer, because
// Select(nullptr) and no call at all both leave `chosen` null.
class Choice : public CefSelectClientCertificateCallback {
 public:
  void Select(CefRefPtr<CefX509Certificate> cert) override {
    ++calls;
    chosen = cert;
  }
  int calls = 0;
  CefRefPtr<CefX509Certificate> chosen;
  IMPLEMENT_REFCOUNTING(Choice);
};

// The four outcomes are: a null name leaves the request unclaimed, an empty name answers with no
// certificate, a matching name answers with that certificate, and a name that matches none claims
// the request without calling Select.
TEST(ClientCertificateChoiceTest, FollowsTheSwitch) {
  CertFields bob = AliceFields();
  bob.subject = "Bob";
  CertFields nameless = AliceFields();
  nameless.subject = nullptr;
  // The order matters. The certificate without a subject comes first, so a search for Alice has to
  // get past a null principal, and Alice is there twice, so index 2 rather than 3 shows that the
  // first match wins.
  const CefRequestHandler::X509CertificateList certs = {
      new Cert(nameless), new Cert(bob), new Cert(AliceFields()), new Cert(AliceFields())};
  // Named variables, because the table stores pointers to them that must stay valid through the
  // loop.
  const std::string empty;
  const std::string alice = "Alice";
  const std::string carol = "Carol";
  const struct {
    const std::string* wanted;
    bool claimed;
    int selects;
    int chosen;  // index into certs, -1 for none
  } kCases[] = {
      {nullptr, false, 0, -1},
      {&empty, true, 1, -1},
      {&alice, true, 1, 2},
      {&carol, true, 0, -1},
  };
  for (const auto& c : kCases) {
    CefRefPtr<Choice> choice = new Choice;
    EXPECT_EQ(c.claimed, ChooseClientCertificate(c.wanted, certs, choice.get()));
    EXPECT_EQ(c.selects, choice->calls);
    // Compared by address, since the two Alice certificates have equal fields and only their
    // identity tells them apart.
    EXPECT_EQ(c.chosen < 0 ? nullptr : certs[c.chosen].get(), choice->chosen.get());
  }
}

// The port is the text found in the address: https without one gives an empty string and not 443,
// while :80 is kept although it is the default for http. User name and password don't end up in
// the host. A failed parse leaves both parts empty.
TEST(UrlPartsTest, PortOnlyWhenWritten) {
  const struct {
    const char* url;
    bool parses;
    const char* host;
    const char* port;
  } kCases[] = {
      {"https://example.com:8443/x?y#z", true, "example.com", "8443"},
      {"https://example.com/x", true, "example.com", ""},
      {"http://user:pw@127.0.0.1:80/", true, "127.0.0.1", "80"},
      {"no scheme here", false, "", ""},
  };
  for (const auto& c : kCases) {
    CefURLParts parts;
    EXPECT_EQ(c.parses, CefParseURL(c.url, parts)) << c.url;
    EXPECT_EQ(c.host, parts.host.ToString()) << c.url;
    EXPECT_EQ(c.port, parts.port.ToString()) << c.url;
  }
}

}  // namespace
}  // namespace client
