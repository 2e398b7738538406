/*
 * Runs one end of a socket: senders write under a lock while a reader thread feeds received bytes
 * to a decoder and passes completed frames to the delegate. Both sides share open_: whoever clears
 * it shuts the socket down, which wakes the reader, and the reader finishes by calling on_closed.
 */
#include "framework/browser/Channel.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include "framework/FrameworkLog.h"

namespace cef_framework {

Channel::Channel(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

Channel::~Channel() {
  Close();
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id()) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }
  ::close(fd_);
}

void Channel::Start(Delegate delegate) {
  // Set before the thread starts, so the reader can use it without a lock.
  delegate_ = std::move(delegate);
  reader_ = std::thread(&Channel::ReadLoop, this);
}

bool Channel::Send(uint8_t kind, const std::string& payload) {
  if (payload.size() + 1 > FrameDecoder::kMaxFrameBytes) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        name_ + ": message too large to send (" +
                            std::to_string(payload.size()) + " bytes)");
    return false;
  }
  return WriteAll(FrameDecoder::Encode(kind, payload));
}

bool Channel::SendRaw(const std::string& bytes) { return WriteAll(bytes); }

bool Channel::WriteAll(const std::string& bytes) {
  // Held for the whole loop, since send may take only part of the bytes and another sender's frame
  // could land in between.
  std::lock_guard<std::mutex> guard(write_lock_);
  if (!open_) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count =
        ::send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

void Channel::Close() {
  // Only the first caller shuts the socket down. The descriptor stays open until the destructor,
  // so its number is not reused under a reader still in recv.
  if (open_.exchange(false)) ::shutdown(fd_, SHUT_RDWR);
}

void Channel::ReadLoop() {
  FrameDecoder decoder;
  bool broken = false;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t count = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // EOF or a reset: the other side is gone (or we closed).
      broken = open_.load();
      break;
    }
    if (!decoder.Feed(buffer, static_cast<size_t>(count))) {
      FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                          name_ + ": malformed frame refused (" + decoder.error() +
                              "); closing the channel");
      broken = true;
      break;
    }
    ChannelFrame frame;
    bool refused = false;
    // One recv can bring several frames or only part of one: hand on the complete ones, then read
    // more.
    while (!refused && decoder.Next(&frame)) {
      const int kind = frame.kind;
      if (!delegate_.on_frame(std::move(frame))) {
        FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                            name_ + ": malformed message of kind " + std::to_string(kind) +
                                " refused; closing the channel");
        refused = true;
      }
    }
    if (refused) {
      broken = true;
      break;
    }
  }
  // Comes after broken is settled, because it clears open_, which tells a local Close from a lost
  // peer.
  Close();
  if (delegate_.on_closed) delegate_.on_closed(broken);
}

}  // namespace cef_framework
