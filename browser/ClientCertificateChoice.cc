/*
 * Answers a server's request for a client certificate from a configured name.
 */
#include "ClientCertificateChoice.h"

namespace client {

bool ChooseClientCertificate(const std::string* wanted,
                             const CefRequestHandler::X509CertificateList& certificates,
                             CefRefPtr<CefSelectClientCertificateCallback> callback) {
  if (!wanted) return false;
  if (wanted->empty()) {
    callback->Select(nullptr);
    return true;
  }
  for (const CefRefPtr<CefX509Certificate>& cert : certificates) {
    // A null entry or a certificate without a subject is passed over. The name must match exactly,
    // including case, and the first match ends the search.
    CefRefPtr<CefX509CertPrincipal> subject = cert ? cert->GetSubject() : nullptr;
    if (subject && subject->GetDisplayName().ToString() == *wanted) {
      callback->Select(cert);
      return true;
    }
  }
  return true;
}

}  // namespace client
