/*
 * Decides whether a new Unix socket may take a path, and clears away a leftover one. The checks
 * run in order: length, file kind, owner, then a trial connection, and the file is unlinked only
 * after each has passed. A refusal leaves the file in place and puts the reason in the caller's
 * string.
 */
#include "SocketPath.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Whether a program accepts connections on the socket at `path`.
bool IsServed(const std::string& path) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy includes the terminating null and relies on PrepareSocketPath having refused paths
  // that would not fit.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int result = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(probe);
  // A full backlog (EAGAIN) still means somebody listens.
  return result == 0 || error == EAGAIN || error == EINPROGRESS;
}

}  // namespace

bool PrepareSocketPath(const std::string& path, std::string* error) {
  if (path.empty() || path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    *error = "the path is empty or too long for a socket";
    return false;
  }
  struct stat info;
  // lstat does not follow links, so a symlink to a socket is refused below as no socket.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    *error = std::string("cannot look at the path: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISSOCK(info.st_mode)) {
    *error = "the path exists and is not a socket";
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    *error = "the socket there belongs to another user";
    return false;
  }
  if (IsServed(path)) {
    *error = "another program serves the socket there";
    return false;
  }
  // ENOENT counts as success: someone else removed the file first, and the path is free either
  // way.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    *error = std::string("cannot remove the stale socket: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
