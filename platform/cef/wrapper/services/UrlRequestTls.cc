/*
 * Builds verifying TLS client contexts and turns failed handshakes into the framework's
 * certificate error codes. OpenSSL's exact verdict arrives through a Poco event, not in the
 * exception, so a listener notes it in a thread-local variable and ErrorOf reads it back. That
 * works when BeginHandshake, the handshake and ErrorOf run on one thread in this order; without
 * the reset, an earlier connection's error would be reported for a later one.
 */
#include "wrapper/services/UrlRequestTls.h"

#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "Poco/Delegate.h"
#include "Poco/Net/SSLManager.h"
#include "Poco/Net/VerificationErrorArgs.h"
#include "include/base/cef_logging.h"

namespace url_request_tls {

namespace {

// The chain's verification error of this thread's handshake; X509_V_OK for
// none.
thread_local int g_verification_error = X509_V_OK;

// Listens to every client verification failure: it records the error and
// never lets one pass.
void OnVerificationError(const void*, Poco::Net::VerificationErrorArgs& args) {
  g_verification_error = args.errorNumber();
  args.setIgnoreError(false);
}

void InitializeOnce() {
  static std::once_flag once;
  // ClientContext comes through here on every call; adding the delegate again each time would make
  // the listener run several times per failure.
  std::call_once(once, [] {
    Poco::Net::initializeSSL();
    Poco::Net::SSLManager::instance().ClientVerificationError +=
        Poco::delegate(&OnVerificationError);
  });
}

Poco::Net::Context::Ptr MakeContext(const std::string& authority) {
  // Strict: the peer's name is checked for loopback hosts too.
  return new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", authority,
                                Poco::Net::Context::VERIFY_STRICT, 9, true,
                                "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH");
}

struct VerificationRow {
  int x509_error;
  cef_errorcode_t error;
};

// Several OpenSSL results share one framework error: expired and not yet valid both become
// ERR_CERT_DATE_INVALID.
const VerificationRow kVerificationRows[] = {
    {X509_V_ERR_CERT_HAS_EXPIRED, ERR_CERT_DATE_INVALID},
    {X509_V_ERR_CERT_NOT_YET_VALID, ERR_CERT_DATE_INVALID},
    {X509_V_ERR_CERT_REVOKED, ERR_CERT_REVOKED},
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, ERR_CERT_AUTHORITY_INVALID},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, ERR_CERT_AUTHORITY_INVALID},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, ERR_CERT_AUTHORITY_INVALID},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, ERR_CERT_AUTHORITY_INVALID},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, ERR_CERT_AUTHORITY_INVALID},
    {X509_V_ERR_CERT_UNTRUSTED, ERR_CERT_AUTHORITY_INVALID},
    {X509_V_ERR_HOSTNAME_MISMATCH, ERR_CERT_COMMON_NAME_INVALID},
    {X509_V_ERR_IP_ADDRESS_MISMATCH, ERR_CERT_COMMON_NAME_INVALID},
};

}  // namespace

Poco::Net::Context::Ptr ClientContext() {
  InitializeOnce();
  const char* authority = std::getenv("PLATFORM_TEST_TLS_AUTHORITY");
  if (authority && *authority) {
    try {
      // Poco throws when it cannot load the named authority; the request then goes on with the
      // system's store alone.
      return MakeContext(authority);
    } catch (const Poco::Exception& error) {
      cef_log::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                     "test authority unreadable: " + error.displayText());
    }
  }
  return MakeContext(std::string());
}

void BeginHandshake() { g_verification_error = X509_V_OK; }

cef_errorcode_t ErrorOfVerification(int x509_error) {
  for (const VerificationRow& row : kVerificationRows) {
    if (row.x509_error == x509_error) return row.error;
  }
  // A result without a row is still reported as a certificate error;
  // X509_V_ERR_CERT_SIGNATURE_FAILURE, for example, ends here.
  return ERR_CERT_INVALID;
}

cef_errorcode_t ErrorOf(const Poco::Net::SSLException& error) {
  // The recorded chain error is asked first because it is more exact than the exception's type.
  if (g_verification_error != X509_V_OK) return ErrorOfVerification(g_verification_error);
  // The chain passed: the name check after the handshake refused it.
  if (dynamic_cast<const Poco::Net::CertificateValidationException*>(&error)) {
    return ERR_CERT_COMMON_NAME_INVALID;
  }
  return ERR_SSL_PROTOCOL_ERROR;
}

}  // namespace url_request_tls
