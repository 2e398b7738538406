/*
 * Received bytes go from OnReadable through Consume into a queue of lines, which ProcessLines
 * hands to ControlServer::HandleLine until a request stays unanswered. OnAnswer writes the reply
 * and calls ProcessLines again, which also decides whether the socket is watched. A shared_ptr
 * must own the connection before Open, because the callbacks keep weak references to it; an answer
 * that comes after its end is dropped.
 */
#include "ControlConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ControlServer.h"

namespace platform {

namespace {

// Most bytes taken from the socket in one turn of the loop, so one busy
// client cannot hold the loop.
constexpr std::size_t kReadPerTurn = 1 << 20;
// How long an answer may wait for a client that does not read.
constexpr int kWriteTimeoutMs = 5000;

std::string Serialize(const Json::Value& answer) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, answer) + "\n";
}

// The carriage return counts as blank, so an empty line ending in CRLF is skipped too.
bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

ControlConnection::ControlConnection(int fd, std::function<void()> on_closed)
    : fd_(fd), on_closed_(std::move(on_closed)) {}

ControlConnection::~ControlConnection() {
  Watch(false);
  if (fd_ >= 0) ::close(fd_);
}

void ControlConnection::Open() { Watch(true); }

void ControlConnection::Watch(bool on) {
  if (on == watching_ || (on && closed_)) return;
  watching_ = on;
  if (on) {
    // Asked for only when switching on: the destructor calls Watch(false), and shared_from_this
    // would throw there.
    std::weak_ptr<ControlConnection> weak = shared_from_this();
    source_ = MainRunLoop::Get().AddFdSource(fd_, [weak] {
      if (auto connection = weak.lock()) connection->OnReadable();
    });
  } else {
    MainRunLoop::Get().RemoveFdSource(source_);
  }
}

void ControlConnection::Close() {
  if (closed_) return;
  closed_ = true;
  // The source goes before the descriptor is closed, since the system may give the same number to
  // the next file opened.
  Watch(false);
  ::close(fd_);
  fd_ = -1;
  lines_.clear();
  if (on_closed_) on_closed_();
}

void ControlConnection::OnReadable() {
  auto self = shared_from_this();
  char chunk[64 * 1024];
  std::size_t taken = 0;
  // With 64 KiB chunks the limit is reached after 16 full reads.
  while (taken < kReadPerTurn) {
    const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got > 0) {
      Consume(chunk, static_cast<std::size_t>(got));
      taken += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Lines already queued are still run and answered, as a client may have closed only its
    // sending side. A last line without a newline is never run.
    peer_gone_ = true;  // end of stream or a broken connection
    Watch(false);
    break;
  }
  ProcessLines();
}

void ControlConnection::Consume(const char* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const void* found = std::memchr(data + at, '\n', size - at);
    const std::size_t end = found ? static_cast<const char*>(found) - data : size;
    const std::size_t next = found ? end + 1 : size;
    if (skipping_) {
      if (found) skipping_ = false;
      at = next;
      continue;
    }
    // Text after the last newline waits for more: "ab\ncd" queues "ab" and leaves "cd" in
    // partial_.
    partial_.append(data + at, end - at);
    if (partial_.size() > ControlServer::kMaxLineBytes) {
      // The marker takes the line's place in the queue, so its error is answered in order.
      // Swapping gives back the large buffer, which clear() may keep.
      lines_.push_back(Line{std::string(), true});
      std::string().swap(partial_);
      skipping_ = !found;
    } else if (found) {
      lines_.push_back(Line{std::move(partial_), false});
      partial_.clear();
    }
    at = next;
  }
}

void ControlConnection::ProcessLines() {
  // A handler that answers at once gets here again through OnAnswer. The inner call returns and
  // the outer loop takes the next line, so a long queue does not deepen the stack.
  if (processing_ || closed_) return;
  auto self = shared_from_this();
  processing_ = true;
  while (!busy_ && !closed_ && !lines_.empty()) {
    Line line = std::move(lines_.front());
    lines_.pop_front();
    if (line.too_long) {
      Json::Value answer(Json::objectValue);
      answer["ok"] = false;
      answer["error"] = "request line longer than 1 MiB";
      if (!Write(answer)) Close();
      continue;
    }
    if (IsBlank(line.text)) continue;
    // Set before the call, because the answer may arrive inside HandleLine and clear it.
    busy_ = true;
    std::weak_ptr<ControlConnection> weak = self;
    ControlServer::HandleLine(line.text, ControlReply([weak](const Json::Value& answer) {
                                if (auto connection = weak.lock()) connection->OnAnswer(answer);
                              }));
  }
  processing_ = false;
  if (closed_) return;
  // With an answer still pending the connection stays open; OnAnswer comes back here to close it.
  if (peer_gone_ && !busy_) {
    Close();
    return;
  }
  // While an answer is pending, the socket's own buffer holds further requests.
  Watch(!busy_ && !peer_gone_);
}

void ControlConnection::OnAnswer(const Json::Value& answer) {
  if (closed_) return;
  busy_ = false;
  if (!Write(answer)) {
    Close();
    return;
  }
  ProcessLines();
}

bool ControlConnection::Write(const Json::Value& answer) {
  const std::string text = Serialize(answer);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n =
        ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      // The main loop stands still during this wait. The limit applies to each wait, so a slow
      // client that keeps reading is not cut off after five seconds in total.
      if (::poll(&ready, 1, kWriteTimeoutMs) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace platform
