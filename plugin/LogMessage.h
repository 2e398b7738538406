// Stream-style log records: text collected in a fixed buffer and queued on
// the logger as one line when the record ends.
#ifndef PLUGIN_LOGMESSAGE_H_
#define PLUGIN_LOGMESSAGE_H_

#include <ctime>
#include <ostream>
#include <streambuf>

#include "SimpleLogger.h"

namespace BaseLogging {

// Writes into a fixed buffer; characters past its end are dropped silently.
class LogStreamBuf : public std::streambuf {
 public:
  LogStreamBuf(char* buffer, size_t length) { setp(buffer, buffer + length); }
  size_t used() const { return static_cast<size_t>(pptr() - pbase()); }
  void Rewind(size_t keep) {
    setp(pbase(), epptr());
    pbump(static_cast<int>(keep));
  }

 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

}  // namespace BaseLogging

class LogMessage {
 public:
  static const int kMaxLogMessageLen = 3000;

  class LogStream : public std::ostream {
   public:
    LogStream(char* buffer, size_t length) : std::ostream(nullptr), buf_(buffer, length) {
      rdbuf(&buf_);
    }
    size_t used() const { return buf_.used(); }
    void Rewind(size_t keep) { buf_.Rewind(keep); }

   private:
    BaseLogging::LogStreamBuf buf_;
  };

  struct LogMessageData {
    LogMessageData();
    int preserved_errno = 0;
    char message_text[kMaxLogMessageLen];
    LogStream stream;
    int severity = 0;
    int line = 0;
    time_t timestamp = 0;
    struct tm tm_time;
    size_t num_prefix_chars = 0;
    size_t num_chars_to_log = 0;
    const char* basename = "";
    const char* fullname = "";
  };

  LogMessage(int severity, const char* file, int line, const char* function);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& Stream();
  // Queues the line so far; the record goes on.
  void Flush();

 private:
  void Complete();

  LogMessageData* data_;
};

// A stream record at INFO under the calling function's name, skipped while
// logging is off.
#define VLOG_STREAM() \
  if (!logger) {      \
  } else              \
    LogMessage(0, __FILE__, __LINE__, __FUNCTION__).Stream()

#endif  // PLUGIN_LOGMESSAGE_H_
