/*
 * Turns the engine's certificate into stored strings, names and times. FromEngine does all the
 * reading: it takes the DER bytes from the GTlsCertificate, lets OpenSSL parse them for names,
 * serial and dates, then walks the issuers for the chain. The getters afterwards touch only those
 * stored values, wrapping bytes in a new CefBinaryValue on each call. Text that cannot be
 * converted is left out, while a certificate that does not parse gives no object.
 */
#include "tls/X509CertificateImpl.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <ctime>

#include "framework/services/BinaryValueImpl.h"

namespace cef_webkit {

namespace {

// Chains longer than this are cut: a server chooses what it sends.
constexpr int kMaxChain = 16;

// Copies the bytes into a new object on each call, so a caller that changes the value it got does
// not alter the certificate.
CefRefPtr<CefBinaryValue> Binary(const std::string& bytes) {
  return new cef_framework::BinaryValueImpl(
      std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// Collects each value of one kind in the order the name holds them. The search starts at -1,
// before the first entry, then resumes after the last index found until it turns negative; a name
// with two organizations takes two rounds and yields two values.
std::vector<std::string> Entries(X509_NAME* name, int nid) {
  std::vector<std::string> values;
  for (int index = X509_NAME_get_index_by_NID(name, nid, -1); index >= 0;
       index = X509_NAME_get_index_by_NID(name, nid, index)) {
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    // A negative length means the conversion failed: the entry is skipped and utf8 is still null,
    // which OPENSSL_free accepts. Passing the length keeps zero bytes inside the text.
    if (length >= 0) values.emplace_back(reinterpret_cast<char*>(utf8), length);
    OPENSSL_free(utf8);
  }
  return values;
}

std::string First(X509_NAME* name, int nid) {
  std::vector<std::string> values = Entries(name, nid);
  return values.empty() ? std::string() : values.front();
}

CefRefPtr<CefX509CertPrincipal> Principal(X509_NAME* name) {
  // A missing or empty name becomes a null principal, so GetSubject and GetIssuer may return null.
  if (name == nullptr || X509_NAME_entry_count(name) == 0) return nullptr;
  X509CertPrincipalImpl::Names names;
  names.common_name = First(name, NID_commonName);
  names.locality = First(name, NID_localityName);
  names.state = First(name, NID_stateOrProvinceName);
  names.country = First(name, NID_countryName);
  names.organizations = Entries(name, NID_organizationName);
  names.units = Entries(name, NID_organizationalUnitName);
  return new X509CertPrincipalImpl(std::move(names));
}

// The parts are in GMT. tm counts years from 1900 and months from 0, so March 2025 arrives as 125
// and 2 and leaves as 2025 and 3. A time that is absent or unreadable gives a default CefTime.
CefTime Time(const ASN1_TIME* time) {
  std::tm parts{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return CefTime();
  CefTime out;
  out.year = parts.tm_year + 1900;
  out.month = parts.tm_mon + 1;
  out.day_of_month = parts.tm_mday;
  out.hour = parts.tm_hour;
  out.minute = parts.tm_min;
  out.second = parts.tm_sec;
  return out;
}

// Gives the magnitude as big-endian bytes without leading zeros: 256 becomes the two bytes 01 00,
// and a serial of zero becomes an empty string. The sign is not kept.
std::string Serial(X509* x509) {
  BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x509), nullptr);
  if (number == nullptr) return std::string();
  std::string bytes(static_cast<size_t>(BN_num_bytes(number)), '\0');
  BN_bn2bin(number, reinterpret_cast<unsigned char*>(&bytes[0]));
  BN_free(number);
  return bytes;
}

std::string Der(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  // g_object_get hands over a reference to the array, so it is released once the bytes are copied.
  g_object_get(certificate, "certificate", &der, nullptr);
  if (der == nullptr) return std::string();
  std::string bytes(reinterpret_cast<const char*>(der->data), der->len);
  g_byte_array_unref(der);
  return bytes;
}

std::string Pem(GTlsCertificate* certificate) {
  gchar* pem = nullptr;
  g_object_get(certificate, "certificate-pem", &pem, nullptr);
  std::string text = pem ? pem : "";
  g_free(pem);
  return text;
}

}  // namespace

// Tries the common name, then the first organization, then the first unit. An empty first
// organization moves on to the units, not to the second organization.
CefString X509CertPrincipalImpl::GetDisplayName() {
  if (!names_.common_name.empty()) return names_.common_name;
  if (!names_.organizations.empty() && !names_.organizations.front().empty())
    return names_.organizations.front();
  if (!names_.units.empty()) return names_.units.front();
  return CefString();
}

void X509CertPrincipalImpl::GetOrganizationNames(std::vector<CefString>& names) {
  names.assign(names_.organizations.begin(), names_.organizations.end());
}

void X509CertPrincipalImpl::GetOrganizationUnitNames(std::vector<CefString>& names) {
  names.assign(names_.units.begin(), names_.units.end());
}

CefRefPtr<X509CertificateImpl> X509CertificateImpl::FromEngine(GTlsCertificate* certificate) {
  if (certificate == nullptr) return nullptr;
  const std::string der = Der(certificate);
  // d2i_X509 advances the pointer it is given, so it gets a separate cursor.
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  X509* x509 = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
  if (x509 == nullptr) return nullptr;
  CefRefPtr<X509CertificateImpl> cert = new X509CertificateImpl();
  cert->engine_ = G_TLS_CERTIFICATE(g_object_ref(certificate));
  cert->subject_ = Principal(X509_get_subject_name(x509));
  cert->issuer_ = Principal(X509_get_issuer_name(x509));
  cert->serial_ = Serial(x509);
  cert->valid_start_ = Time(X509_get0_notBefore(x509));
  cert->valid_expiry_ = Time(X509_get0_notAfter(x509));
  cert->der_ = der;
  cert->pem_ = Pem(certificate);
  // Freed only here because the names and dates read above point into x509; by now they have been
  // copied out.
  X509_free(x509);
  GTlsCertificate* issuer = g_tls_certificate_get_issuer(certificate);
  // The issuer pointers are borrowed from the certificate before them, so none is released here.
  // The certificate itself is not part of the chain.
  for (int depth = 0; issuer != nullptr && depth < kMaxChain; ++depth) {
    // Both lists grow together, so they always have the same length.
    cert->chain_der_.push_back(Der(issuer));
    cert->chain_pem_.push_back(Pem(issuer));
    issuer = g_tls_certificate_get_issuer(issuer);
  }
  return cert;
}

X509CertificateImpl::~X509CertificateImpl() {
  if (engine_) g_object_unref(engine_);
}

CefRefPtr<CefBinaryValue> X509CertificateImpl::GetSerialNumber() { return Binary(serial_); }

CefRefPtr<CefBinaryValue> X509CertificateImpl::GetDEREncoded() { return Binary(der_); }

CefRefPtr<CefBinaryValue> X509CertificateImpl::GetPEMEncoded() { return Binary(pem_); }

void X509CertificateImpl::GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) {
  chain.clear();
  for (const std::string& der : chain_der_) chain.push_back(Binary(der));
}

void X509CertificateImpl::GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) {
  chain.clear();
  for (const std::string& pem : chain_pem_) chain.push_back(Binary(pem));
}

}  // namespace cef_webkit
