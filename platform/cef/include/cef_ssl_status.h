// The connection a shown page came over.
#pragma once

#include "include/cef_base.h"
#include "include/cef_x509_certificate.h"
#include "include/internal/cef_types_ssl.h"

class CefSSLStatus : public virtual CefBaseRefCounted {
 public:
  // True for a secure connection whose certificate was accepted.
  virtual bool IsSecureConnection() = 0;
  virtual cef_cert_status_t GetCertStatus() = 0;
  virtual cef_ssl_version_t GetSSLVersion() = 0;
  virtual cef_ssl_content_status_t GetContentStatus() = 0;
  // Null for a connection that was not secure.
  virtual CefRefPtr<CefX509Certificate> GetX509Certificate() = 0;
};
