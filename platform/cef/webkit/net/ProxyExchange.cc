/*
 * Answers one request that reached the loopback proxy, on that connection's thread. handleRequest
 * sorts it: CONNECT and upgrades become raw socket pipes, a plain http request becomes an
 * Exchange. Exchange::Run asks the client's hooks through RunOnIo, picks a BodySource (a client's
 * resource handler or the upstream server) and gives it to Deliver, which writes status, headers
 * and body to the page. The steps share one request and one response object, whose read-only flags
 * bound the time in which hooks may edit them. Run sends a single answer, so a step that has
 * already answered returns null or true to stop the rest.
 */
#include "net/ProxyExchange.h"

#include <strings.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Poco/InflatingStream.h"
#include "Poco/Net/HTTPClientSession.h"
#include "Poco/Net/HTTPRequest.h"
#include "Poco/Net/HTTPResponse.h"
#include "Poco/Net/HTTPServerRequest.h"
#include "Poco/Net/HTTPServerRequestImpl.h"
#include "Poco/Net/HTTPServerResponse.h"
#include "Poco/Net/NetException.h"
#include "Poco/StreamCopier.h"
#include "Poco/URI.h"
#include "framework/FrameworkLog.h"
#include "include/cef_client.h"
#include "net/IoCall.h"
#include "net/LoadRequests.h"
#include "net/LoopbackProxy.h"
#include "net/PostData.h"
#include "net/RequestTag.h"
#include "net/ResourceRequest.h"
#include "net/ResourceResponse.h"
#include "net/ResponseFilterDriver.h"
#include "net/SchemeFactories.h"
#include "net/SocketPipe.h"
#include "ui/BrowserList.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;
using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;

namespace {

// Upper bound of one piece from either BodySource, so memory stays level however long the body is.
constexpr size_t kChunkSize = 64 * 1024;
// Limits the connect in PipeThrough and the session's socket operations in OpenNetwork.
constexpr int kUpstreamTimeoutSeconds = 60;
// Bodies up to this size are kept for the client's hooks (form posts);
// larger ones stream past them.
constexpr Poco::Int64 kKeptBodyLimit = 4 * 1024 * 1024;

// Headers of one hop, never passed on (RFC 9110, 7.6.1), and the proxy's own.
bool IsHopHeader(const std::string& name) {
  // The list serves both directions. Dropping kNetworkErrorHeader from a server's answer matters
  // as much as dropping the tag from a request: a site could otherwise make its own page look like
  // a failure reported by the proxy.
  static const char* const kNames[] = {"Connection", "Proxy-Connection", "Keep-Alive",
                                       "Proxy-Authenticate", "Proxy-Authorization", "TE",
                                       "Trailer", "Transfer-Encoding", "Upgrade",
                                       kRequestTagHeader, kNetworkErrorHeader,
                                       kLoadRequestHeader};
  for (const char* known : kNames) {
    if (strcasecmp(name.c_str(), known) == 0) return true;
  }
  return false;
}

// Header names compare without regard to case, so "content-length" and "Content-Length" are one
// name.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Each dynamic_cast also matches derived classes, so Poco's HostNotFoundException counts as a DNS
// failure. What matches no case becomes the general ERR_CONNECTION_FAILED.
cef_errorcode_t ErrorOf(const Poco::Exception& error) {
  if (dynamic_cast<const Poco::Net::DNSException*>(&error)) return ERR_NAME_NOT_RESOLVED;
  if (dynamic_cast<const Poco::Net::ConnectionRefusedException*>(&error)) {
    return ERR_CONNECTION_REFUSED;
  }
  if (dynamic_cast<const Poco::TimeoutException*>(&error)) return ERR_TIMED_OUT;
  if (dynamic_cast<const Poco::Net::ConnectionResetException*>(&error)) {
    return ERR_CONNECTION_RESET;
  }
  // Poco throws this when the server closes the connection without sending a response head.
  if (dynamic_cast<const Poco::Net::NoMessageException*>(&error)) return ERR_EMPTY_RESPONSE;
  if (dynamic_cast<const Poco::Net::MessageException*>(&error)) return ERR_EMPTY_RESPONSE;
  return ERR_CONNECTION_FAILED;
}

// The body of an answer, piece by piece. Connection thread.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // False at the end or on a failure (`failed` tells).
  virtual bool Read(std::string* chunk) = 0;
  // The engine went away before the end.
  virtual void Cancel() {}
  bool failed() const { return failed_; }

 protected:
  // Read returns false both at the end and on a failure. Deliver looks here to tell a whole body
  // from a broken one, so Read must set it before such a return.
  bool failed_ = false;
};

// An upstream session the proxy can break off when it stops, so that no
// connection thread waits out the upstream time-out at exit.
using UpstreamSession =
    std::unique_ptr<Poco::Net::HTTPClientSession, std::function<void(Poco::Net::HTTPClientSession*)>>;

// The proxy is given the address of the socket inside the session. The deleter therefore
// unregisters it before deleting the session; in the other order the proxy could break off a
// socket that no longer exists.
UpstreamSession OpenUpstream(LoopbackProxy* proxy, const std::string& host, Poco::UInt16 port) {
  auto* session = new Poco::Net::HTTPClientSession(host, port);
  proxy->AddTunnel(&session->socket());
  return UpstreamSession(session, [proxy](Poco::Net::HTTPClientSession* gone) {
    proxy->RemoveTunnel(&gone->socket());
    delete gone;
  });
}

// Reads the upstream answer, inflated when the client may filter it. The session owns the stream
// that body_ or inflated_ reads from, so it lives here too. session_ is declared first and thus
// destroyed last, after the inflater on top of it.
class StreamBody : public BodySource {
 public:
  StreamBody(UpstreamSession session, std::istream& body,
             const std::string& encoding, bool decode)
      : session_(std::move(session)), body_(&body) {
    // Without a client handler the coded bytes pass as they came, and Deliver leaves
    // Content-Encoding in place for the engine.
    if (!decode) return;
    if (SameName(encoding, "gzip") || SameName(encoding, "x-gzip")) {
      inflated_.reset(new Poco::InflatingInputStream(body, Poco::InflatingStreamBuf::STREAM_GZIP));
    } else if (SameName(encoding, "deflate")) {
      // HTTP's "deflate" means a zlib stream, header and checksum included, hence STREAM_ZLIB.
      inflated_.reset(new Poco::InflatingInputStream(body, Poco::InflatingStreamBuf::STREAM_ZLIB));
    }
    if (inflated_) body_ = inflated_.get();
  }

  bool Read(std::string* chunk) override {
    // Room for the largest piece; cut to what arrived below. If 1 byte is read and readsome finds
    // 1459 more, the chunk ends up 1460 bytes long.
    chunk->resize(kChunkSize);
    try {
      // What has arrived goes on at once: a page that streams its document
      // slowly is shown as it comes. One byte waits for more; the rest is
      // what the stream already holds.
      body_->read(&(*chunk)[0], 1);
      size_t got = static_cast<size_t>(body_->gcount());
      if (got == 1) {
        got += static_cast<size_t>(
            body_->readsome(&(*chunk)[1], static_cast<std::streamsize>(kChunkSize - 1)));
      }
      chunk->resize(got);
    } catch (const Poco::Exception&) {
      failed_ = true;
      return false;
    }
    if (chunk->empty()) {
      // istream::read swallows an exception thrown by its buffer and sets badbit instead, so a
      // broken connection or corrupt gzip data shows up here and not in the catch. Plain end of
      // stream leaves bad() false.
      failed_ = body_->bad();
      return false;
    }
    return true;
  }

 private:
  UpstreamSession session_;
  std::unique_ptr<Poco::InflatingInputStream> inflated_;
  std::istream* body_;
};

// Pulls the body out of a client's resource handler. ReadResponse runs on the IO thread while this
// connection thread waits for its result, and a handler with nothing ready yet is asked again
// after its callback fires.
class HandlerBody : public BodySource {
 public:
  // Keeps only a reference to the proxy's stop flag, so the proxy must outlive this body.
  HandlerBody(CefRefPtr<CefResourceHandler> handler, const std::atomic<bool>& stopping)
      : handler_(handler), stopping_(stopping), buffer_(kChunkSize) {}

  bool Read(std::string* chunk) override {
    for (;;) {
      // Each round has its own signal on the stack. The client may hold the callback longer than
      // that, so every way out of the round calls Detach before the signal is destroyed.
      ResumeSignal signal;
      CefRefPtr<ResumeCallback> callback = new ResumeCallback(&signal);
      bool more = false;
      int bytes = 0;
      const bool ran = RunOnIo([&] {
        more = handler_->ReadResponse(buffer_.data(), static_cast<int>(buffer_.size()), bytes,
                                      callback.get());
      });
      // Without this check a call that did not run would leave `more` false and pass for the
      // normal end of the body.
      if (!ran) {
        callback->Detach();
        failed_ = true;
        return false;
      }
      if (more && bytes > 0) {
        callback->Detach();
        // The count comes from the client, so it is capped at the buffer: a reported 70000 yields
        // 65536 bytes, not a read past the end.
        chunk->assign(buffer_.data(), std::min(static_cast<size_t>(bytes), buffer_.size()));
        return true;
      }
      if (!more) {
        callback->Detach();
        return false;
      }
      // `more` with no bytes means the handler will call back once it has data. The wait also ends
      // when the proxy stops, which then counts as a failure.
      const ResumeSignal::Outcome outcome = signal.Wait(stopping_);
      callback->Detach();
      if (outcome != ResumeSignal::Outcome::kContinue) {
        Cancel();
        failed_ = true;
        return false;
      }
    }
  }

  void Cancel() override {
    // The lambda holds its own reference, so the handler stays alive for the call independently of
    // this object.
    CefRefPtr<CefResourceHandler> handler = handler_;
    RunOnIo([handler] { handler->Cancel(); });
  }

 private:
  CefRefPtr<CefResourceHandler> handler_;
  const std::atomic<bool>& stopping_;
  std::vector<char> buffer_;
};

// One proxied http request with its hooks.
class Exchange {
 public:
  Exchange(LoopbackProxy* proxy, HTTPServerRequest& in, HTTPServerResponse& out,
           const Poco::URI& uri, const RequestTag* tag, const LoadOverride* load)
      : proxy_(proxy), in_(in), out_(out), uri_(uri), url_(uri.toString()) {
    // A multimap, so repeated headers keep all their values.
    CefRequest::HeaderMap headers;
    for (const auto& header : in) headers.emplace(header.first, header.second);
    // Merged before the loop below, so that hop headers set by the program's own load are dropped
    // as well.
    if (load) headers = LoadRequests::Merge(headers, *load);
    for (auto it = headers.begin(); it != headers.end();) {
      it = IsHopHeader(it->first.ToString()) ? headers.erase(it) : std::next(it);
    }
    request_ = new ResourceRequest(url_, load ? load->method : in.getMethod(), headers, TT_LINK);
    response_ = new ResourceResponse();
    // Has to come before the body is dealt with: it sets handler_, which decides whether the body
    // is worth keeping. A request without a tag gets no browser and so no hooks.
    if (tag) FindBrowser(*tag);
    if (load) {
      UseLoadedBody(*load);
    } else if (handler_) {
      KeepBody();
    }
  }

  // Follows the order in which the client expects its hooks: before the load, the choice of a
  // resource, the response, then filter and completion inside Deliver.
  void Run() {
    if (handler_ && !BeforeLoad()) return Fail(ERR_ABORTED);
    // The client changed the address in its hook. The engine is told to ask again, so that it
    // knows the page's real address; 307 makes it repeat the same method and body.
    if (request_->url() != url_) return Redirect(307, request_->url());
    std::unique_ptr<BodySource> body;
    if (CefRefPtr<CefResourceHandler> resource = FindResourceHandler()) {
      body = OpenHandler(resource);
    } else {
      body = OpenNetwork();
    }
    // Null means the open step has already sent a redirect or an error; a second answer must not
    // follow.
    if (!body) return;
    if (handler_ && AfterResponse()) return;
    Deliver(*body);
  }

 private:
  void FindBrowser(const RequestTag& tag) {
    CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(tag.browser_id);
    // A browser that has closed meanwhile leaves handler_ null, and the request goes on without
    // hooks.
    if (!browser) return;
    browser_ = browser.get();
    frame_ = browser->GetFrame(tag.frame_id);
    // A frame id the browser does not know falls back to the main frame.
    if (!frame_) frame_ = browser->GetMainFrame();
    CefRefPtr<CefClient> client = browser->GetClient();
    handler_ = client ? client->GetRequestHandler() : nullptr;
  }

  // Drains the request's stream into memory, so that both the client and the server can have the
  // body. Chunked, empty and oversized bodies stay in the stream for OpenNetwork: 4194304 bytes
  // are still kept, 4194305 are not.
  void KeepBody() {
    if (!in_.hasContentLength() || in_.getContentLength64() <= 0 ||
        in_.getContentLength64() > kKeptBodyLimit) {
      return;
    }
    std::string bytes;
    Poco::StreamCopier::copyToString(in_.stream(), bytes);
    // From here on in_.stream() is used up, and OpenNetwork has to send kept_body_ instead.
    body_kept_ = true;
    // Takes a copy, which is why it comes before the move on the next line.
    request_->KeepPostData(new PostData(bytes));
    kept_body_ = std::move(bytes);
  }

  // The program's own request stands in for the engine's bodiless GET.
  void UseLoadedBody(const LoadOverride& load) {
    if (!load.has_body) return;
    body_kept_ = true;
    // Tells OpenNetwork to take the length from kept_body_, since the engine's request states none
    // for this body.
    body_loaded_ = true;
    request_->KeepPostData(new PostData(load.body));
    kept_body_ = load.body;
  }

  // Returns true when the load may go on. The request stays writable until an asynchronous
  // decision is in, because the client may edit it right up to calling back.
  bool BeforeLoad() {
    ResumeSignal signal;
    CefRefPtr<ResumeRequestCallback> callback = new ResumeRequestCallback(&signal);
    // Starts as a refusal, so only an explicit verdict lets the request through.
    cef_return_value_t verdict = RV_CANCEL;
    request_->SetReadOnly(false);
    const bool ran = RunOnIo(
        [&] { verdict = handler_->OnBeforeResourceLoad(browser_, frame_, request_.get(), callback.get()); });
    bool go_on = ran && verdict == RV_CONTINUE;
    if (ran && verdict == RV_CONTINUE_ASYNC) {
      // Stopping the proxy ends this wait as well, and the request then counts as cancelled.
      go_on = signal.Wait(proxy_->stopping()) == ResumeSignal::Outcome::kContinue;
    }
    // The client may still hold the callback, while the signal it points to dies with this method.
    callback->Detach();
    request_->SetReadOnly(true);
    return go_on;
  }

  // Asks the client's request handler first, then the factory registered for the scheme and host.
  // Null sends the request to the network. An untagged request can still reach a factory, with a
  // null browser and frame.
  CefRefPtr<CefResourceHandler> FindResourceHandler() {
    CefRefPtr<CefResourceHandler> found;
    if (handler_) {
      RunOnIo([&] { found = handler_->GetResourceHandler(browser_, frame_, request_.get()); });
      if (found) return found;
    }
    CefRefPtr<CefSchemeHandlerFactory> factory =
        SchemeFactories::Get().Find(uri_.getScheme(), uri_.getHost());
    if (!factory) return nullptr;
    const std::string scheme = uri_.getScheme();
    RunOnIo([&] { found = factory->Create(browser_, frame_, scheme, request_.get()); });
    return found;
  }

  // Takes the handler up to its headers: ProcessRequest, the wait for its callback, then
  // GetResponseHeaders. On success the returned HandlerBody reads the rest; on null the page has
  // been answered.
  std::unique_ptr<BodySource> OpenHandler(CefRefPtr<CefResourceHandler> resource) {
    ResumeSignal signal;
    CefRefPtr<ResumeCallback> callback = new ResumeCallback(&signal);
    bool accepted = false;
    if (!RunOnIo([&] { accepted = resource->ProcessRequest(request_.get(), callback.get()); }) ||
        !accepted) {
      // A handler that declined the request is not cancelled; the one below had accepted it and
      // has to be told.
      callback->Detach();
      Fail(ERR_ABORTED);
      return nullptr;
    }
    const ResumeSignal::Outcome outcome = signal.Wait(proxy_->stopping());
    callback->Detach();
    if (outcome != ResumeSignal::Outcome::kContinue) {
      RunOnIo([resource] { resource->Cancel(); });
      Fail(ERR_ABORTED);
      return nullptr;
    }
    // Stays -1 if the handler gives no length, which makes Deliver send the body in chunks.
    int64 length = -1;
    CefString redirect;
    RunOnIo([&] { resource->GetResponseHeaders(response_.get(), length, redirect); });
    // A handler may leave the status unset, and 0 is no valid HTTP status to send.
    if (response_->GetStatus() == 0) response_->SetStatus(200);
    if (response_->GetStatusText().empty()) response_->SetStatusText("OK");
    response_->SetURL(url_);
    content_length_ = length;
    if (!redirect.empty()) {
      std::string target = redirect.ToString();
      // The client may replace the target before it goes to the page.
      NotifyRedirect(&target);
      RunOnIo([resource] { resource->Cancel(); });
      // A 302 from the handler is kept; a redirect given with status 200 goes out as 307, since
      // the engine follows Location only with a redirect status.
      Redirect(response_->GetStatus() / 100 == 3 ? response_->GetStatus() : 307, target);
      return nullptr;
    }
    return std::unique_ptr<BodySource>(new HandlerBody(resource, proxy_->stopping()));
  }

  // Sends the request to the server, or to the next proxy if one is set, and returns once the
  // response head is in. The body is still unread then and flows through the returned StreamBody.
  std::unique_ptr<BodySource> OpenNetwork() {
    const CefRequest::HeaderMap headers = request_->headers();
    UpstreamSession session = OpenUpstream(proxy_, uri_.getHost(), uri_.getPort());
    // With a proxy set, Poco connects there and sends the absolute address instead of the path.
    const LoopbackProxy::Upstream& upstream = proxy_->upstream();
    if (!upstream.host.empty()) {
      session->setProxy(upstream.host, static_cast<Poco::UInt16>(upstream.port));
    }
    session->setTimeout(Poco::Timespan(kUpstreamTimeoutSeconds, 0));
    const std::string method = request_->method();
    Poco::Net::HTTPRequest request(method, uri_.getPathEtc(), Poco::Net::HTTPMessage::HTTP_1_1);
    for (const auto& header : headers) {
      const std::string name = header.first.ToString();
      // Written by setHost below from the address itself.
      if (SameName(name, "Host")) continue;
      // Bodies the client may filter come in a coding the proxy can undo.
      if (handler_ && SameName(name, "Accept-Encoding")) {
        // Replaces the engine's own offer, which may name codings such as br; these two are the
        // ones StreamBody inflates.
        request.add(name, "gzip, deflate");
        continue;
      }
      request.add(name, header.second.ToString());
    }
    request.setHost(uri_.getHost(), uri_.getPort());
    const bool has_body = in_.hasContentLength() || in_.getChunkedTransferEncoding();
    if (body_loaded_) {
      request.setContentLength64(static_cast<Poco::Int64>(kept_body_.size()));
    } else {
      if (in_.hasContentLength()) request.setContentLength64(in_.getContentLength64());
      // IsHopHeader removed Transfer-Encoding from the copied headers, so chunking on this hop is
      // switched on anew.
      if (in_.getChunkedTransferEncoding()) request.setChunkedTransferEncoding(true);
    }
    Poco::Net::HTTPResponse answer;
    try {
      std::ostream& sent = session->sendRequest(request);
      // A kept body has already been read out of in_, so it comes from the copy; any other is
      // streamed without being held in memory.
      if (body_kept_) {
        sent << kept_body_;
      } else if (has_body) {
        Poco::StreamCopier::copyStream(in_.stream(), sent);
      }
      std::istream& body = session->receiveResponse(answer);
      // Before the redirect hook, which gets response_ as an argument and reads the status and
      // headers from it.
      TakeResponse(answer);
      std::string location = response_->GetHeader("Location").ToString();
      // Redirects are not followed here. The client may change the target, and the engine then
      // receives the 3xx answer and makes the next request itself.
      if (handler_ && answer.getStatus() / 100 == 3 && !location.empty()) {
        const std::string before = location;
        NotifyRedirect(&location);
        if (location != before) SetResponseHeader("Location", location);
      }
      const std::string encoding = answer.get("Content-Encoding", "");
      return std::unique_ptr<BodySource>(
          new StreamBody(std::move(session), body, encoding, handler_ != nullptr));
    } catch (const Poco::Exception& error) {
      FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                          "proxy: " + url_ + " failed: " + error.displayText());
      // Nothing has gone to the page yet at this point, so a complete error answer is still
      // possible.
      Fail(ErrorOf(error));
      return nullptr;
    }
  }

  void TakeResponse(const Poco::Net::HTTPResponse& answer) {
    CefResponse::HeaderMap headers;
    for (const auto& header : answer) {
      // emplace on a multimap keeps repeats, such as several Set-Cookie headers.
      if (!IsHopHeader(header.first)) headers.emplace(header.first, header.second);
    }
    response_->SetHeaderMap(headers);
    response_->SetStatus(static_cast<int>(answer.getStatus()));
    response_->SetStatusText(answer.getReason());
    std::string type = answer.getContentType();
    const size_t parameters = type.find(';');
    // "text/html; charset=utf-8" becomes "text/html" for the client. The full value stays in the
    // header map, from which Deliver sends it.
    if (parameters != std::string::npos) type.erase(parameters);
    response_->SetMimeType(type);
    response_->SetURL(url_);
    // -1 stands for a body that is chunked or ends with the connection.
    content_length_ = answer.hasContentLength() ? answer.getContentLength64() : -1;
    encoded_ = answer.has("Content-Encoding");
  }

  // Erases every spelling of the name before adding the value, since the multimap would otherwise
  // keep old and new side by side.
  void SetResponseHeader(const std::string& name, const std::string& value) {
    CefResponse::HeaderMap headers = response_->headers();
    for (auto it = headers.begin(); it != headers.end();) {
      it = SameName(it->first.ToString(), name.c_str()) ? headers.erase(it) : std::next(it);
    }
    headers.emplace(name, value);
    response_->SetHeaderMap(headers);
  }

  // `target` goes in and out: it returns as the client left it, or unchanged when there is no
  // handler.
  void NotifyRedirect(std::string* target) {
    if (!handler_) return;
    CefString new_url(*target);
    RunOnIo([&] {
      handler_->OnResourceRedirect(browser_, frame_, request_.get(), response_.get(), new_url);
    });
    *target = new_url.ToString();
  }

  // True when the client restarted the request elsewhere (answered).
  bool AfterResponse() {
    bool restart = false;
    // The client asks for a restart by editing the request, so it has to be writable during this
    // hook.
    request_->SetReadOnly(false);
    RunOnIo([&] {
      restart = handler_->OnResourceResponse(browser_, frame_, request_.get(), response_.get());
    });
    request_->SetReadOnly(true);
    // Only a changed address counts; a redirect to the same one would bring the engine straight
    // back here.
    if (restart && request_->url() != url_) {
      Redirect(307, request_->url());
      return true;
    }
    return false;
  }

  CefRefPtr<CefResponseFilter> MakeFilter() {
    if (!handler_) return nullptr;
    CefRefPtr<CefResponseFilter> filter;
    RunOnIo([&] {
      filter = handler_->GetResourceResponseFilter(browser_, frame_, request_.get(),
                                                   response_.get());
      // A filter that fails to initialise is dropped, and the body goes out unfiltered.
      if (filter && !filter->InitFilter()) filter = nullptr;
    });
    return filter;
  }

  // Sends the head, then the body piece by piece, and reports the end to the client once. The
  // filter is fetched first because its presence decides how the body is framed.
  void Deliver(BodySource& body) {
    CefRefPtr<CefResponseFilter> filter = MakeFilter();
    response_->SetReadOnly(true);
    std::unique_ptr<ResponseFilterDriver> driver;
    if (filter) driver.reset(new ResponseFilterDriver(filter));
    out_.setStatus(std::to_string(response_->GetStatus()));
    out_.setReason(response_->GetStatusText().ToString());
    bool has_type = false;
    for (const auto& header : response_->headers()) {
      const std::string name = header.first.ToString();
      // The framing below sets the length anew, as inflating or filtering changes it.
      if (SameName(name, "Content-Length")) continue;
      // The proxy undid the coding of a body the client may filter.
      if (handler_ && SameName(name, "Content-Encoding")) continue;
      has_type = has_type || SameName(name, "Content-Type");
      out_.add(name, header.second.ToString());
    }
    const std::string mime = response_->GetMimeType().ToString();
    // Covers a resource handler that set a MIME type but no Content-Type header.
    if (!has_type && !mime.empty()) out_.set("Content-Type", mime);
    const int status_code = response_->GetStatus();
    const bool bodiless = request_->method() == "HEAD" || status_code / 100 == 1 ||
                          status_code == 204 || status_code == 304;
    // The known length holds only for bytes passed on unchanged. A gzip answer of 1000 bytes that
    // inflates to 5000 for the client would be cut off at 1000, so it goes out chunked; without a
    // handler the same 1000 bytes are exact.
    const bool exact = !driver && !(handler_ && encoded_) && content_length_ >= 0;
    if (bodiless) {
      // No body follows, whatever the headers say: nothing may be framed.
      if (content_length_ >= 0) {
        // For HEAD this is the length a GET would have had, which the page may want to know.
        out_.setContentLength64(content_length_);
      } else {
        out_.setKeepAlive(false);
      }
      // Otherwise the filter's Finish could still write bytes after a head that allows none.
      driver.reset();
    } else if (exact) {
      out_.setContentLength64(content_length_);
    } else {
      out_.setChunkedTransferEncoding(true);
    }
    // Counts what the source delivered, after inflating but before the filter.
    int64 received = 0;
    cef_urlrequest_status_t status = UR_SUCCESS;
    try {
      // Writes the head. From here on Fail is no longer possible, and errors can only cut the
      // answer short.
      std::ostream& sent = out_.send();
      std::string chunk;
      std::string filtered;
      while (body.Read(&chunk)) {
        received += static_cast<int64>(chunk.size());
        const std::string* piece = &chunk;
        if (driver) {
          filtered.clear();
          bool ok = false;
          RunOnIo([&] { ok = driver->Push(chunk.data(), chunk.size(), &filtered); });
          if (!ok) throw Poco::Net::MessageException("response filter failed");
          // May be empty when the filter holds data back until a later piece or Finish.
          piece = &filtered;
        }
        sent.write(piece->data(), static_cast<std::streamsize>(piece->size()));
        sent.flush();
        // A failed write sets the stream's state rather than throwing, so it is turned into an
        // exception to share the early end below.
        if (!sent) throw Poco::Net::ConnectionAbortedException("the page went away");
      }
      // Checked before Finish, so that the filter is not told of a proper end when the body is
      // incomplete.
      if (body.failed()) throw Poco::Net::MessageException("the body broke off");
      if (driver) {
        filtered.clear();
        bool ok = false;
        // Lets the filter hand out what it still holds; even a body without a single piece gets
        // this call.
        RunOnIo([&] { ok = driver->Finish(&filtered); });
        sent.write(filtered.data(), static_cast<std::streamsize>(filtered.size()));
        if (!ok) throw Poco::Net::MessageException("response filter failed");
      }
      sent.flush();
    } catch (const Poco::Exception& error) {
      // UR_FAILED when the source broke; UR_CANCELED when the page left or the filter gave up.
      status = body.failed() ? UR_FAILED : UR_CANCELED;
      body.Cancel();
      FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                          "proxy: " + url_ + " ended early: " + error.displayText());
      // The answer is cut off: the engine must see it end without its last
      // chunk, not take it as whole.
      out_.setKeepAlive(false);
      try {
        // The socket is reachable only through Poco's implementation class, which its HTTP server
        // creates for each request.
        static_cast<Poco::Net::HTTPServerRequestImpl&>(in_).socket().shutdown();
      } catch (const Poco::Exception&) {
        // Already gone.
      }
      Complete(status, received);
      return;
    }
    Complete(status, received);
  }

  void Complete(cef_urlrequest_status_t status, int64 received) {
    if (!handler_) return;
    RunOnIo([&] {
      handler_->OnResourceLoadComplete(browser_, frame_, request_.get(), response_.get(), status,
                                       received);
    });
  }

  // The explicit zero length tells the engine that the answer is complete after the head.
  void Redirect(int status, const std::string& target) {
    out_.setStatus(std::to_string(status));
    out_.setReason("Redirect");
    out_.set("Location", target);
    out_.setContentLength(0);
    out_.send();
  }

  // Must run before anything is sent. The code travels as a number in the header, ERR_ABORTED as
  // "-3"; the text is only for a human reader.
  void Fail(cef_errorcode_t code) {
    const std::string text = "The request failed (" + std::to_string(code) + ").";
    out_.setStatus(Poco::Net::HTTPResponse::HTTP_BAD_GATEWAY);
    out_.set(kNetworkErrorHeader, std::to_string(code));
    out_.setContentType("text/plain");
    out_.setContentLength(static_cast<std::streamsize>(text.size()));
    out_.send() << text;
  }

  LoopbackProxy* const proxy_;
  HTTPServerRequest& in_;
  HTTPServerResponse& out_;
  const Poco::URI uri_;
  // The address as requested. Run and AfterResponse compare it with request_->url() to see whether
  // the client moved the request.
  const std::string url_;
  CefRefPtr<ResourceRequest> request_;
  CefRefPtr<ResourceResponse> response_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  // Null when no client takes part. That skips the hooks and also leaves the body's coding
  // untouched.
  CefRefPtr<CefRequestHandler> handler_;
  bool body_kept_ = false;
  bool body_loaded_ = false;
  std::string kept_body_;
  int64 content_length_ = -1;
  bool encoded_ = false;
};

// Logs and answers requests that get no further than the checks or the connect, before any hook
// has run.
void Refuse(HTTPServerResponse& out, Poco::Net::HTTPResponse::HTTPStatus status,
            const std::string& why) {
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__, "proxy: refused: " + why);
  out.setStatus(status);
  out.setContentType("text/plain");
  out.setContentLength(static_cast<std::streamsize>(why.size()));
  out.send() << why;
}

// "host:port" of a CONNECT request.
bool SplitAuthority(const std::string& authority, std::string* host, int* port) {
  // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:443"
  // gives host "::1" and port 443.
  const size_t colon = authority.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  *host = authority.substr(0, colon);
  if (host->size() > 2 && host->front() == '[' && host->back() == ']') {
    *host = host->substr(1, host->size() - 2);
  }
  const std::string digits = authority.substr(colon + 1);
  // At most five digits, so stoi cannot overflow; "99999" gets through here and fails the range
  // check below.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *port = std::stoi(digits);
  return *port > 0 && *port < 65536;
}

// The request head as it goes on to the next hop, which sees it unchanged
// but for the proxy's own header (and the target's form when no proxy is
// next).
std::string RequestHead(HTTPServerRequest& in, const std::string& target) {
  std::string head = in.getMethod() + " " + target + " " + in.getVersion() + "\r\n";
  for (const auto& header : in) {
    // The tag holds the run's secret, which must not reach a site. A CONNECT arrives here with its
    // headers as received, so this is where they are taken out. Connection and Upgrade stay, as
    // the next hop needs them.
    if (SameName(header.first, kRequestTagHeader) || SameName(header.first, kLoadRequestHeader) ||
        SameName(header.first, "Proxy-Connection") ||
        SameName(header.first, "Proxy-Authorization")) {
      continue;
    }
    head += header.first + ": " + header.second + "\r\n";
  }
  return head + "\r\n";
}

// Joins the page's socket to the next hop until one side ends. `first_bytes` is the request head
// that the HTTP server has already consumed and the next hop still has to see; it is empty when
// this proxy is the CONNECT's endpoint.
void PipeThrough(LoopbackProxy* proxy, HTTPServerRequest& in, HTTPServerResponse& out,
                 const std::string& host, int port, const std::string& first_bytes,
                 bool answer_connect) {
  Poco::Net::StreamSocket next;
  try {
    // Connects before the page's socket is detached, because a failure can be answered over HTTP
    // only until then.
    next.connect(Poco::Net::SocketAddress(host, static_cast<Poco::UInt16>(port)),
                 Poco::Timespan(kUpstreamTimeoutSeconds, 0));
  } catch (const Poco::Exception& error) {
    Refuse(out, Poco::Net::HTTPResponse::HTTP_BAD_GATEWAY,
           "cannot reach " + host + ":" + std::to_string(port) + ": " + error.displayText());
    return;
  }
  Poco::Net::StreamSocket page = static_cast<Poco::Net::HTTPServerRequestImpl&>(in).detachSocket();
  // Lets a stopping proxy break off both sockets. They are locals, so both are removed again
  // before this function returns.
  proxy->AddTunnel(&next);
  proxy->AddTunnel(&page);
  try {
    if (answer_connect) {
      static const char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
      // One less than sizeof, which counts the terminating zero.
      page.sendBytes(kEstablished, static_cast<int>(sizeof(kEstablished) - 1));
    }
    PipeSockets(page, next, first_bytes, proxy->stopping());
  } catch (const Poco::Exception&) {
    // The page went away first.
  }
  proxy->RemoveTunnel(&page);
  proxy->RemoveTunnel(&next);
  page.close();
  next.close();
}

void Tunnel(LoopbackProxy* proxy, HTTPServerRequest& in, HTTPServerResponse& out) {
  std::string host;
  int port = 0;
  if (!SplitAuthority(in.getURI(), &host, &port)) {
    Refuse(out, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST, "bad CONNECT target " + in.getURI());
    return;
  }
  const LoopbackProxy::Upstream& upstream = proxy->upstream();
  if (upstream.host.empty()) {
    // Nothing to replay: the CONNECT ends here, and the page's next bytes belong to the tunnel.
    PipeThrough(proxy, in, out, host, port, std::string(), true);
  } else {
    // The next proxy answers the CONNECT itself.
    PipeThrough(proxy, in, out, upstream.host, upstream.port, RequestHead(in, in.getURI()), false);
  }
}

void PassUpgrade(LoopbackProxy* proxy, HTTPServerRequest& in, HTTPServerResponse& out,
                 const Poco::URI& uri) {
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__, "proxy: upgrade of " + uri.toString());
  const LoopbackProxy::Upstream& upstream = proxy->upstream();
  if (upstream.host.empty()) {
    // A server gets just the path and query, while a next proxy needs the absolute address to know
    // where to go.
    PipeThrough(proxy, in, out, uri.getHost(), uri.getPort(), RequestHead(in, uri.getPathEtc()),
                false);
  } else {
    PipeThrough(proxy, in, out, upstream.host, upstream.port, RequestHead(in, uri.toString()),
                false);
  }
}

bool IsUpgrade(HTTPServerRequest& in) {
  const std::string connection = in.get("Connection", "");
  std::string lower;
  // Connection is a list in any case, for instance "keep-alive, Upgrade", hence the lower-cased
  // search within it.
  for (char c : connection) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return in.has("Upgrade") && lower.find("upgrade") != std::string::npos;
}

}  // namespace

void ProxyExchange::handleRequest(HTTPServerRequest& in, HTTPServerResponse& out) {
  // Comes first because a CONNECT target is "host:port" and not an address the URI check below
  // would accept.
  if (in.getMethod() == "CONNECT") {
    Tunnel(proxy_, in, out);
    return;
  }
  Poco::URI uri;
  try {
    uri = Poco::URI(in.getURI());
  } catch (const Poco::Exception&) {
    Refuse(out, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST, "bad address " + in.getURI());
    return;
  }
  // The engine may name a WebSocket's upgrade by its own scheme.
  const bool upgrade = IsUpgrade(in);
  if (upgrade && uri.getScheme() == "ws") uri.setScheme("http");
  // A request meant for a proxy names its full address. A bare path has no scheme and is refused;
  // https comes as CONNECT.
  if (uri.getScheme() != "http" || uri.getHost().empty()) {
    Refuse(out, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST,
           "only absolute http addresses pass: " + in.getURI());
    return;
  }
  RequestTag tag;
  const bool tagged = in.has(kRequestTagHeader);
  // A missing tag is allowed and merely means no hooks, but a wrong one is refused outright.
  if (tagged && !ParseRequestTag(proxy_->secret(), in.get(kRequestTagHeader), &tag)) {
    Refuse(out, Poco::Net::HTTPResponse::HTTP_FORBIDDEN, "a request with a false tag");
    return;
  }
  // Removed once read, so that the secret does not travel on with the headers.
  in.erase(kRequestTagHeader);
  if (upgrade) {
    PassUpgrade(proxy_, in, out, uri);
    return;
  }
  // Only a tagged request of the browser that made the load takes it.
  LoadOverride load;
  const bool loaded = tagged && in.has(kLoadRequestHeader) &&
                      LoadRequests::Get().Take(in.get(kLoadRequestHeader), tag.browser_id, &load);
  in.erase(kLoadRequestHeader);
  // `tag` and `load` are locals passed by pointer; the temporary Exchange finishes Run before they
  // go out of scope.
  Exchange(proxy_, in, out, uri, tagged ? &tag : nullptr, loaded ? &load : nullptr).Run();
}

}  // namespace cef_webkit
