// Certificates made at test time with the openssl command line, and a small
// HTTPS server on 127.0.0.1 that serves one page with one of them and
// records which client certificate each request came with.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco {
namespace Net {
class HTTPServer;
}
}  // namespace Poco

namespace tls_test {

// Runs `args` (no shell); true when it exits 0.
bool Run(const std::vector<std::string>& args);

// In `folder`: "<name>.pem" (the certificate), "<name>.key" and
// "<name>-with-key.pem" (both, as a client certificate file). Issued by the
// authority "ca" in the same folder when `by_authority`, else self-signed.
// `subject` is an openssl subject ("/CN=..."); the certificate names
// 127.0.0.1 as its address.
bool MakeCertificate(const std::string& folder, const std::string& name,
                     const std::string& subject, bool by_authority);
// "ca.pem" and "ca.key" in `folder`.
bool MakeAuthority(const std::string& folder);

class TlsTestServer {
 public:
  // Serves `body` as HTML at every path. With `ask_client_certificate` the
  // handshake asks for a certificate issued by `authority_file`, and goes on
  // without one.
  TlsTestServer(const std::string& certificate_file, const std::string& key_file,
                const std::string& authority_file, bool ask_client_certificate,
                const std::string& body);
  ~TlsTestServer();

  std::string Url(const std::string& path) const;
  // The common name of each request's client certificate ("" for none).
  std::vector<std::string> ClientNames();
  void Record(const std::string& name);
  const std::string& body() const { return body_; }

 private:
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  int port_ = 0;
  const std::string body_;
  std::mutex lock_;
  std::vector<std::string> names_;
};

}  // namespace tls_test
