// What a secure connection that failed on its certificate presented.
#pragma once

#include "include/cef_base.h"
#include "include/cef_x509_certificate.h"
#include "include/internal/cef_types_ssl.h"

class CefSSLInfo : public virtual CefBaseRefCounted {
 public:
  virtual cef_cert_status_t GetCertStatus() = 0;
  // Null when the server sent none.
  virtual CefRefPtr<CefX509Certificate> GetX509Certificate() = 0;
};
