// Certificates as tests make them: plain values behind the framework's
// interfaces.
#pragma once

#include <string>
#include <vector>

#include "include/cef_ssl_status.h"
#include "include/cef_x509_certificate.h"

namespace cert_test {

// The length comes from the std::string and not from a terminator, so zero bytes inside the data
// count like others.
class Bytes : public CefBinaryValue {
 public:
  explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
  bool IsValid() override { return true; }
  bool IsSame(CefRefPtr<CefBinaryValue> that) override { return that.get() == this; }
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override {
    return that && that->GetSize() == bytes_.size();
  }
  CefRefPtr<CefBinaryValue> Copy() override { return new Bytes(bytes_); }
  size_t GetSize() override { return bytes_.size(); }
  // Copies at most `size` bytes starting at `offset` and returns how many it wrote. With 5 bytes
  // held, size 4 and offset 3, the count is min(4, 5 - 3) = 2.
  size_t GetData(void* buffer, size_t size, size_t offset) override {
    // Has to come before the subtraction below, which is unsigned: an offset past the end would
    // wrap round to a huge count.
    if (offset >= bytes_.size()) return 0;
    const size_t count = std::min(size, bytes_.size() - offset);
    bytes_.copy(static_cast<char*>(buffer), count, offset);
    return count;
  }

 private:
  const std::string bytes_;
  IMPLEMENT_REFCOUNTING(Bytes);
};

// One string serves as both display name and common name; the other fields come back empty.
class Principal : public CefX509CertPrincipal {
 public:
  explicit Principal(std::string name) : name_(std::move(name)) {}
  CefString GetDisplayName() override { return name_; }
  CefString GetCommonName() override { return name_; }
  CefString GetLocalityName() override { return CefString(); }
  CefString GetStateOrProvinceName() override { return CefString(); }
  CefString GetCountryName() override { return CefString(); }
  void GetOrganizationNames(std::vector<CefString>& names) override { names.clear(); }
  void GetOrganizationUnitNames(std::vector<CefString>& names) override { names.clear(); }

 private:
  const std::string name_;
  IMPLEMENT_REFCOUNTING(Principal);
};

// The DER and PEM chains are separate lists, so a test can give them different lengths.
struct CertFields {
  // The text isn't copied here and must outlive each Cert made from these fields, as a string
  // literal does.
  const char* subject = nullptr;  // null: none
  const char* issuer = nullptr;
  std::string serial;
  CefTime start;
  CefTime expiry;
  std::string der;
  std::string pem;
  std::vector<std::string> chain_der;
  std::vector<std::string> chain_pem;
};

// Works on its own copy of the fields, so a test can go on changing its CertFields. The getters
// build a new object per call: compare contents, not pointers.
class Cert : public CefX509Certificate {
 public:
  explicit Cert(CertFields fields) : fields_(std::move(fields)) {}
  CefRefPtr<CefX509CertPrincipal> GetSubject() override {
    return fields_.subject ? new Principal(fields_.subject) : nullptr;
  }
  CefRefPtr<CefX509CertPrincipal> GetIssuer() override {
    return fields_.issuer ? new Principal(fields_.issuer) : nullptr;
  }
  CefRefPtr<CefBinaryValue> GetSerialNumber() override { return new Bytes(fields_.serial); }
  CefTime GetValidStart() override { return fields_.start; }
  CefTime GetValidExpiry() override { return fields_.expiry; }
  CefRefPtr<CefBinaryValue> GetDEREncoded() override { return new Bytes(fields_.der); }
  CefRefPtr<CefBinaryValue> GetPEMEncoded() override { return new Bytes(fields_.pem); }
  // Counts the DER list only; the PEM list may be longer or shorter.
  size_t GetIssuerChainSize() override { return fields_.chain_der.size(); }
  void GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) override {
    chain.clear();
    for (const std::string& der : fields_.chain_der) chain.push_back(new Bytes(der));
  }
  void GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) override {
    chain.clear();
    for (const std::string& pem : fields_.chain_pem) chain.push_back(new Bytes(pem));
  }

 private:
  const CertFields fields_;
  IMPLEMENT_REFCOUNTING(Cert);
};

// Reports a secure connection without certificate errors; version, content and certificate are up
// to the test.
class Status : public CefSSLStatus {
 public:
  Status(cef_ssl_version_t version, int content, CefRefPtr<CefX509Certificate> cert)
      : version_(version), content_(content), cert_(cert) {}
  bool IsSecureConnection() override { return true; }
  cef_cert_status_t GetCertStatus() override { return CERT_STATUS_NONE; }
  cef_ssl_version_t GetSSLVersion() override { return version_; }
  cef_ssl_content_status_t GetContentStatus() override {
    // Kept as an int until here so that a test can pass combined flags, such as 3 for 1 | 2.
    return static_cast<cef_ssl_content_status_t>(content_);
  }
  CefRefPtr<CefX509Certificate> GetX509Certificate() override { return cert_; }

 private:
  const cef_ssl_version_t version_;
  const int content_;
  const CefRefPtr<CefX509Certificate> cert_;
  IMPLEMENT_REFCOUNTING(Status);
};

// Stores the numbers unchecked, so an impossible date such as month 13 can be made too.
inline CefTime MakeTime(int year, int month, int day, int hour, int minute, int second) {
  CefTime time;
  time.year = year;
  time.month = month;
  time.day_of_month = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

}  // namespace cert_test
