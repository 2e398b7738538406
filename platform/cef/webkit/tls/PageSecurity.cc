/*
 * Handles a page's TLS events: a refused certificate, the state of a committed page, insecure
 * content and a server's request for a client certificate. OnTlsError and OnAuthenticate put the
 * decision to the client through callback objects that may be answered later and from any thread;
 * those bring the engine calls back to the UI thread. OnCommitted and OnInsecureContent record the
 * page's state under a lock, and Entry reads it under the same lock. A commit starts the state
 * afresh, and insecure content adds to it.
 */
#include "tls/PageSecurity.h"

#include <dirent.h>

#include <algorithm>

#include <cstdlib>
#include <vector>

#include "framework/FrameworkLog.h"
#include "framework/browser/FunctionTask.h"
#include "tls/CertificateStatus.h"
#include "tls/X509CertificateImpl.h"
#include "ui/EngineContext.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;
using cef_framework::OnThread;
using cef_framework::PostFunction;

namespace {

// The user's client certificates: PEM files, each with its private key.
constexpr char kClientCertificateFolder[] = "/Library/Certificates";

// Empty for an address that cannot be parsed or has no host. The host text belongs to the parsed
// address, so it is copied before that is released.
std::string HostOf(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return std::string();
  const char* host = g_uri_get_host(parsed);
  const std::string text = host ? host : "";
  g_uri_unref(parsed);
  return text;
}

// Going on after an error accepts the certificate for the host and loads
// the address again.
class RequestCallbackImpl : public CefRequestCallback {
 public:
  // Takes its own references, so the view and the certificate last until the client decides,
  // however late.
  RequestCallbackImpl(WebKitWebView* view, GTlsCertificate* certificate, std::string uri)
      : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
        certificate_(G_TLS_CERTIFICATE(g_object_ref(certificate))),
        uri_(std::move(uri)) {}
  // A refusal needs no work, as the load has already ended. `self` keeps the object alive until
  // the posted task has run.
  void Continue(bool allow) override {
    if (!allow) return;
    CefRefPtr<RequestCallbackImpl> self(this);
    PostFunction(TID_UI, [self] { self->LoadAgain(); });
  }
  void Cancel() override {}

 private:
  ~RequestCallbackImpl() override {
    // The engine's objects go on the UI thread.
    WebKitWebView* view = view_;
    // Copied to locals because the posted task may run after this object is gone.
    GTlsCertificate* certificate = certificate_;
    auto release = [view, certificate] {
      g_object_unref(view);
      g_object_unref(certificate);
    };
    // If the UI thread takes no more tasks, the references are dropped here rather than leaked.
    if (OnThread(TID_UI) || !PostFunction(TID_UI, release)) release();
  }
  void LoadAgain() {
    EngineContext* context = EngineContext::Get();
    if (context == nullptr) return;
    // The exception must be in place before the load below, which would otherwise fail on the same
    // certificate.
    webkit_web_context_allow_tls_certificate_for_host(context->web_context(), certificate_,
                                                      HostOf(uri_).c_str());
    webkit_web_view_load_uri(view_, uri_.c_str());
  }
  WebKitWebView* const view_;
  GTlsCertificate* const certificate_;
  const std::string uri_;
  IMPLEMENT_REFCOUNTING(RequestCallbackImpl);
};

// The client's choice goes back to the engine once; a callback let go
// without a choice presents no certificate, so the server is never left
// waiting.
class SelectCallbackImpl : public CefSelectClientCertificateCallback {
 public:
  SelectCallbackImpl(WebKitAuthenticationRequest* request,
                     std::vector<CefRefPtr<X509CertificateImpl>> candidates)
      : request_(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request))),
        candidates_(std::move(candidates)) {}

  void Select(CefRefPtr<CefX509Certificate> cert) override {
    GTlsCertificate* chosen = nullptr;
    for (const auto& candidate : candidates_) {
      // Compared by identity: the client must hand back one of the objects it was offered, and an
      // equal certificate from elsewhere does not count.
      if (cert && candidate.get() == cert.get()) chosen = candidate->engine_certificate();
    }
    if (cert && !chosen) {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          "client certificate refused: not one of the candidates");
    }
    // Runs after a refused choice as well, with null, so the server still gets its answer.
    Answer(chosen);
  }

 private:
  // Does nothing when Select has already answered, since the request is gone by then.
  ~SelectCallbackImpl() override { Answer(nullptr); }

  void Answer(GTlsCertificate* chosen) {
    WebKitAuthenticationRequest* request = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Takes the request out under the lock. When two threads answer at once, one gets the
      // request and the other finds null and returns.
      std::swap(request, request_);
    }
    if (request == nullptr) return;
    // The candidates may go with this object before the task runs, so the task holds its own
    // reference.
    if (chosen) g_object_ref(chosen);
    auto answer = [request, chosen] {
      WebKitCredential* credential =
          chosen ? webkit_credential_new_for_certificate(chosen,
                                                         WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION)
                 : nullptr;
      // A null credential lets the connection go on without a certificate.
      webkit_authentication_request_authenticate(request, credential);
      if (credential) webkit_credential_free(credential);
      if (chosen) g_object_unref(chosen);
      g_object_unref(request);
    };
    // When posting fails, the answer is given on this thread, so the request is neither leaked nor
    // left open.
    if (OnThread(TID_UI) || !PostFunction(TID_UI, answer)) answer();
  }

  std::mutex lock_;
  // An owned reference until Answer takes it; null means already answered.
  WebKitAuthenticationRequest* request_;
  const std::vector<CefRefPtr<X509CertificateImpl>> candidates_;
  IMPLEMENT_REFCOUNTING(SelectCallbackImpl);
};

bool HasPrivateKey(GTlsCertificate* certificate) {
  gchar* key = nullptr;
  // The property is null when the file held no key. The copy is freed by the caller, and g_free
  // accepts null.
  g_object_get(certificate, "private-key-pem", &key, nullptr);
  const bool has = key != nullptr;
  g_free(key);
  return has;
}

std::vector<CefRefPtr<X509CertificateImpl>> UserCertificates() {
  std::vector<CefRefPtr<X509CertificateImpl>> found;
  const char* home = std::getenv("HOME");
  // No home or no folder means no candidates, which is not an error.
  if (home == nullptr) return found;
  const std::string folder = std::string(home) + kClientCertificateFolder;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // "a.pem" is taken; "a.PEM" and a file named just ".pem" are not.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pem") == 0) names.push_back(name);
  }
  closedir(dir);
  // A stable order: the client's "first match" means the same file each time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    GError* error = nullptr;
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_file((folder + "/" + name).c_str(), &error);
    // A file that loads but has no key leaves `error` null, which is how the log tells the two
    // cases apart.
    if (certificate == nullptr || !HasPrivateKey(certificate)) {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          "client certificate file skipped: " + name +
                              (error ? std::string(": ") + error->message : " (no private key)"));
    } else if (CefRefPtr<X509CertificateImpl> cert = X509CertificateImpl::FromEngine(certificate)) {
      found.push_back(cert);
    }
    if (error) g_error_free(error);
    if (certificate) g_object_unref(certificate);
  }
  return found;
}

}  // namespace

PageSecurity::TlsOutcome PageSecurity::OnTlsError(CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefClient> client, WebKitWebView* view,
                                                  const std::string& uri,
                                                  GTlsCertificate* certificate,
                                                  GTlsCertificateFlags errors) {
  const std::string host = HostOf(uri);
  // For the test authority the host is allowed first and then loaded again, without asking the
  // client. If there is no engine context, the error goes the ordinary way.
  if (TestAuthorityTrusts(certificate, host)) {
    if (EngineContext* context = EngineContext::Get()) {
      webkit_web_context_allow_tls_certificate_for_host(context->web_context(), certificate,
                                                        host.c_str());
      return TlsOutcome::kLoadAgain;
    }
  }
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      "certificate of " + host + " refused (flags " +
                          std::to_string(static_cast<int>(errors)) + ")");
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  if (!handler) return TlsOutcome::kEnded;
  CefRefPtr<CefSSLInfo> info = new SSLInfoImpl(CertStatusFromFlags(errors),
                                               X509CertificateImpl::FromEngine(certificate).get());
  // The outcome is the same whatever the client answers. Going on later starts a new load through
  // the callback.
  handler->OnCertificateError(browser, CertErrorFromFlags(errors), uri, info,
                              new RequestCallbackImpl(view, certificate, uri));
  return TlsOutcome::kEnded;
}

void PageSecurity::OnCommitted(WebKitWebView* view, const std::string& uri) {
  SSLStatusImpl::Fields fields;
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors = static_cast<GTlsCertificateFlags>(0);
  // False for a page without TLS, whose fields then keep their defaults. The certificate is
  // borrowed from the view and not released here.
  if (webkit_web_view_get_tls_info(view, &certificate, &errors) && certificate) {
    // Accepted through the test authority: as if the system trusted it.
    if (errors != 0 && TestAuthorityTrusts(certificate, HostOf(uri)))
      errors = static_cast<GTlsCertificateFlags>(0);
    fields.secure = errors == 0;
    fields.cert_status = CertStatusFromFlags(errors);
    // The engine does not tell the protocol version.
    fields.version = SSL_CONNECTION_VERSION_UNKNOWN;
    fields.cert = X509CertificateImpl::FromEngine(certificate).get();
  }
  // The fields are built before the lock is taken, so it covers only the exchange.
  std::lock_guard<std::mutex> guard(lock_);
  committed_ = true;
  // Replaces the content bits as well, so marks left by the previous page do not carry over.
  fields_ = fields;
}

void PageSecurity::OnInsecureContent(WebKitInsecureContentEvent event) {
  const int bit = event == WEBKIT_INSECURE_CONTENT_RUN ? SSL_CONTENT_RAN_INSECURE_CONTENT
                                                       : SSL_CONTENT_DISPLAYED_INSECURE_CONTENT;
  std::lock_guard<std::mutex> guard(lock_);
  // Bits are only added: a page that first displayed and then ran insecure content has both.
  fields_.content = static_cast<cef_ssl_content_status_t>(fields_.content | bit);
}

CefRefPtr<CefNavigationEntry> PageSecurity::Entry(const std::string& url,
                                                  const std::string& title) {
  std::lock_guard<std::mutex> guard(lock_);
  // Before the first commit there is no page to describe.
  if (!committed_) return nullptr;
  return new NavigationEntryImpl(url, title, new SSLStatusImpl(fields_));
}

bool PageSecurity::OnAuthenticate(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                                  WebKitAuthenticationRequest* request) {
  // Other schemes, such as a password prompt, are left to the caller.
  if (webkit_authentication_request_get_scheme(request) !=
      WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED)
    return false;
  std::vector<CefRefPtr<X509CertificateImpl>> candidates = UserCertificates();
  // Made before the client is asked and holding the request, so each way out of this method leads
  // to an answer.
  CefRefPtr<SelectCallbackImpl> callback = new SelectCallbackImpl(request, candidates);
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  // The same objects as the candidates, in the same order, which Select needs to recognise the
  // choice.
  CefRequestHandler::X509CertificateList list(candidates.begin(), candidates.end());
  const char* host = webkit_authentication_request_get_host(request);
  const bool taken =
      handler && handler->OnSelectClientCertificate(
                     browser, webkit_authentication_request_is_for_proxy(request), host ? host : "",
                     static_cast<int>(webkit_authentication_request_get_port(request)), list,
                     callback.get());
  // Not taken: the framework presents none.
  if (!taken) callback->Select(nullptr);
  // True even without a handler, since the request is then answered by the callback.
  return true;
}

}  // namespace cef_webkit
