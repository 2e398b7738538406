// Requests the program loads with a method, headers and a body of its own
// (CefFrame::LoadRequest). The engine's load API sends a plain GET, so the
// load carries a one-time token in a header of its own; the proxy takes
// the request back by that token and sends it in place of the engine's.
// Any thread; one lock.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "include/cef_request.h"

namespace cef_webkit {

constexpr char kLoadRequestHeader[] = "X-Vantir-Load-Request";

struct LoadOverride {
  int browser_id = 0;
  std::string method;
  CefRequest::HeaderMap headers;
  bool has_body = false;
  std::string body;
};

class LoadRequests {
 public:
  static LoadRequests& Get();

  // The token for `load`, unguessable; "" when no random source answered.
  std::string Add(LoadOverride load);
  // Hands out the load once, and only to a request of the browser it was
  // made for.
  bool Take(const std::string& token, int browser_id, LoadOverride* load);

  // The request's method, headers and body bytes in `load` (file elements
  // are not sent: logged).
  static LoadOverride Read(CefRefPtr<CefRequest> request);
  // `headers` with every header `load` names replaced by the load's.
  static CefRequest::HeaderMap Merge(const CefRequest::HeaderMap& headers,
                                     const LoadOverride& load);

 private:
  struct Entry {
    std::string token;
    LoadOverride load;
  };
  // Loads the engine dropped before they reached the proxy are forgotten
  // after this many newer ones.
  static constexpr size_t kKept = 32;

  std::mutex lock_;
  std::deque<Entry> entries_;
};

}  // namespace cef_webkit
