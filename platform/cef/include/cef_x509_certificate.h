// X.509 certificates as the framework reports them: read-only values that
// any thread may read.
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_values.h"
#include "include/internal/cef_time.h"

// The subject or the issuer of a certificate.
class CefX509CertPrincipal : public virtual CefBaseRefCounted {
 public:
  // The common name, else the organisation, else the organisational unit;
  // empty when the name has none of them.
  virtual CefString GetDisplayName() = 0;
  virtual CefString GetCommonName() = 0;
  virtual CefString GetLocalityName() = 0;
  virtual CefString GetStateOrProvinceName() = 0;
  virtual CefString GetCountryName() = 0;
  virtual void GetOrganizationNames(std::vector<CefString>& names) = 0;
  virtual void GetOrganizationUnitNames(std::vector<CefString>& names) = 0;
};

class CefX509Certificate : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<CefRefPtr<CefBinaryValue>> IssuerChainBinaryList;

  // Null when the certificate names none.
  virtual CefRefPtr<CefX509CertPrincipal> GetSubject() = 0;
  virtual CefRefPtr<CefX509CertPrincipal> GetIssuer() = 0;
  // The serial number's bytes, most significant first.
  virtual CefRefPtr<CefBinaryValue> GetSerialNumber() = 0;
  // UTC; the all-zero time when the certificate gives none.
  virtual CefTime GetValidStart() = 0;
  virtual CefTime GetValidExpiry() = 0;
  virtual CefRefPtr<CefBinaryValue> GetDEREncoded() = 0;
  virtual CefRefPtr<CefBinaryValue> GetPEMEncoded() = 0;
  // The certificates that issued this one, nearest first; both lists have
  // the same length.
  virtual size_t GetIssuerChainSize() = 0;
  virtual void GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) = 0;
  virtual void GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) = 0;
};
