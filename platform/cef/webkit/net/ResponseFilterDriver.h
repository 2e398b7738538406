// Drives one response filter over a body (IO thread). Each piece of the
// body goes in until the filter has taken all of it; the output comes out
// through a buffer of kOutputSize bytes per call. After the last piece the
// filter is called with no input until it answers RESPONSE_FILTER_DONE, or
// until a call writes nothing (the filter has nothing more to give).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "include/cef_response_filter.h"

namespace cef_webkit {

class ResponseFilterDriver {
 public:
  static constexpr size_t kOutputSize = 64 * 1024;

  explicit ResponseFilterDriver(CefRefPtr<CefResponseFilter> filter);

  // False on the filter's error: the body stops there.
  bool Push(const char* data, size_t size, std::string* out);
  bool Finish(std::string* out);

 private:
  CefRefPtr<CefResponseFilter> filter_;
  std::vector<char> buffer_;
};

}  // namespace cef_webkit
