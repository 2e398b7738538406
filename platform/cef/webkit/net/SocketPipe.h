// Bytes both ways between two connected sockets until either side closes or
// the proxy stops (a connection thread of the proxy).
#pragma once

#include <atomic>
#include <string>

#include "Poco/Net/StreamSocket.h"

namespace cef_webkit {

// `first_to_b` is sent to `b` before piping starts.
void PipeSockets(Poco::Net::StreamSocket& a, Poco::Net::StreamSocket& b,
                 const std::string& first_to_b, const std::atomic<bool>& stopping);

}  // namespace cef_webkit
