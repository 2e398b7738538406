// The pages that describe a certificate and the connection of a secure page:
// HTML built in memory from what the framework reports. Pure functions.
#pragma once

#include <string>

#include "include/cef_ssl_status.h"
#include "include/cef_values.h"
#include "include/cef_x509_certificate.h"

namespace client {

// "&nbsp;" for null, else the bytes in Base64.
std::string GetBinaryString(CefRefPtr<CefBinaryValue> value);
// "March 5, 2019 07:04:09"; "Unspecified" for a time that is no date or the
// epoch itself.
std::string GetTimeString(const CefTime& time);
// The name of every listed bit, each followed by "<br/>"; "&nbsp;" when none
// is set.
std::string GetCertStatusString(cef_cert_status_t status);
// Empty for a version without a name.
std::string GetSSLVersionString(cef_ssl_version_t version);
std::string GetContentStatusString(cef_ssl_content_status_t status);

// The certificate's table. Names come from the server and are escaped.
std::string GetCertificateInformation(CefRefPtr<CefX509Certificate> cert,
                                      cef_cert_status_t certstatus);

// The whole SSL information document for a page at `url`.
std::string GetSSLInformationPage(const std::string& url, CefRefPtr<CefSSLStatus> ssl);

}  // namespace client
