// The local HTTP and WebSocket server over Poco Net. Each connection carries
// one request (no keep-alive) and runs on a thread of Poco's pool, which is
// where the handler hears of it; the server's sends may come from any thread
// while the connection lasts.
#include <strings.h>

#include <atomic>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Poco/Buffer.h"
#include "Poco/Net/HTTPRequestHandler.h"
#include "Poco/Net/HTTPRequestHandlerFactory.h"
#include "Poco/Net/HTTPServer.h"
#include "Poco/Net/HTTPServerParams.h"
#include "Poco/Net/HTTPServerRequest.h"
#include "Poco/Net/HTTPServerResponse.h"
#include "Poco/Net/NetException.h"
#include "Poco/Net/ServerSocket.h"
#include "Poco/Net/WebSocket.h"
#include "Poco/StreamCopier.h"
#include "include/cef_server.h"

namespace {

using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;

// Bodies above this size are not kept for the handler.
constexpr std::streamsize kKeptBodyLimit = 4 * 1024 * 1024;
// How long a connection waits for the handler to answer or close it.
constexpr auto kAnswerTimeout = std::chrono::seconds(60);

// Owns the bytes of a request body. The string does not change after construction, so reads need
// no lock.
class BodyBytes : public CefPostDataElement {
 public:
  explicit BodyBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  Type GetType() override { return PDE_TYPE_BYTES; }
  CefString GetFile() override { return CefString(); }
  size_t GetBytesCount() override { return bytes_.size(); }
  // Each call copies from the start, as there is no read position. With 4 bytes held, a size of 10
  // copies 4 and a size of 2 copies the first 2. A null buffer gives 0.
  size_t GetBytes(size_t size, void* bytes) override {
    const size_t count = std::min(size, bytes_.size());
    if (bytes) bytes_.copy(static_cast<char*>(bytes), count);
    return bytes ? count : 0;
  }

 private:
  const std::string bytes_;
  IMPLEMENT_REFCOUNTING(BodyBytes);
};

// A body is always presented as one element, however the client sent it.
class Body : public CefPostData {
 public:
  explicit Body(std::string bytes) : element_(new BodyBytes(std::move(bytes))) {}
  size_t GetElementCount() override { return 1; }
  void GetElements(ElementVector& elements) override { elements.assign(1, element_.get()); }

 private:
  const CefRefPtr<BodyBytes> element_;
  IMPLEMENT_REFCOUNTING(Body);
};

// A request as the server received it; read-only.
class ServerRequest : public CefRequest {
 public:
  ServerRequest(std::string url, std::string method, HeaderMap headers,
                CefRefPtr<CefPostData> body)
      : url_(std::move(url)), method_(std::move(method)), headers_(std::move(headers)),
        body_(body) {}
  bool IsReadOnly() override { return true; }
  CefString GetURL() override { return url_; }
  CefString GetMethod() override { return method_; }
  TransitionType GetTransitionType() override { return TT_LINK; }
  void GetHeaderMap(HeaderMap& headers) override { headers = headers_; }
  CefRefPtr<CefPostData> GetPostData() override { return body_; }

 private:
  const std::string url_;
  const std::string method_;
  const HeaderMap headers_;
  const CefRefPtr<CefPostData> body_;
  IMPLEMENT_REFCOUNTING(ServerRequest);
};

// One connection: its HTTP answer or its WebSocket, and whether it ended.
struct Connection {
  // Guards the fields below. Handler callbacks run without it, because the send methods take it
  // themselves and it is not recursive.
  std::mutex lock;
  std::condition_variable changed;
  // Borrowed from Poco and valid only while Serve runs for this connection.
  HTTPServerResponse* response = nullptr;
  // Null until the headers have gone out; SendRawData writes nothing before then.
  std::ostream* body = nullptr;
  // Points to a local variable of ServeWebSocket, set only while that socket exists.
  Poco::Net::WebSocket* socket = nullptr;
  // Set before the headers are sent, so a failed attempt also counts and no second answer is
  // tried.
  bool sent = false;
  bool closed = false;
  int decision = 0;  // of a WebSocket upgrade: 1 accepted, -1 refused
};

class LocalServer;

// Gives the handler's verdict on an upgrade to the waiting connection thread. Shared ownership
// lets the handler keep the callback after the connection ended.
class UpgradeCallback : public CefCallback {
 public:
  explicit UpgradeCallback(std::shared_ptr<Connection> connection)
      : connection_(std::move(connection)) {}
  void Continue() override { Decide(1); }
  void Cancel() override { Decide(-1); }

 private:
  void Decide(int decision) {
    std::lock_guard<std::mutex> hold(connection_->lock);
    // The first verdict stands: Continue followed by Cancel leaves the decision at 1.
    if (connection_->decision == 0) connection_->decision = decision;
    connection_->changed.notify_all();
  }
  const std::shared_ptr<Connection> connection_;
  IMPLEMENT_REFCOUNTING(UpgradeCallback);
};

// Accepts connections through Poco and gives each an id that the handler uses to answer. A pool
// thread runs Serve, which calls the handler and then waits, while the send methods look up the
// connection by id and work under its lock. Where both locks are needed, lock_ is taken before a
// connection's lock; taking them the other way round could deadlock with Stop.
class LocalServer : public CefServer {
 public:
  LocalServer(std::string address, uint16_t port, CefRefPtr<CefServerHandler> handler)
      : address_(std::move(address)), port_(port), handler_(handler) {}

  void Start(int backlog);

  // Stop waits on locks and on Poco, so it gets its own thread and the caller returns at once,
  // even inside a handler callback. The captured reference keeps the server alive until Stop is
  // done.
  void Shutdown() override {
    CefRefPtr<LocalServer> self(this);
    std::thread([self] { self->Stop(); }).detach();
  }
  bool IsRunning() override { return running_; }
  CefString GetAddress() override { return address_ + ":" + std::to_string(port_); }
  bool HasConnection() override {
    std::lock_guard<std::mutex> hold(lock_);
    return !connections_.empty();
  }
  bool IsValidConnection(int connection_id) override { return Find(connection_id) != nullptr; }

  void SendHttp200Response(int connection_id, const CefString& content_type, const void* data,
                           size_t data_size) override {
    // Three steps that need this order: the headers create the body stream, the data goes into it,
    // and the close wakes the waiting connection thread.
    SendHttpResponse(connection_id, 200, content_type, static_cast<int64>(data_size), {});
    SendRawData(connection_id, data, data_size);
    CloseConnection(connection_id);
  }
  void SendHttp404Response(int connection_id) override {
    static const char kText[] = "Not Found";
    // sizeof counts the terminating zero, so one is taken off: the length sent is 9.
    SendHttpResponse(connection_id, 404, "text/plain", sizeof(kText) - 1, {});
    SendRawData(connection_id, kText, sizeof(kText) - 1);
    CloseConnection(connection_id);
  }
  void SendHttp500Response(int connection_id, const CefString& error_message) override {
    const std::string text = error_message.ToString();
    SendHttpResponse(connection_id, 500, "text/plain", static_cast<int64>(text.size()), {});
    SendRawData(connection_id, text.data(), text.size());
    CloseConnection(connection_id);
  }
  void SendHttpResponse(int connection_id, int response_code, const CefString& content_type,
                        int64 content_length,
                        const CefResponse::HeaderMap& extra_headers) override {
    std::shared_ptr<Connection> connection = Find(connection_id);
    if (!connection) return;
    std::lock_guard<std::mutex> hold(connection->lock);
    // Only the first answer counts. A WebSocket connection has no response any more and is turned
    // away here too.
    if (!connection->response || connection->sent || connection->closed) return;
    HTTPServerResponse& out = *connection->response;
    out.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(response_code));
    if (!content_type.empty()) out.setContentType(content_type.ToString());
    // A negative length leaves the header out, for an answer whose size is not known yet.
    if (content_length >= 0) out.setContentLength64(content_length);
    for (const auto& header : extra_headers) out.set(header.first.ToString(), header.second.ToString());
    out.setKeepAlive(false);
    connection->sent = true;
    try {
      connection->body = &out.send();
    } catch (const Poco::Exception&) {
      // The client cannot be reached, so the connection is marked ended and its thread woken
      // instead of waiting for the timeout.
      connection->closed = true;
      connection->changed.notify_all();
    }
  }
  void SendRawData(int connection_id, const void* data, size_t data_size) override {
    std::shared_ptr<Connection> connection = Find(connection_id);
    if (!connection || data_size == 0) return;
    std::lock_guard<std::mutex> hold(connection->lock);
    if (!connection->body || connection->closed) return;
    connection->body->write(static_cast<const char*>(data),
                            static_cast<std::streamsize>(data_size));
  }
  void CloseConnection(int connection_id) override {
    std::shared_ptr<Connection> connection = Find(connection_id);
    if (!connection) return;
    std::lock_guard<std::mutex> hold(connection->lock);
    if (connection->body) connection->body->flush();
    // Shutting the socket down ends the receive loop, which is blocked in receiveFrame on the
    // connection's thread.
    if (connection->socket) {
      try {
        connection->socket->shutdown();
      } catch (const Poco::Exception&) {
      }
    }
    // Closing before any answer was sent makes ServeHttp answer with a 500.
    connection->closed = true;
    connection->changed.notify_all();
  }
  void SendWebSocketMessage(int connection_id, const void* data, size_t data_size) override {
    std::shared_ptr<Connection> connection = Find(connection_id);
    if (!connection) return;
    std::lock_guard<std::mutex> hold(connection->lock);
    if (!connection->socket || connection->closed) return;
    try {
      // Messages go out as text frames. The lock keeps frames from several threads from mixing.
      connection->socket->sendFrame(data, static_cast<int>(data_size),
                                    Poco::Net::WebSocket::FRAME_TEXT);
    } catch (const Poco::Exception&) {
      connection->closed = true;
    }
  }

  // A thread of Poco's pool: one connection from start to end.
  void Serve(HTTPServerRequest& in, HTTPServerResponse& out);

 private:
  // Returns shared ownership and releases lock_ first, so the caller can take the connection's
  // lock without holding both. Null for an id that has ended or never existed.
  std::shared_ptr<Connection> Find(int connection_id) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = connections_.find(connection_id);
    return found == connections_.end() ? nullptr : found->second;
  }
  void Stop();
  void ServeHttp(const std::shared_ptr<Connection>& connection, int id,
                 const std::string& client, CefRefPtr<CefRequest> request);
  void ServeWebSocket(const std::shared_ptr<Connection>& connection, int id,
                      const std::string& client, CefRefPtr<CefRequest> request,
                      HTTPServerRequest& in, HTTPServerResponse& out);
  void WaitFor(const std::shared_ptr<Connection>& connection,
               const std::function<bool()>& done);

  const std::string address_;
  const uint16_t port_;
  const CefRefPtr<CefServerHandler> handler_;
  // True while requests are served; waiting connections give up once it turns false.
  std::atomic<bool> running_{false};
  // Lets Stop do its work once, however many times Shutdown is called.
  std::atomic<bool> stopped_{false};
  // Its factory holds a reference back to this object, a cycle that lasts until server_ is reset.
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  // Guards connections_ and next_id_.
  std::mutex lock_;
  std::map<int, std::shared_ptr<Connection>> connections_;
  int next_id_ = 1;

  IMPLEMENT_REFCOUNTING(LocalServer);
};

class ConnectionHandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit ConnectionHandler(CefRefPtr<LocalServer> server) : server_(server) {}
  void handleRequest(HTTPServerRequest& in, HTTPServerResponse& out) override {
    server_->Serve(in, out);
  }

 private:
  const CefRefPtr<LocalServer> server_;
};

// Poco asks for one handler object per request and deletes it afterwards, hence the plain `new`.
class ConnectionFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit ConnectionFactory(CefRefPtr<LocalServer> server) : server_(server) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override {
    return new ConnectionHandler(server_);
  }

 private:
  const CefRefPtr<LocalServer> server_;
};

// Runs on the thread made by CreateServer. If the bind fails, running_ stays false and the handler
// still gets OnServerCreated, followed by OnServerDestroyed.
void LocalServer::Start(int backlog) {
  try {
    Poco::Net::ServerSocket socket;
    // Connections this server closed may linger on the port; a listener
    // there still refuses the bind.
    socket.bind(Poco::Net::SocketAddress(address_, port_), true, false);
    // A backlog of zero or less becomes 10.
    socket.listen(backlog > 0 ? backlog : 10);
    Poco::Net::HTTPServerParams* params = new Poco::Net::HTTPServerParams();
    params->setKeepAlive(false);
    // The HTTPServer takes ownership of both the factory and the parameters.
    server_.reset(new Poco::Net::HTTPServer(new ConnectionFactory(this), socket, params));
    server_->start();
    running_ = true;
  } catch (const Poco::Exception&) {
    server_.reset();
  }
  handler_->OnServerCreated(this);
  if (!running_) {
    stopped_ = true;
    handler_->OnServerDestroyed(this);
  }
}

void LocalServer::Stop() {
  // exchange returns the former value, so of several threads arriving together only one goes on.
  if (stopped_.exchange(true)) return;
  // Cleared before the connections are woken: WaitFor tests this flag, and a thread that still saw
  // true would go back to waiting.
  running_ = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& entry : connections_) {
      std::lock_guard<std::mutex> hold_connection(entry.second->lock);
      entry.second->closed = true;
      if (entry.second->socket) {
        try {
          entry.second->socket->shutdown();
        } catch (const Poco::Exception&) {
        }
      }
      entry.second->changed.notify_all();
    }
  }
  // Also closes the listening socket, so the port is free once this returns.
  if (server_) server_->stopAll(true);
  // The pool's threads hold the factory's reference to this server. Gone
  // before the handler hears of the end, so that nothing of the server runs
  // on once its owner may let the program exit.
  server_.reset();
  handler_->OnServerDestroyed(this);
}

// Returns when `done` holds, when the server stops or after the timeout, without saying which, so
// callers look at the state again. `done` is evaluated with the connection's lock held and must
// not take it.
void LocalServer::WaitFor(const std::shared_ptr<Connection>& connection,
                          const std::function<bool()>& done) {
  std::unique_lock<std::mutex> hold(connection->lock);
  connection->changed.wait_for(hold, kAnswerTimeout, [&] { return done() || !running_; });
}

void LocalServer::Serve(HTTPServerRequest& in, HTTPServerResponse& out) {
  if (!running_) return;
  auto connection = std::make_shared<Connection>();
  connection->response = &out;
  int id = 0;
  {
    // Registered before the handler hears of the connection, so the id already works inside
    // OnClientConnected. Ids start at 1 and only go up.
    std::lock_guard<std::mutex> hold(lock_);
    id = next_id_++;
    connections_[id] = connection;
  }
  const std::string client = in.clientAddress().toString();
  handler_->OnClientConnected(this, id);

  CefRequest::HeaderMap headers;
  for (const auto& header : in) headers.emplace(header.first, header.second);
  CefRefPtr<CefPostData> body;
  // Only a body with a declared length from 1 to 4194304 bytes is read. For a larger one, or one
  // without Content-Length, GetPostData returns null.
  if (in.hasContentLength() && in.getContentLength64() > 0 &&
      in.getContentLength64() <= kKeptBodyLimit) {
    std::string bytes;
    Poco::StreamCopier::copyToString(in.stream(), bytes);
    body = new Body(bytes);
  }
  CefRefPtr<CefRequest> request =
      new ServerRequest("http://" + GetAddress().ToString() + in.getURI(), in.getMethod(),
                        headers, body);
  // Compared without regard to case, so "WebSocket" matches; a missing header reads as an empty
  // string and goes the HTTP way.
  if (strcasecmp(in.get("Upgrade", "").c_str(), "websocket") == 0) {
    ServeWebSocket(connection, id, client, request, in, out);
  } else {
    ServeHttp(connection, id, client, request);
  }
  {
    // Removed before the handler is told, so IsValidConnection is already false inside
    // OnClientDisconnected.
    std::lock_guard<std::mutex> hold(lock_);
    connections_.erase(id);
  }
  handler_->OnClientDisconnected(this, id);
}

void LocalServer::ServeHttp(const std::shared_ptr<Connection>& connection, int id,
                            const std::string& client, CefRefPtr<CefRequest> request) {
  handler_->OnHttpRequest(this, id, client, request);
  // The handler may answer later and from another thread. This thread has to stay, because the
  // response object is gone once it returns.
  WaitFor(connection, [&] { return connection->closed; });
  std::lock_guard<std::mutex> hold(connection->lock);
  // Also covers a close without an answer and a server stop. If headers did go out, the answer is
  // left as it stands.
  if (!connection->sent && connection->response) {
    // The handler never answered.
    connection->response->setStatus(Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
    connection->response->setContentLength(0);
    try {
      connection->response->send();
    } catch (const Poco::Exception&) {
    }
  }
  if (connection->body) connection->body->flush();
  connection->closed = true;
}

void LocalServer::ServeWebSocket(const std::shared_ptr<Connection>& connection, int id,
                                 const std::string& client, CefRefPtr<CefRequest> request,
                                 HTTPServerRequest& in, HTTPServerResponse& out) {
  handler_->OnWebSocketRequest(this, id, client, request, new UpgradeCallback(connection));
  WaitFor(connection, [&] { return connection->decision != 0; });
  if (connection->decision != 1 || !running_) {
    out.setStatus(Poco::Net::HTTPResponse::HTTP_FORBIDDEN);
    out.setContentLength(0);
    out.send();
    return;
  }
  try {
    // The constructor performs the handshake and throws if the request is not a valid upgrade; no
    // socket has been published by then.
    Poco::Net::WebSocket socket(in, out);
    // Others reach the socket through the connection: it is taken back
    // before the socket goes, whichever way this block ends.
    struct Detach {
      std::shared_ptr<Connection> connection;
      // `detach` is declared after `socket`, so this runs before the socket is destroyed. Taking
      // the lock lets a send in progress finish first.
      ~Detach() {
        std::lock_guard<std::mutex> hold(connection->lock);
        connection->socket = nullptr;
        connection->closed = true;
      }
    } detach{connection};
    {
      std::lock_guard<std::mutex> hold(connection->lock);
      // The response now belongs to the handshake; with the pointer gone, SendHttpResponse does
      // nothing for this connection.
      connection->response = nullptr;
      connection->socket = &socket;
    }
    // Called after the socket is published and outside the lock, so the handler can send a message
    // from within the callback.
    handler_->OnWebSocketConnected(this, id);
    Poco::Buffer<char> buffer(0);
    for (;;) {
      int flags = 0;
      // receiveFrame appends to what the buffer holds, so without this each message would begin
      // with the previous ones.
      buffer.resize(0);
      // Waits without the connection's lock, otherwise no other thread could send until the peer
      // does.
      const int size = socket.receiveFrame(buffer, flags);
      const int op = flags & Poco::Net::WebSocket::FRAME_OP_BITMASK;
      if (size <= 0 && op != Poco::Net::WebSocket::FRAME_OP_TEXT &&
          op != Poco::Net::WebSocket::FRAME_OP_BINARY)
        break;
      if (op == Poco::Net::WebSocket::FRAME_OP_CLOSE) break;
      if (op == Poco::Net::WebSocket::FRAME_OP_PING) {
        // The pong returns the ping's payload, under the lock so that it cannot cut into a message
        // sent from another thread.
        std::lock_guard<std::mutex> hold(connection->lock);
        socket.sendFrame(buffer.begin(), size, Poco::Net::WebSocket::FRAME_FLAG_FIN |
                                                   Poco::Net::WebSocket::FRAME_OP_PONG);
        continue;
      }
      if (op == Poco::Net::WebSocket::FRAME_OP_TEXT || op == Poco::Net::WebSocket::FRAME_OP_BINARY)
        handler_->OnWebSocketMessage(this, id, buffer.begin(), static_cast<size_t>(size));
    }
  } catch (const Poco::Exception&) {
    // The peer went, or the server stopped.
  }
  // Needed when the handshake throws before `detach` exists; after a normal end it only repeats
  // what `detach` did.
  std::lock_guard<std::mutex> hold(connection->lock);
  connection->socket = nullptr;
  connection->closed = true;
}

}  // namespace

void CefServer::CreateServer(const CefString& address, uint16_t port, int backlog,
                             CefRefPtr<CefServerHandler> handler) {
  if (!handler) return;
  CefRefPtr<LocalServer> server = new LocalServer(address.ToString(), port, handler);
  // Returns before the port is bound, so the outcome arrives only through the handler, on another
  // thread. The lambda's reference keeps the server alive until Start has handed one to the
  // factory.
  std::thread([server, backlog] { server->Start(backlog); }).detach();
}
