/*
 * Listens on a Unix socket and turns each line a client sends into a call of the handler
 * registered under its "cmd". AcceptClients creates a ControlConnection per client, which passes
 * its lines back to HandleLine. The listener has no lock because it belongs to the main thread;
 * the handler table has its own mutex.
 */
#include "ControlServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "ControlConnection.h"
#include "Foundation/NSAutoreleasePool.h"
#include "MainRunLoop.h"
#include "PlatformLog.h"
#include "SocketPath.h"

namespace platform {

namespace {

constexpr int kBacklog = 16;
constexpr std::size_t kMaxConnections = 64;

struct Handlers {
  std::mutex lock;
  std::map<std::string, ControlServer::Handler> by_name;
};

Handlers& GetHandlers() {
  // Created on first use and never freed, so static initialisers can register commands in any
  // order and the table outlives static destruction.
  static Handlers* handlers = new Handlers;
  return *handlers;
}

// The listening socket and its clients; main thread only.
struct Listener {
  // Negative while not listening; Start, Stop and IsRunning go by it.
  int fd = -1;
  MainRunLoop::SourceId source = 0;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  int next_connection = 1;
  std::map<int, std::shared_ptr<ControlConnection>> connections;
};

Listener& GetListener() {
  static Listener* listener = new Listener;
  return *listener;
}

void Log(const std::string& message) { LogPlatformError("Control", message); }

// Removes our socket file, but not one that has replaced it meanwhile.
void RemoveSocketFile(const Listener& listener) {
  struct stat info;
  if (::lstat(listener.path.c_str(), &info) == 0 && info.st_dev == listener.device &&
      info.st_ino == listener.inode)
    ::unlink(listener.path.c_str());
}

// At exit the socket goes with the program.
struct RemoveAtExit {
  ~RemoveAtExit() {
    // The listener is never destroyed, so it can still be read this late. After Stop the
    // descriptor is -1 and nothing is removed.
    Listener& listener = GetListener();
    if (listener.fd >= 0) RemoveSocketFile(listener);
  }
} g_remove_at_exit;

void AcceptClients() {
  Listener& listener = GetListener();
  for (;;) {
    // One wake-up may stand for several waiting clients, so accepting goes on until the queue is
    // empty.
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        Log(std::string("accept: ") + std::strerror(errno));
      return;
    }
    // The client is accepted and then closed, so it sees the end of the stream instead of waiting
    // in the backlog.
    if (listener.connections.size() >= kMaxConnections) {
      Log("too many control clients; a connection was refused");
      ::close(fd);
      continue;
    }
    // Clients are keyed by a running number, not by descriptor: a closed descriptor may be reused
    // before the posted erase runs, which would then drop the new client.
    const int id = listener.next_connection++;
    auto connection = std::make_shared<ControlConnection>(fd, [id] {
      // Dropped later: the connection may be inside one of its own calls.
      MainRunLoop::Get().Post([id] { GetListener().connections.erase(id); });
    });
    listener.connections[id] = connection;
    connection->Open();
  }
}

std::unique_ptr<Json::CharReader> MakeReader() {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = false;
  builder["strictRoot"] = true;
  builder["failIfExtra"] = true;
  // A request such as {"cmd":"a","cmd":"b"} is refused rather than read as one of the two.
  builder["rejectDupKeys"] = true;
  builder["allowSpecialFloats"] = false;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

bool Parse(const std::string& line, Json::Value* request, std::string* error) {
  bool parsed = false;
  try {
    // JsonCpp reports some failures by throwing, such as nesting beyond its stack limit.
    parsed = MakeReader()->parse(line.data(), line.data() + line.size(), request, error);
  } catch (const std::exception& e) {
    *error = e.what();
  }
  // Keeps the parser's first line only.
  const std::size_t end = error->find('\n');
  if (end != std::string::npos) error->resize(end);
  return parsed;
}

}  // namespace

void ControlServer::Register(const std::string& command, Handler handler) {
  Handlers& handlers = GetHandlers();
  std::lock_guard<std::mutex> guard(handlers.lock);
  // Registering a name again replaces its handler.
  handlers.by_name[command] = std::move(handler);
}

void ControlServer::Unregister(const std::string& command) {
  Handlers& handlers = GetHandlers();
  std::lock_guard<std::mutex> guard(handlers.lock);
  handlers.by_name.erase(command);
}

bool ControlServer::Start(const std::string& path) {
  if (!MainRunLoop::IsMainThread()) {
    Log("the control socket is started on the main thread only");
    return false;
  }
  Listener& listener = GetListener();
  if (listener.fd >= 0) {
    // Starting again at the same path changes nothing; another path stops the old listener and
    // closes its clients first.
    if (listener.path == path) return true;
    Stop();
  }
  std::string error;
  if (!PrepareSocketPath(path, &error)) {
    Log("not listening at " + path + ": " + error);
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Log(std::string("socket: ") + std::strerror(errno));
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the closing zero as well; path and zero together must fit into sun_path, which has 108
  // bytes on Linux.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // The socket's own mode narrows the file bind makes; nobody can connect
  // before listen, by which time chmod has run too.
  ::fchmod(fd, 0600);
  struct stat info;
  // The order matters: bind creates the file, chmod narrows it, lstat notes its identity for
  // RemoveSocketFile, and only listen lets clients in. The chain stops at the first failure, so
  // errno belongs to that call.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 ||
      ::listen(fd, kBacklog) != 0) {
    // Logged before close, which could change errno.
    Log("not listening at " + path + ": " + std::strerror(errno));
    ::close(fd);
    return false;
  }
  listener.fd = fd;
  listener.path = path;
  listener.device = info.st_dev;
  listener.inode = info.st_ino;
  listener.source = MainRunLoop::Get().AddFdSource(fd, AcceptClients);
  return true;
}

void ControlServer::Stop() {
  Listener& listener = GetListener();
  if (listener.fd < 0) return;
  MainRunLoop::Get().RemoveFdSource(listener.source);
  ::close(listener.fd);
  listener.fd = -1;
  RemoveSocketFile(listener);
  // Each Close posts an erase by number. By then the map is empty, and since numbers are not
  // restarted, a late erase cannot hit a client of a new listener.
  auto connections = std::move(listener.connections);
  listener.connections.clear();
  for (auto& entry : connections) entry.second->Close();
}

bool ControlServer::IsRunning() { return GetListener().fd >= 0; }

void ControlServer::HandleLine(const std::string& line, ControlReply reply) {
  Json::Value request;
  std::string error;
  if (!Parse(line, &request, &error)) {
    reply.Error("bad JSON: " + error);
    return;
  }
  // The object test comes first, because JsonCpp does not allow looking up a name in an array or a
  // number.
  if (!request.isObject() || !request["cmd"].isString()) {
    reply.Error("a request is a JSON object with a \"cmd\" text");
    return;
  }
  const std::string command = request["cmd"].asString();
  Handler handler;
  {
    Handlers& handlers = GetHandlers();
    std::lock_guard<std::mutex> guard(handlers.lock);
    auto it = handlers.by_name.find(command);
    // The handler is copied so that it runs without the lock; it may then register or unregister
    // commands itself without a deadlock.
    if (it != handlers.by_name.end()) handler = it->second;
  }
  if (!handler) {
    reply.Error("unknown command: " + command);
    return;
  }
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  try {
    handler(request, reply);
  } catch (const std::exception& e) {
    // If the handler had answered before it threw, this error is ignored and the first answer
    // stands.
    reply.Error(std::string("the command failed: ") + e.what());
  }
  pool->release();
}

}  // namespace platform
