// A certificate the engine handed over (GTlsCertificate), read once into
// plain values: any thread may read them afterwards.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "include/cef_x509_certificate.h"

namespace cef_webkit {

class X509CertPrincipalImpl : public CefX509CertPrincipal {
 public:
  struct Names {
    std::string common_name;
    std::string locality;
    std::string state;
    std::string country;
    std::vector<std::string> organizations;
    std::vector<std::string> units;
  };
  explicit X509CertPrincipalImpl(Names names) : names_(std::move(names)) {}

  CefString GetDisplayName() override;
  CefString GetCommonName() override { return names_.common_name; }
  CefString GetLocalityName() override { return names_.locality; }
  CefString GetStateOrProvinceName() override { return names_.state; }
  CefString GetCountryName() override { return names_.country; }
  void GetOrganizationNames(std::vector<CefString>& names) override;
  void GetOrganizationUnitNames(std::vector<CefString>& names) override;

 private:
  const Names names_;
  IMPLEMENT_REFCOUNTING(X509CertPrincipalImpl);
};

class X509CertificateImpl : public CefX509Certificate {
 public:
  // Null when the engine's certificate holds no readable X.509 data. The
  // issuers the engine knows of (g_tls_certificate_get_issuer) form the
  // chain.
  static CefRefPtr<X509CertificateImpl> FromEngine(GTlsCertificate* certificate);

  CefRefPtr<CefX509CertPrincipal> GetSubject() override { return subject_; }
  CefRefPtr<CefX509CertPrincipal> GetIssuer() override { return issuer_; }
  CefRefPtr<CefBinaryValue> GetSerialNumber() override;
  CefTime GetValidStart() override { return valid_start_; }
  CefTime GetValidExpiry() override { return valid_expiry_; }
  CefRefPtr<CefBinaryValue> GetDEREncoded() override;
  CefRefPtr<CefBinaryValue> GetPEMEncoded() override;
  size_t GetIssuerChainSize() override { return chain_der_.size(); }
  void GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) override;
  void GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) override;

  // The engine's object it was read from (a reference is kept).
  GTlsCertificate* engine_certificate() const { return engine_; }

 private:
  X509CertificateImpl() = default;
  ~X509CertificateImpl() override;

  GTlsCertificate* engine_ = nullptr;
  CefRefPtr<CefX509CertPrincipal> subject_;
  CefRefPtr<CefX509CertPrincipal> issuer_;
  std::string serial_;
  CefTime valid_start_;
  CefTime valid_expiry_;
  std::string der_;
  std::string pem_;
  std::vector<std::string> chain_der_;
  std::vector<std::string> chain_pem_;

  IMPLEMENT_REFCOUNTING(X509CertificateImpl);
};

}  // namespace cef_webkit
