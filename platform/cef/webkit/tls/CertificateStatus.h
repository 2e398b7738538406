// The engine's verdict on a certificate in the framework's terms.
#pragma once

#include <gio/gio.h>

#include <string>

#include "include/internal/cef_types_browser.h"
#include "include/internal/cef_types_ssl.h"

namespace cef_webkit {

cef_cert_status_t CertStatusFromFlags(GTlsCertificateFlags flags);
// The error a navigation failing with `flags` reports; ERR_CERT_INVALID for
// flags that name no known problem.
cef_errorcode_t CertErrorFromFlags(GTlsCertificateFlags flags);

// A certificate authority that tests make the framework trust, from the PEM
// file the environment variable PLATFORM_TEST_TLS_AUTHORITY names; none
// without it. True when `certificate` was issued by it for `host`.
bool TestAuthorityTrusts(GTlsCertificate* certificate, const std::string& host);

}  // namespace cef_webkit
