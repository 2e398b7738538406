/*
 * Makes keys and certificates by running openssl, then serves one fixed body over TLS on a
 * loopback port. MakeAuthority has to run before a MakeCertificate call with `by_authority` in the
 * same folder, since signing reads ca.pem and ca.key there. The constructor takes such files and
 * starts the server; for a request, Factory makes a PageHandler, which reads the peer
 * certificate's common name and passes it to Record. Handlers run on the server's threads, so
 * Record and ClientNames guard the names with one mutex.
 */
#include "TlsTestServer.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/X509Certificate.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace tls_test {

namespace {

const char kOpenssl[] = "/usr/bin/openssl";

class PageHandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit PageHandler(TlsTestServer* owner) : owner_(owner) {}
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    std::string name;
    try {
      auto& impl = static_cast<Poco::Net::HTTPServerRequestImpl&>(request);
      // Shares the connection of the request rather than opening one; the constructor throws when
      // that connection is not a TLS one, which leaves `name` empty.
      Poco::Net::SecureStreamSocket socket(impl.socket());
      if (socket.havePeerCertificate()) name = socket.peerCertificate().commonName();
    } catch (const Poco::Exception&) {
      // No certificate came.
    }
    // Recorded before the reply goes out, so a client that has the page can already find its name
    // in ClientNames.
    owner_->Record(name);
    response.setContentType("text/html");
    response.sendBuffer(owner_->body().data(), owner_->body().size());
  }

 private:
  TlsTestServer* owner_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit Factory(TlsTestServer* owner) : owner_(owner) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(
      const Poco::Net::HTTPServerRequest&) override {
    // The server deletes the handler once the request is done.
    return new PageHandler(owner_);
  }

 private:
  TlsTestServer* owner_;
};

}  // namespace

bool Run(const std::vector<std::string>& args) {
  // `args` must hold at least the program's full path, because execv does not search PATH.
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Quiet: openssl writes its progress to the error stream.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit keeps the child from running the parent's exit handlers
    // or flushing its copied buffers.
    _exit(127);
  }
  int status = 0;
  // The test for a positive `child` comes first: after a failed fork, waitpid(-1) would wait for
  // some other child.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool MakeAuthority(const std::string& folder) {
  return Run({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
              folder + "/ca.key", "-out", folder + "/ca.pem", "-days", "2", "-subj",
              "/CN=Vantir Test Authority", "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

bool MakeCertificate(const std::string& folder, const std::string& name,
                     const std::string& subject, bool by_authority) {
  const std::string base = folder + "/" + name;
  const std::string extensions = base + ".ext";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\n"
                               "extendedKeyUsage=serverAuth,clientAuth\n";
  bool made = false;
  // The authority signs in two steps, request then certificate, and takes the extensions from the
  // file at the signing step. The self-signed form needs one step and gets its address through
  // -addext.
  if (by_authority) {
    made = Run({kOpenssl, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out",
                base + ".csr", "-subj", subject}) &&
           Run({kOpenssl, "x509", "-req", "-in", base + ".csr", "-CA", folder + "/ca.pem",
                "-CAkey", folder + "/ca.key", "-CAcreateserial", "-out", base + ".pem", "-days",
                "2", "-extfile", extensions});
  } else {
    made = Run({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                base + ".key", "-out", base + ".pem", "-days", "2", "-subj", subject, "-addext",
                "subjectAltName=IP:127.0.0.1"});
  }
  if (!made) return false;
  std::ifstream certificate(base + ".pem");
  std::ifstream key(base + ".key");
  std::ofstream both(base + "-with-key.pem");
  // Inserting an empty or unopened file sets the fail bit, so a missing part makes the result
  // false.
  both << certificate.rdbuf() << key.rdbuf();
  return static_cast<bool>(both);
}

TlsTestServer::TlsTestServer(const std::string& certificate_file, const std::string& key_file,
                             const std::string& authority_file, bool ask_client_certificate,
                             const std::string& body)
    : body_(body) {
  Poco::Net::initializeSSL();
  Poco::Net::Context::Ptr context = new Poco::Net::Context(
      Poco::Net::Context::SERVER_USE, key_file, certificate_file, authority_file,
      ask_client_certificate ? Poco::Net::Context::VERIFY_RELAXED
                             : Poco::Net::Context::VERIFY_NONE);
  // Port 0 lets the system pick a free port, which is read back for Url before the server starts.
  Poco::Net::SecureServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), 64, context);
  port_ = socket.address().port();
  auto* params = new Poco::Net::HTTPServerParams;
  // Without keep-alive a further request needs a new connection, and so its own handshake.
  params->setKeepAlive(false);
  // The server takes ownership of the factory and the parameters.
  server_.reset(new Poco::Net::HTTPServer(new Factory(this), socket, params));
  server_->start();
}

// Passing true also aborts connections still being served, whose handlers point back to this
// object.
TlsTestServer::~TlsTestServer() { server_->stopAll(true); }

std::string TlsTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TlsTestServer::ClientNames() {
  std::lock_guard<std::mutex> guard(lock_);
  return names_;
}

void TlsTestServer::Record(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  names_.push_back(name);
}

}  // namespace tls_test
