/*
 * Translates GLib's certificate flags into the framework's status bits and error codes through one
 * table, and checks certificates against an optional test authority. A status gathers every
 * matching row while an error takes the first, so the order of the rows matters only for the
 * error.
 */
#include "tls/CertificateStatus.h"

#include <cstdlib>

#include "framework/FrameworkLog.h"

namespace cef_webkit {

namespace {

struct FlagRow {
  GTlsCertificateFlags flag;
  cef_cert_status_t status;
  cef_errorcode_t error;
};

// In the order a navigation names its error: the gravest first.
const FlagRow kRows[] = {
    {G_TLS_CERTIFICATE_REVOKED, CERT_STATUS_REVOKED, ERR_CERT_REVOKED},
    {G_TLS_CERTIFICATE_GENERIC_ERROR, CERT_STATUS_INVALID, ERR_CERT_INVALID},
    {G_TLS_CERTIFICATE_UNKNOWN_CA, CERT_STATUS_AUTHORITY_INVALID, ERR_CERT_AUTHORITY_INVALID},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, CERT_STATUS_COMMON_NAME_INVALID,
     ERR_CERT_COMMON_NAME_INVALID},
    {G_TLS_CERTIFICATE_EXPIRED, CERT_STATUS_DATE_INVALID, ERR_CERT_DATE_INVALID},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, CERT_STATUS_DATE_INVALID, ERR_CERT_DATE_INVALID},
    // The framework's errors name no weak algorithm of their own.
    {G_TLS_CERTIFICATE_INSECURE, CERT_STATUS_WEAK_SIGNATURE_ALGORITHM, ERR_CERT_INVALID},
};

// Null both when the variable is unset or empty and when the file cannot be read; only the second
// is logged.
GTlsCertificate* LoadTestAuthority() {
  const char* path = std::getenv("PLATFORM_TEST_TLS_AUTHORITY");
  if (path == nullptr || *path == '\0') return nullptr;
  GError* error = nullptr;
  GTlsCertificate* authority = g_tls_certificate_new_from_file(path, &error);
  if (authority == nullptr) {
    cef_framework::FrameworkLog::Write(
        LOGSEVERITY_ERROR, __FILE__, __LINE__,
        std::string("test authority unreadable: ") + (error ? error->message : path));
    if (error) g_error_free(error);
  }
  return authority;
}

}  // namespace

cef_cert_status_t CertStatusFromFlags(GTlsCertificateFlags flags) {
  int status = CERT_STATUS_NONE;
  for (const FlagRow& row : kRows) {
    // Flags add up: UNKNOWN_CA with EXPIRED sets the authority and the date bit, while
    // CertErrorFromFlags names only the authority.
    if (flags & row.flag) status |= row.status;
  }
  return static_cast<cef_cert_status_t>(status);
}

cef_errorcode_t CertErrorFromFlags(GTlsCertificateFlags flags) {
  for (const FlagRow& row : kRows) {
    if (flags & row.flag) return row.error;
  }
  return ERR_CERT_INVALID;
}

bool TestAuthorityTrusts(GTlsCertificate* certificate, const std::string& host) {
  // Loaded at the first call and kept for the life of the process, a failed load included, so
  // later changes to the variable have no effect.
  static GTlsCertificate* const authority = LoadTestAuthority();
  if (authority == nullptr || certificate == nullptr || host.empty()) return false;
  GSocketConnectable* identity = g_network_address_new(host.c_str(), 0);
  // Checks the issuer, the host name and the dates together. Any flag left means no trust, so an
  // expired test certificate fails too.
  const GTlsCertificateFlags flags = g_tls_certificate_verify(certificate, identity, authority);
  g_object_unref(identity);
  return flags == 0;
}

}  // namespace cef_webkit
