/*
 * Runs body data through a client's filter and appends what it writes to the caller's string. Push
 * is meant for each piece in order and Finish for the end; both reuse buffer_, which is emptied
 * into the output before the filter is called again.
 */
#include "net/ResponseFilterDriver.h"

#include "framework/FrameworkLog.h"

namespace cef_webkit {

namespace {
// A filter that keeps writing with no input left is cut off here.
constexpr int kMaxFinalCalls = 100000;
}  // namespace

ResponseFilterDriver::ResponseFilterDriver(CefRefPtr<CefResponseFilter> filter)
    : filter_(filter), buffer_(kOutputSize) {}

bool ResponseFilterDriver::Push(const char* data, size_t size, std::string* out) {
  size_t offset = 0;
  while (offset < size) {
    size_t read = 0;
    size_t written = 0;
    const cef_response_filter_status_t status =
        filter_->Filter(const_cast<char*>(data + offset), size - offset, read, buffer_.data(),
                        buffer_.size(), written);
    if (status == RESPONSE_FILTER_ERROR) return false;
    // The counts come from the filter and are clamped: a larger one would make append read past
    // buffer_, or move offset past the input.
    if (written > buffer_.size()) written = buffer_.size();
    out->append(buffer_.data(), written);
    if (read > size - offset) read = size - offset;
    offset += read;
    // A call that only writes is progress and the loop goes on; one that does neither would repeat
    // for ever.
    if (read == 0 && written == 0) {
      cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                                         "response filter took no input: the rest is dropped");
      return true;
    }
  }
  return true;
}

bool ResponseFilterDriver::Finish(std::string* out) {
  for (int call = 0; call < kMaxFinalCalls; ++call) {
    size_t read = 0;
    size_t written = 0;
    const cef_response_filter_status_t status =
        filter_->Filter(nullptr, 0, read, buffer_.data(), buffer_.size(), written);
    if (status == RESPONSE_FILTER_ERROR) return false;
    if (written > buffer_.size()) written = buffer_.size();
    out->append(buffer_.data(), written);
    // With 150 KB pending, calls may give 64, 64 and 22 KB; the loop then ends on DONE or on an
    // empty fourth call.
    if (status == RESPONSE_FILTER_DONE || written == 0) return true;
  }
  return true;
}

}  // namespace cef_webkit
