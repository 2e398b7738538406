/*
 * Relays bytes between two sockets on the calling thread. Whatever is read from one side is
 * written to the other in full before the next read, so a slow receiver holds back the sender. The
 * function returns on a close, an error or the stop flag, and leaves closing the sockets to the
 * caller.
 */
#include "net/SocketPipe.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "Poco/Net/NetException.h"

namespace cef_webkit {

namespace {

// Bounds how long a wait on two idle sockets can miss a change of `stopping`.
constexpr int kPollMs = 200;
constexpr int kBufferSize = 64 * 1024;

bool SendAll(Poco::Net::StreamSocket& to, const char* data, int size) {
  while (size > 0) {
    // One call may take only part of the data, so the rest is offered again.
    const int sent = to.sendBytes(data, size);
    if (sent <= 0) return false;
    data += sent;
    size -= sent;
  }
  return true;
}

}  // namespace

void PipeSockets(Poco::Net::StreamSocket& a, Poco::Net::StreamSocket& b,
                 const std::string& first_to_b, const std::atomic<bool>& stopping) {
  std::vector<char> buffer(kBufferSize);
  try {
    if (!first_to_b.empty() &&
        !SendAll(b, first_to_b.data(), static_cast<int>(first_to_b.size()))) {
      return;
    }
    Poco::Net::StreamSocket* sockets[2] = {&a, &b};
    while (!stopping) {
      pollfd fds[2] = {{a.impl()->sockfd(), POLLIN, 0}, {b.impl()->sockfd(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, kPollMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return;
      for (int side = 0; side < 2; ++side) {
        // A hang-up or error is also read: remaining bytes still get through, then receiveBytes
        // returns 0 or throws and the pipe ends.
        if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const int got = sockets[side]->receiveBytes(buffer.data(), kBufferSize);
        if (got <= 0 || !SendAll(*sockets[1 - side], buffer.data(), got)) return;
      }
    }
  } catch (const Poco::Exception&) {
    // Either side went away: the pipe ends.
  }
}

}  // namespace cef_webkit
