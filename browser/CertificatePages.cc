/*
 * Builds HTML tables from the framework's certificate and connection data. GetSSLInformationPage
 * writes the whole document and appends the fragment from GetCertificateInformation when there is
 * a certificate. Small formatters turn status bits, versions, times and binary values into cell
 * text. Names and address parts pass through EscapeHtml before they enter the markup.
 */
#include "CertificatePages.h"

#include <cstdio>
#include <vector>

#include "ErrorPage.h"
#include "easylogging++.h"
#include "include/cef_parser.h"

namespace client {

namespace {

// Pairs a framework constant with its name. The certificate table uses `bit` as a mask, the
// version table as a whole number.
struct StatusText {
  int bit;
  const char* text;
};

// The order here is the order of the names in the cell. A status bit without a row here leaves no
// text.
const StatusText kCertStatusTexts[] = {
    {CERT_STATUS_COMMON_NAME_INVALID, "CERT_STATUS_COMMON_NAME_INVALID"},
    {CERT_STATUS_DATE_INVALID, "CERT_STATUS_DATE_INVALID"},
    {CERT_STATUS_AUTHORITY_INVALID, "CERT_STATUS_AUTHORITY_INVALID"},
    {CERT_STATUS_NO_REVOCATION_MECHANISM, "CERT_STATUS_NO_REVOCATION_MECHANISM"},
    {CERT_STATUS_UNABLE_TO_CHECK_REVOCATION, "CERT_STATUS_UNABLE_TO_CHECK_REVOCATION"},
    {CERT_STATUS_REVOKED, "CERT_STATUS_REVOKED"},
    {CERT_STATUS_INVALID, "CERT_STATUS_INVALID"},
    {CERT_STATUS_WEAK_SIGNATURE_ALGORITHM, "CERT_STATUS_WEAK_SIGNATURE_ALGORITHM"},
    {CERT_STATUS_NON_UNIQUE_NAME, "CERT_STATUS_NON_UNIQUE_NAME"},
    {CERT_STATUS_WEAK_KEY, "CERT_STATUS_WEAK_KEY"},
    {CERT_STATUS_PINNED_KEY_MISSING, "CERT_STATUS_PINNED_KEY_MISSING"},
    {CERT_STATUS_NAME_CONSTRAINT_VIOLATION, "CERT_STATUS_NAME_CONSTRAINT_VIOLATION"},
    {CERT_STATUS_VALIDITY_TOO_LONG, "CERT_STATUS_VALIDITY_TOO_LONG"},
    {CERT_STATUS_IS_EV, "CERT_STATUS_IS_EV"},
    {CERT_STATUS_REV_CHECKING_ENABLED, "CERT_STATUS_REV_CHECKING_ENABLED"},
    {CERT_STATUS_SHA1_SIGNATURE_PRESENT, "CERT_STATUS_SHA1_SIGNATURE_PRESENT"},
    {CERT_STATUS_CT_COMPLIANCE_FAILED, "CERT_STATUS_CT_COMPLIANCE_FAILED"},
};

const StatusText kSSLVersionTexts[] = {
    {SSL_CONNECTION_VERSION_UNKNOWN, "SSL_CONNECTION_VERSION_UNKNOWN"},
    {SSL_CONNECTION_VERSION_SSL2, "SSL_CONNECTION_VERSION_SSL2"},
    {SSL_CONNECTION_VERSION_SSL3, "SSL_CONNECTION_VERSION_SSL3"},
    {SSL_CONNECTION_VERSION_TLS1, "SSL_CONNECTION_VERSION_TLS1"},
    {SSL_CONNECTION_VERSION_TLS1_1, "SSL_CONNECTION_VERSION_TLS1_1"},
    {SSL_CONNECTION_VERSION_TLS1_2, "SSL_CONNECTION_VERSION_TLS1_2"},
    {SSL_CONNECTION_VERSION_QUIC, "SSL_CONNECTION_VERSION_QUIC"},
};

// Indexed by the month less one.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November",
                               "December"};

// Base64 text has no spaces to wrap at, so these cells are limited in width and scroll.
const char kCellOpenScroll[] = "<td style=\"max-width:800px;overflow:scroll;\">";

std::string DisplayName(CefRefPtr<CefX509CertPrincipal> principal) {
  // The non-breaking space is markup, so it must not go through EscapeHtml.
  if (!principal) return "&nbsp;";
  return EscapeHtml(principal->GetDisplayName().ToString());
}

}  // namespace

std::string GetBinaryString(CefRefPtr<CefBinaryValue> value) {
  if (!value) return "&nbsp;";
  const size_t size = value->GetSize();
  std::vector<unsigned char> bytes(size);
  // An empty vector may have no storage to point to, so nothing is read for a size of zero.
  if (size) value->GetData(bytes.data(), size, 0);
  // The Base64 alphabet has no character that HTML treats as markup, so the result needs no
  // escaping.
  return CefBase64Encode(bytes.data(), size).ToString();
}

std::string GetTimeString(const CefTime& time) {
  if (time.GetTimeT() == 0) return "Unspecified";
  // The range test protects the index: month 3 reads kMonths[2], "March", while 0 or 13 gives
  // "Invalid".
  const char* month =
      time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : "Invalid";
  char text[128];
  // The clock fields are padded to two digits, so 7:4:9 becomes 07:04:09; the day and the year are
  // not. The size argument keeps the text inside the buffer.
  std::snprintf(text, sizeof text, "%s %d, %d %02d:%02d:%02d", month, time.day_of_month,
                time.year, time.hour, time.minute, time.second);
  return text;
}

std::string GetCertStatusString(cef_cert_status_t status) {
  std::string text;
  for (const StatusText& entry : kCertStatusTexts) {
    // Bits are independent: a status with the date and authority bits set gives both names, each
    // on its own line.
    if (status & entry.bit) text += std::string(entry.text) + "<br/>";
  }
  return text.empty() ? "&nbsp;" : text;
}

std::string GetSSLVersionString(cef_ssl_version_t version) {
  for (const StatusText& entry : kSSLVersionTexts) {
    // Versions are numbers, not flags, so they are compared whole; a mask test could match several
    // rows.
    if (entry.bit == version) return entry.text;
  }
  return std::string();
}

std::string GetContentStatusString(cef_ssl_content_status_t status) {
  // Normal content is the value zero, which no bit test could find, so it is compared first.
  if (status == SSL_CONTENT_NORMAL_CONTENT) return "SSL_CONTENT_NORMAL_CONTENT";
  std::string text;
  if (status & SSL_CONTENT_DISPLAYED_INSECURE_CONTENT)
    text += "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>";
  if (status & SSL_CONTENT_RAN_INSECURE_CONTENT) text += "SSL_CONTENT_RAN_INSECURE_CONTENT<br/>";
  return text.empty() ? "&nbsp;" : text;
}

std::string GetCertificateInformation(CefRefPtr<CefX509Certificate> cert,
                                      cef_cert_status_t certstatus) {
  // This is a fragment without html or body tags, for use inside a page. `cert` must not be null.
  std::string html =
      "<h3>X.509 Certificate Information:</h3>"
      "<table border=1><tr><th>Field</th><th>Value</th></tr>";
  // The row is left out when there is nothing to report.
  if (certstatus != CERT_STATUS_NONE)
    html += "<tr><td>Status</td><td>" + GetCertStatusString(certstatus) + "</td></tr>";
  html += "<tr><td>Subject</td><td>" + DisplayName(cert->GetSubject()) +
          "</td></tr><tr><td>Issuer</td><td>" + DisplayName(cert->GetIssuer()) +
          "</td></tr><tr><td>Serial #*</td><td>" + GetBinaryString(cert->GetSerialNumber()) +
          "</td></tr>";
  html += "<tr><td>Valid Start</td><td>" + GetTimeString(cert->GetValidStart()) +
          "</td></tr><tr><td>Valid Expiry</td><td>" + GetTimeString(cert->GetValidExpiry()) +
          "</td></tr>";

  CefX509Certificate::IssuerChainBinaryList der_chain_list;
  CefX509Certificate::IssuerChainBinaryList pem_chain_list;
  cert->GetDEREncodedIssuerChain(der_chain_list);
  cert->GetPEMEncodedIssuerChain(pem_chain_list);
  // One index walks both lists below, so they must be of equal length. Each insertion that follows
  // adds one entry to each list and keeps them equal.
  CHECK(der_chain_list.size() == pem_chain_list.size());
  // The certificate itself goes in front of its issuers. With two issuers the lists hold three
  // entries and the loop writes six rows.
  der_chain_list.insert(der_chain_list.begin(), cert->GetDEREncoded());
  pem_chain_list.insert(pem_chain_list.begin(), cert->GetPEMEncoded());
  for (size_t i = 0; i < der_chain_list.size(); ++i) {
    // The PEM form is text already, but it is encoded once more like any binary value, so its cell
    // has to be decoded to get the PEM text.
    html += std::string("<tr><td>DER Encoded*</td>") + kCellOpenScroll +
            GetBinaryString(der_chain_list[i]) + "</td></tr><tr><td>PEM Encoded*</td>" +
            kCellOpenScroll + GetBinaryString(pem_chain_list[i]) + "</td></tr>";
  }
  // Explains the asterisks on the serial number and on the encoded rows.
  html += "</table> * Displayed value is base64 encoded.";
  return html;
}

std::string GetSSLInformationPage(const std::string& url, CefRefPtr<CefSSLStatus> ssl) {
  std::string html =
      "<html><head><title>SSL Information</title></head><body bgcolor=\"white\">"
      "<h3>SSL Connection</h3><table border=1><tr><th>Field</th><th>Value</th></tr>";
  CefURLParts parts;
  // An address that cannot be parsed only costs the server row; the rest of the page is still
  // built.
  if (CefParseURL(url, parts)) {
    html += "<tr><td>Server</td><td>" + EscapeHtml(parts.host.ToString());
    // The port follows the host after a colon, as in host:8443, and the colon is left out with an
    // empty port.
    if (!parts.port.empty()) html += ":" + EscapeHtml(parts.port.ToString());
    html += "</td></tr>";
  }
  // `ssl` is used without a test here and below, so the caller must pass one.
  html += "<tr><td>SSL Version</td><td>" + GetSSLVersionString(ssl->GetSSLVersion()) +
          "</td></tr>";
  html += "<tr><td>Content Status</td><td>" + GetContentStatusString(ssl->GetContentStatus()) +
          "</td></tr>";
  html += "</table>";
  // Without a certificate the page ends after the connection table.
  if (CefRefPtr<CefX509Certificate> cert = ssl->GetX509Certificate())
    html += GetCertificateInformation(cert, ssl->GetCertStatus());
  html += "</body></html>";
  return html;
}

}  // namespace client
