// TLS for the browser process's own https requests: the system's trust
// store (plus the authority a test names in PLATFORM_TEST_TLS_AUTHORITY),
// the server's certificate checked for its host, failures in the
// framework's certificate error codes.
#pragma once

#include "Poco/Net/Context.h"
#include "Poco/Net/SSLException.h"
#include "include/internal/cef_types_browser.h"

namespace url_request_tls {

// A client context that verifies the peer and its name, never less.
Poco::Net::Context::Ptr ClientContext();
// The calling thread starts a handshake: the verification error it saw
// last is forgotten.
void BeginHandshake();
// The framework's error for a TLS failure on the calling thread.
cef_errorcode_t ErrorOf(const Poco::Net::SSLException& error);
// The framework's error for an OpenSSL verification result.
cef_errorcode_t ErrorOfVerification(int x509_error);

}  // namespace url_request_tls
