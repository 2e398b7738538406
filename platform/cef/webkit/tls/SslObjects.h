// The framework's plain SSL values: what a failed connection presented, what
// a shown page came over, and its history entry. Immutable once made.
#pragma once

#include <string>

#include "include/cef_navigation_entry.h"
#include "include/cef_ssl_info.h"
#include "include/cef_ssl_status.h"

namespace cef_webkit {

// Pairs the status bits of a connection with the certificate it presented. Both are stored as
// given and not compared with each other, so a null certificate comes back as null from
// GetX509Certificate.
class SSLInfoImpl : public CefSSLInfo {
 public:
  SSLInfoImpl(cef_cert_status_t status, CefRefPtr<CefX509Certificate> cert)
      : status_(status), cert_(cert) {}
  cef_cert_status_t GetCertStatus() override { return status_; }
  CefRefPtr<CefX509Certificate> GetX509Certificate() override { return cert_; }

 private:
  const cef_cert_status_t status_;
  const CefRefPtr<CefX509Certificate> cert_;
  IMPLEMENT_REFCOUNTING(SSLInfoImpl);
};

class SSLStatusImpl : public CefSSLStatus {
 public:
  // The defaults describe a page with no secure connection: not secure, no status bits, unknown
  // version, normal content and a null certificate. Default-built Fields are therefore already a
  // complete answer.
  struct Fields {
    bool secure = false;
    cef_cert_status_t cert_status = CERT_STATUS_NONE;
    cef_ssl_version_t version = SSL_CONNECTION_VERSION_UNKNOWN;
    cef_ssl_content_status_t content = SSL_CONTENT_NORMAL_CONTENT;
    CefRefPtr<CefX509Certificate> cert;
  };
  // Taken by value, so the caller may go on changing its own Fields afterwards; only the
  // certificate object is shared, through its reference.
  explicit SSLStatusImpl(Fields fields) : fields_(std::move(fields)) {}
  bool IsSecureConnection() override { return fields_.secure; }
  cef_cert_status_t GetCertStatus() override { return fields_.cert_status; }
  cef_ssl_version_t GetSSLVersion() override { return fields_.version; }
  cef_ssl_content_status_t GetContentStatus() override { return fields_.content; }
  CefRefPtr<CefX509Certificate> GetX509Certificate() override { return fields_.cert; }

 private:
  // Const, so the getters can read it without a lock.
  const Fields fields_;
  IMPLEMENT_REFCOUNTING(SSLStatusImpl);
};

// A snapshot with its own copies of the address and title: a later navigation or title change
// needs a new entry.
class NavigationEntryImpl : public CefNavigationEntry {
 public:
  NavigationEntryImpl(std::string url, std::string title, CefRefPtr<CefSSLStatus> ssl)
      : url_(std::move(url)), title_(std::move(title)), ssl_(ssl) {}
  bool IsValid() override { return true; }
  CefString GetURL() override { return url_; }
  CefString GetTitle() override { return title_; }
  CefRefPtr<CefSSLStatus> GetSSLStatus() override { return ssl_; }

 private:
  const std::string url_;
  const std::string title_;
  const CefRefPtr<CefSSLStatus> ssl_;
  IMPLEMENT_REFCOUNTING(NavigationEntryImpl);
};

}  // namespace cef_webkit
