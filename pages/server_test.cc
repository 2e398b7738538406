/*
 * Runs a local HTTP and WebSocket server under the control of a test page. The page's JSON queries
 * ask for its state, start it or stop it; starting creates a ServerHandler, which owns the link to
 * the server and serves its requests. Server callbacks arrive on other threads, so the outcome of
 * a start or stop is posted to the UI thread before the page is answered. The server reference is
 * shared between threads under a lock, while the completion callback belongs to the UI thread.
 */
#include "server_test.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ResourceUtil.h"
#include "include/base/cef_bind.h"
#include "include/cef_parser.h"
#include "include/cef_server.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_runner.h"

namespace client {
namespace server_test {

namespace {

const char kTestUrl[] = "http://tests/server";
const char kActionKey[] = "action";
const char kPortKey[] = "port";
const char kStatusKey[] = "status";
const char kResultKey[] = "result";
const char kMessageKey[] = "message";
const char kDefaultPath[] = "websocket.html";
const char kServerAddress[] = "127.0.0.1";
const char kRefusedFileName[] = "ProductConfig.xml";
const int kDefaultPort = 8099;
const int kMinPort = 8000;
const int kMaxPort = 65535;
const int kBacklog = 10;
const int kFailureCode = 1;
const size_t kChunkSize = 8192;

typedef std::function<void(bool)> CompleteCallback;

// Resolves "." and ".." in a path the URL parser already decoded. False for
// a path that climbs out of the resource folder or names the settings.
bool ResolvePath(const std::string& path, std::string& resolved) {
  // Collects the segments that remain: "a/./b/../c.html" keeps "a", drops "b" again and ends as
  // "a/c.html". "../x" is refused, as there is nothing left to remove.
  std::vector<std::string> segments;
  size_t start = 0;
  // The last segment has no slash after it, so it ends at path.size(), and start then moves past
  // that and ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (segments.empty()) return false;
      segments.pop_back();
      continue;
    }
    // The result is later passed on as a C string, which would end at the null character and name
    // another file.
    if (segment.find('\0') != std::string::npos) return false;
    segments.push_back(segment);
  }
  // Compared after the dots are resolved, so "x/../ProductConfig.xml" is refused as well.
  if (!segments.empty() && segments.back() == kRefusedFileName) return false;
  resolved.clear();
  for (const std::string& segment : segments) resolved += (resolved.empty() ? "" : "/") + segment;
  return true;
}

// Serves the resource folder and the request dump; echoes WebSocket
// messages reversed. Its callbacks come on the server's threads.
class ServerHandler : public CefServerHandler {
 public:
  explicit ServerHandler(int port) : port_(port) {}

  // The callback is stored before the server is created, so OnServerCreated finds it. HandleStart
  // has limited the port to 65535, so the cast keeps its value.
  void StartServer(const CompleteCallback& complete) {
    complete_ = complete;
    CefServer::CreateServer(kServerAddress, static_cast<uint16_t>(port_), kBacklog, this);
  }

  // UI thread. False when the server was not created yet.
  bool StopServer(const CompleteCallback& complete) {
    // The local reference keeps the server alive through Shutdown, even if OnServerDestroyed
    // clears the member meanwhile.
    CefRefPtr<CefServer> server = server_ref();
    if (!server) return false;
    complete_ = complete;
    server->Shutdown();
    return true;
  }

  void ClearCompleteCallback() { complete_ = nullptr; }
  int port() const { return port_; }

  void OnServerCreated(CefRefPtr<CefServer> server) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      server_ = server;
    }
    // Called outside the lock. A server that failed to start is also reported here, with IsRunning
    // false.
    RunCompleteCallback(server->IsRunning());
  }
  void OnServerDestroyed(CefRefPtr<CefServer>) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      server_ = nullptr;
    }
    RunCompleteCallback(true);
  }
  void OnClientConnected(CefRefPtr<CefServer>, int) override {}
  void OnClientDisconnected(CefRefPtr<CefServer>, int) override {}

  void OnHttpRequest(CefRefPtr<CefServer> server, int connection_id, const CefString&,
                     CefRefPtr<CefRequest> request) override {
    CefURLParts parts;
    std::string path;
    // Only the path part counts, so "/websocket.html?x=1" finds websocket.html. An address that
    // cannot be parsed leaves the path empty and gets the default page.
    if (CefParseURL(request->GetURL(), parts)) path = parts.path.ToString();
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    if (path.empty()) path = kDefaultPath;
    std::string mime_type;
    const size_t dot = path.rfind('.');
    // The dot must be in the last segment. "logo.png" takes its type from "png", while "a.b/c" has
    // no extension and becomes "a.b/c.html".
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
      mime_type = CefGetMimeType(path.substr(dot + 1)).ToString();
    else
      path += ".html";
    if (mime_type.empty()) mime_type = "text/html";

    CefResponse::HeaderMap headers;
    CefRefPtr<CefStreamReader> stream;
    std::string resolved;
    if (ResolvePath(path, resolved)) {
      // The dump is generated from the request and comes before the resource folder, which is the
      // fallback if there is no dump.
      if (resolved == "request.html") stream = test_runner::GetDumpResponse(request, headers);
      if (!stream && !resolved.empty()) stream = GetBinaryResourceReader(resolved.c_str());
    }
    // A refused path and a missing file get the same answer.
    if (!stream) {
      server->SendHttp404Response(connection_id);
      return;
    }
    // The length goes out with the headers, so it is measured first. Without the seek back, the
    // reads would begin at the end of the stream.
    stream->Seek(0, SEEK_END);
    const int64 length = stream->Tell();
    stream->Seek(0, SEEK_SET);
    server->SendHttpResponse(connection_id, 200, mime_type, length, headers);
    char buffer[kChunkSize];
    // A file of 20000 bytes goes out in pieces of 8192, 8192 and 3616.
    for (;;) {
      const size_t read = stream->Read(buffer, 1, sizeof(buffer));
      if (read == 0) break;
      server->SendRawData(connection_id, buffer, read);
      if (stream->Eof()) break;
    }
    server->CloseConnection(connection_id);
  }

  void OnWebSocketRequest(CefRefPtr<CefServer>, int, const CefString&, CefRefPtr<CefRequest>,
                          CefRefPtr<CefCallback> callback) override {
    callback->Continue();
  }
  void OnWebSocketConnected(CefRefPtr<CefServer>, int) override {}
  void OnWebSocketMessage(CefRefPtr<CefServer> server, int connection_id, const void* data,
                          size_t data_size) override {
    // The incoming data is const, so a copy is reversed: "abc" goes back as "cba".
    std::string reversed(static_cast<const char*>(data), data_size);
    std::reverse(reversed.begin(), reversed.end());
    server->SendWebSocketMessage(connection_id, reversed.data(), reversed.size());
  }

 private:
  CefRefPtr<CefServer> server_ref() {
    std::lock_guard<std::mutex> hold(lock_);
    return server_;
  }

  // Each start or stop is answered once, on the UI thread.
  void RunCompleteCallback(bool success) {
    // Bind keeps a reference to this object, so it lives until the posted task has run.
    if (!CefCurrentlyOn(TID_UI)) {
      CefPostTask(TID_UI, base::Bind(&ServerHandler::RunCompleteCallback, this, success));
      return;
    }
    if (!complete_) return;
    // Cleared before the call, so a start or stop made by the completion can store its own
    // callback. A later event with no completion waiting ends at the test above.
    CompleteCallback complete = complete_;
    complete_ = nullptr;
    complete(success);
  }

  // Kept so that a query can report the port.
  const int port_;
  std::mutex lock_;
  CefRefPtr<CefServer> server_;
  CompleteCallback complete_;  // UI thread

  IMPLEMENT_REFCOUNTING(ServerHandler);
};

class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  // The flag's value is never read; what matters is that it is destroyed with this handler, which
  // makes the weak pointers held by completions expire.
  Handler() : alive_(std::make_shared<bool>(true)) {}

  ~Handler() override {
    if (server_handler_) {
      // StopServer replaces the callback only when there is a server. This call covers the other
      // case, so a pending start does not answer after the handler is gone.
      server_handler_->ClearCompleteCallback();
      server_handler_->StopServer(nullptr);
      server_handler_ = nullptr;
    }
  }

  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int64, const CefString& request,
               bool, CefRefPtr<Callback> callback) override {
    const std::string url = frame ? frame->GetURL().ToString() : std::string();
    // A prefix test: an address that goes on after it, as with a query string, matches too.
    if (url.compare(0, sizeof(kTestUrl) - 1, kTestUrl) != 0) return false;
    CefRefPtr<CefValue> value = CefParseJSON(request, JSON_PARSER_RFC);
    if (!value || value->GetType() != VTYPE_DICTIONARY) {
      callback->Failure(kFailureCode, "Incorrect message format");
      return true;
    }
    CefRefPtr<CefDictionaryValue> message = value->GetDictionary();
    if (!VerifyKey(message, kActionKey, VTYPE_STRING, callback)) return true;
    const std::string action = message->GetString(kActionKey).ToString();
    if (action == "query") {
      HandleQuery(callback);
    } else if (action == "start") {
      HandleStart(message, callback);
    } else if (action == "stop") {
      HandleStop(callback);
    } else {
      callback->Failure(kFailureCode, "Unrecognized action: " + action);
    }
    return true;
  }

 private:
  static bool VerifyKey(CefRefPtr<CefDictionaryValue> message, const char* key,
                        cef_value_type_t type, CefRefPtr<Callback> callback) {
    if (!message->HasKey(key) || message->GetType(key) != type) {
      callback->Failure(kFailureCode,
                        std::string("Missing or incorrectly formatted message key: ") + key);
      return false;
    }
    return true;
  }

  // A start or stop that ran and failed still goes through Success, with "failure" under "result".
  // Callback failures are for requests that were not carried out.
  static void SendResponse(CefRefPtr<Callback> callback, bool success,
                           CefRefPtr<CefDictionaryValue> result) {
    if (!result) result = CefDictionaryValue::Create();
    result->SetString(kResultKey, success ? "success" : "failure");
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(result);
    callback->Success(CefWriteJSON(value, JSON_WRITER_DEFAULT));
  }

  // "running" means that a ServerHandler exists, which is already so while a start is pending.
  // When stopped, the default port 8099 is reported.
  void HandleQuery(CefRefPtr<Callback> callback) {
    CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
    result->SetInt(kPortKey, server_handler_ ? server_handler_->port() : kDefaultPort);
    result->SetString(kStatusKey, server_handler_ ? "running" : "stopped");
    SendResponse(callback, true, result);
  }

  void HandleStart(CefRefPtr<CefDictionaryValue> message, CefRefPtr<Callback> callback) {
    if (server_handler_) {
      callback->Failure(kFailureCode, "Server is currently running");
      return;
    }
    if (!VerifyKey(message, kPortKey, VTYPE_INT, callback)) return;
    const int port = message->GetInt(kPortKey);
    if (port < kMinPort || port > kMaxPort) {
      callback->Failure(kFailureCode, "Invalid port number specified");
      return;
    }
    // Set before the outcome is known, so a second start in the meantime is refused.
    server_handler_ = new ServerHandler(port);
    std::weak_ptr<bool> alive = alive_;
    // `this` is a bare pointer, so the completion uses it only if the flag still exists. The
    // page's callback is held by reference count.
    server_handler_->StartServer([this, alive, callback](bool success) {
      if (alive.lock()) OnStartComplete(callback, success);
    });
  }

  void HandleStop(CefRefPtr<Callback> callback) {
    if (!server_handler_) {
      callback->Failure(kFailureCode, "Server is not currently running");
      return;
    }
    std::weak_ptr<bool> alive = alive_;
    const bool stopping = server_handler_->StopServer([this, alive, callback](bool success) {
      if (alive.lock()) OnStopComplete(callback, success);
    });
    // A server not created yet cannot be stopped; the start's answer is
    // still to come.
    if (!stopping) {
      callback->Failure(kFailureCode, "Server is not currently running");
      return;
    }
    // Dropped once shutdown is requested, so a query reports "stopped" and a new start is accepted
    // before the stop has been answered.
    server_handler_ = nullptr;
  }

  void OnStartComplete(CefRefPtr<Callback> callback, bool success) {
    CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
    if (!success) {
      // Forgetting the failed server lets the page try again, perhaps with another port.
      server_handler_ = nullptr;
      result->SetString(kMessageKey, "Server failed to start.");
    }
    SendResponse(callback, success, result);
  }

  void OnStopComplete(CefRefPtr<Callback> callback, bool success) {
    CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
    if (!success) result->SetString(kMessageKey, "Server failed to stop.");
    SendResponse(callback, success, result);
  }

  // Null means stopped; HandleQuery, HandleStart and HandleStop all decide by it.
  CefRefPtr<ServerHandler> server_handler_;
  // Completions run only while this handler lives.
  std::shared_ptr<bool> alive_;
};

}  // namespace

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

}  // namespace server_test
}  // namespace client
