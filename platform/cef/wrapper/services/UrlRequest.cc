// The browser process's own requests, over Poco's HTTP client on a worker
// thread; every client call is posted back to the UI thread.
#include <atomic>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/socket.h>

#include "Poco/Net/HTTPClientSession.h"
#include "Poco/Net/HTTPSClientSession.h"
#include "Poco/Net/HTTPRequest.h"
#include "Poco/Net/HTTPResponse.h"
#include "Poco/Net/NetException.h"
#include "Poco/URI.h"
#include "include/cef_urlrequest.h"
#include "include/wrapper/cef_closure_task.h"
#include "wrapper/services/UrlRequestTls.h"

namespace {

// Counts redirects, not requests: the first request is hop 0, so at most 21 requests go out.
const int kMaxRedirects = 20;
// Bounds each connect, send or receive on the socket, not the whole transfer, so a slow but steady
// download may run longer.
const int kTimeoutSeconds = 30;
const size_t kChunkSize = 64 * 1024;

// What the worker found, handed to the UI thread in one piece per event.
struct Outcome {
  // Stays ERR_NONE unless something fails, so a Fetch that simply runs to the end reports success.
  cef_errorcode_t error = ERR_NONE;
  bool auth_asked = false;
  std::string auth_host;
  int auth_port = 0;
  std::string auth_realm;
};

// Start launches a worker that runs Fetch. Body chunks go to the UI thread as Data tasks and the
// end as one Done task. The thread and each task hold a reference, so the object outlives a caller
// that drops its own.
class UrlRequest : public CefURLRequest {
 public:
  UrlRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefURLRequestClient> client)
      : request_(request), client_(client) {}

  CefRefPtr<CefRequest> GetRequest() override { return request_; }
  CefRefPtr<CefURLRequestClient> GetClient() override { return client_; }
  Status GetRequestStatus() override { return status_; }
  ErrorCode GetRequestError() override { return error_; }

  void Cancel() override {
    if (status_ != UR_IO_PENDING) return;
    // The status must change before the lock is taken. A worker that registers its session later
    // then sees the cancel, and one that registered earlier has left session_ for the block below.
    Finish(UR_CANCELED, ERR_ABORTED);
    {
      std::lock_guard<std::mutex> hold(session_lock_);
      // Shutting the descriptor down wakes the worker's read; the worker
      // closes it. A TLS session is not touched from this thread.
      if (session_ && session_->socket().impl()->initialized()) {
        ::shutdown(session_->socket().impl()->sockfd(), SHUT_RDWR);
      }
    }
    // Posted rather than called, so the client is not entered from inside Cancel. The worker's
    // later Done finds the status no longer pending and returns, which keeps completion from being
    // reported twice.
    CefPostTask(TID_UI, base::Bind(&UrlRequest::Complete, CefRefPtr<UrlRequest>(this)));
  }

  static void Start(CefRefPtr<UrlRequest> self) {
    // Set before the thread exists, because SessionScope treats any status but pending as a cancel
    // and the fetch would end at once.
    self->status_ = UR_IO_PENDING;
    std::thread([self] { self->Run(); }).detach();
  }

  // UI thread: one event each, dropped once the request ended.
  static void Data(CefRefPtr<UrlRequest> self, std::string chunk, int64 total) {
    if (self->status_ != UR_IO_PENDING || !self->client_) return;
    // A running sum over the chunks, touched only in this task, so it needs no lock. The total
    // beside it is -1 when the length is unknown.
    self->received_ += static_cast<int64>(chunk.size());
    self->client_->OnDownloadData(self.get(), chunk.data(), chunk.size());
    self->client_->OnDownloadProgress(self.get(), self->received_, total);
  }
  static void Done(CefRefPtr<UrlRequest> self, Outcome outcome) {
    if (self->status_ != UR_IO_PENDING) return;
    cef_errorcode_t error = outcome.error;
    if (outcome.auth_asked) {
      // No credentials exist to offer, whatever the client says.
      if (self->client_)
        self->client_->GetAuthCredentials(false, outcome.auth_host, outcome.auth_port,
                                          outcome.auth_realm, "basic");
      error = ERR_ACCESS_DENIED;
    }
    // The final status and error are stored before the client is told, so that it can read them
    // inside OnRequestComplete.
    self->Finish(error == ERR_NONE ? UR_SUCCESS : UR_FAILED, error);
    Complete(self);
  }
  static void Complete(CefRefPtr<UrlRequest> self) {
    if (self->client_) self->client_->OnRequestComplete(self.get());
  }

 private:
  void Finish(Status status, ErrorCode error) {
    status_ = status;
    error_ = error;
  }

  void Post(const std::string& chunk, int64 total) {
    // Bind stores its own copy of the chunk and a reference to this object, so the worker can go
    // on while the task waits.
    CefPostTask(TID_UI, base::Bind(&UrlRequest::Data, CefRefPtr<UrlRequest>(this), chunk, total));
  }

  // The worker's whole life. Exceptions are turned into error codes here because one that escaped
  // the thread function would end the process. When Fetch throws, its outcome is never assigned,
  // so only the error set in the handler is reported.
  void Run() {
    Outcome outcome;
    try {
      // The handlers below run from specific to general: the first match wins, so a
      // Poco::Exception handler placed higher would swallow the DNS, timeout and syntax cases.
      outcome = Fetch();
    } catch (const Poco::Net::SSLException& error) {
      outcome.error = url_request_tls::ErrorOf(error);
    } catch (const Poco::Net::HostNotFoundException&) {
      outcome.error = ERR_NAME_NOT_RESOLVED;
    } catch (const Poco::Net::NoAddressFoundException&) {
      outcome.error = ERR_NAME_NOT_RESOLVED;
    } catch (const Poco::Net::DNSException&) {
      outcome.error = ERR_NAME_NOT_RESOLVED;
    } catch (const Poco::Net::ConnectionRefusedException&) {
      outcome.error = ERR_CONNECTION_REFUSED;
    } catch (const Poco::Net::ConnectionResetException&) {
      outcome.error = ERR_CONNECTION_RESET;
    } catch (const Poco::TimeoutException&) {
      outcome.error = ERR_TIMED_OUT;
    } catch (const Poco::Net::NoMessageException&) {
      outcome.error = ERR_EMPTY_RESPONSE;
    } catch (const Poco::Net::MessageException&) {
      outcome.error = ERR_INVALID_RESPONSE;
    } catch (const Poco::SyntaxException&) {
      outcome.error = ERR_INVALID_URL;
    } catch (const Poco::Exception&) {
      outcome.error = ERR_FAILED;
    } catch (const std::exception&) {
      outcome.error = ERR_FAILED;
    }
    // Posted after Fetch has queued its last chunk, so the UI thread handles the data first and
    // Done does not cut it off.
    CefPostTask(TID_UI, base::Bind(&UrlRequest::Done, CefRefPtr<UrlRequest>(this), outcome));
  }

  // Lets a cancel abort the session in use, and only while it exists.
  class SessionScope {
   public:
    SessionScope(UrlRequest* owner, Poco::Net::HTTPClientSession* session) : owner_(owner) {
      std::lock_guard<std::mutex> hold(owner_->session_lock_);
      // Checked under the same lock that Cancel takes after changing the status, so a cancel made
      // before this point is noticed before anything is sent.
      live_ = owner_->status_ == UR_IO_PENDING;
      if (live_) owner_->session_ = session;
    }
    ~SessionScope() {
      // Once this lock is released, Cancel can no longer reach the session, which may then be
      // destroyed.
      std::lock_guard<std::mutex> hold(owner_->session_lock_);
      owner_->session_ = nullptr;
    }
    bool live() const { return live_; }

   private:
    UrlRequest* const owner_;
    bool live_ = false;
  };

  // Follows redirects until a final response, then streams its body. URL, method and headers are
  // read once before the loop, so later changes to the request object do not affect a fetch under
  // way.
  Outcome Fetch() {
    Outcome outcome;
    Poco::URI uri(request_->GetURL().ToString());
    std::string method = request_->GetMethod().ToString();
    if (method.empty()) method = "GET";
    CefRequest::HeaderMap headers;
    request_->GetHeaderMap(headers);
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
      const bool secure = uri.getScheme() == "https";
      // Checked on each hop, so a redirect to another scheme, such as ftp, ends with
      // ERR_UNKNOWN_URL_SCHEME.
      if (uri.getScheme() != "http" && !secure) {
        outcome.error = uri.getHost().empty() && uri.getScheme().empty() ? ERR_INVALID_URL
                                                                         : ERR_UNKNOWN_URL_SCHEME;
        return outcome;
      }
      if (uri.getHost().empty()) {
        outcome.error = ERR_INVALID_URL;
        return outcome;
      }
      // Each hop gets a new session, since a redirect can change host, port or scheme. It must be
      // declared before the SessionScope: locals are destroyed in reverse order, so the pointer is
      // cleared before the session is freed.
      std::unique_ptr<Poco::Net::HTTPClientSession> session_owner(
          secure ? new Poco::Net::HTTPSClientSession(uri.getHost(), uri.getPort(),
                                                     url_request_tls::ClientContext())
                 : new Poco::Net::HTTPClientSession(uri.getHost(), uri.getPort()));
      Poco::Net::HTTPClientSession& session = *session_owner;
      session.setTimeout(Poco::Timespan(kTimeoutSeconds, 0));
      url_request_tls::BeginHandshake();
      SessionScope scope(this, &session);
      if (!scope.live()) {
        outcome.error = ERR_ABORTED;
        return outcome;
      }
      Poco::Net::HTTPRequest message(method, uri.getPathAndQuery().empty() ? "/"
                                                                           : uri.getPathAndQuery(),
                                     Poco::Net::HTTPMessage::HTTP_1_1);
      // Uses add rather than set, so a header name that occurs twice in the map is sent twice.
      for (const auto& header : headers) message.add(header.first, header.second);
      session.sendRequest(message);
      Poco::Net::HTTPResponse response;
      std::istream& body = session.receiveResponse(response);
      const int status = response.getStatus();
      // 304 is not a redirect, and a 3xx without Location has nowhere to go; both fall through and
      // are delivered as ordinary responses.
      if (status >= 300 && status < 400 && status != 304 && response.has("Location")) {
        uri.resolve(response.get("Location"));
        if (status == 303) method = "GET";
        continue;
      }
      // A 401 with a challenge ends here without its body, and Done turns it into
      // ERR_ACCESS_DENIED. Other error statuses, such as 404, deliver their body and count as
      // success.
      if (status == Poco::Net::HTTPResponse::HTTP_UNAUTHORIZED &&
          response.has("WWW-Authenticate")) {
        outcome.auth_asked = true;
        outcome.auth_host = uri.getHost();
        outcome.auth_port = uri.getPort();
        return outcome;
      }
      const int64 total = response.hasContentLength() ? response.getContentLength64() : -1;
      std::string chunk(kChunkSize, '\0');
      // The last read usually comes up short and fails the stream, so gcount decides whether bytes
      // remain. A body of 150000 bytes gives chunks of 65536, 65536 and 18928, and the next read
      // yields 0 and ends the loop.
      while (body.read(&chunk[0], kChunkSize) || body.gcount() > 0) {
        Post(chunk.substr(0, static_cast<size_t>(body.gcount())), total);
      }
      // The stream catches exceptions thrown while reading and sets its bad flag instead, so a
      // failure in mid-body shows up here and not in Run's handlers.
      if (body.bad()) outcome.error = ERR_CONNECTION_RESET;
      return outcome;
    }
    // Reached when the request at hop 20 is answered with yet another redirect.
    outcome.error = ERR_TOO_MANY_REDIRECTS;
    return outcome;
  }

  const CefRefPtr<CefRequest> request_;
  const CefRefPtr<CefURLRequestClient> client_;
  // Read by the worker only to learn of a cancel; written on the UI thread.
  std::atomic<Status> status_{UR_UNKNOWN};
  std::atomic<ErrorCode> error_{ERR_NONE};
  int64 received_ = 0;
  std::mutex session_lock_;
  // Not owned: it points at the session local to Fetch, is null between hops, and is used only
  // under session_lock_.
  Poco::Net::HTTPClientSession* session_ = nullptr;
  IMPLEMENT_REFCOUNTING(UrlRequest);
};

}  // namespace

CefRefPtr<CefURLRequest> CefURLRequest::Create(CefRefPtr<CefRequest> request,
                                               CefRefPtr<CefURLRequestClient> client,
                                               CefRefPtr<CefRequestContext>) {
  // Only the request is required. A null client is allowed, as each client call is guarded, and
  // the fetch then runs without reporting.
  if (!request) return nullptr;
  CefRefPtr<UrlRequest> url_request = new UrlRequest(request, client);
  // Taken before the move below, which leaves url_request empty.
  CefRefPtr<CefURLRequest> result(url_request.get());
  UrlRequest::Start(std::move(url_request));
  return result;
}
