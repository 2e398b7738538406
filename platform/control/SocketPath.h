// Making room for the control socket at a path.
#pragma once

#include <string>

namespace platform {

// True when `path` is free for a new socket: nothing there, or a stale
// socket of this user (removed here). False with `error` set for a path too
// long for a socket, any other file, another user's socket, or a socket
// that a program still serves.
bool PrepareSocketPath(const std::string& path, std::string* error);

}  // namespace platform
