/*
 * Builds a log line in a fixed buffer and hands it to the logger when the record is flushed or
 * destroyed. The constructor writes the prefix, the caller streams text after it, and Complete
 * ends the line and queues it.
 */
#include "LogMessage.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Room is kept for the closing newline and terminator.
const size_t kStreamLimit = LogMessage::kMaxLogMessageLen - 2;
}  // namespace

LogMessage::LogMessageData::LogMessageData() : stream(message_text, kStreamLimit) {
  std::memset(&tm_time, 0, sizeof(tm_time));
}

LogMessage::LogMessage(int severity, const char* file, int line, const char* function)
    : data_(new LogMessageData) {
  // Taken before the time and formatting calls, which may change errno; the destructor puts a
  // nonzero value back.
  data_->preserved_errno = errno;
  data_->severity = severity < 0 || severity > 3 ? 0 : severity;
  data_->line = line;
  data_->timestamp = time(nullptr);
  localtime_r(&data_->timestamp, &data_->tm_time);
  data_->fullname = file ? file : "";
  const char* slash = std::strrchr(data_->fullname, '/');
  data_->basename = slash ? slash + 1 : data_->fullname;
  const struct tm& t = data_->tm_time;
  char prefix[96];
  std::snprintf(prefix, sizeof(prefix), "%c|%02d %02d %04d %02d:%02d:%02d|%5u|",
                LogSeverityNames[data_->severity][0], t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<uint32_t>(pthread_self()));
  data_->stream << prefix << data_->basename << ':' << line << '|' << (function ? function : "")
                << ':';
  // Flush rewinds to this mark, so the next line of the record starts with the same prefix.
  data_->num_prefix_chars = data_->stream.used();
}

LogMessage::~LogMessage() {
  Complete();
  if (data_->preserved_errno != 0) errno = data_->preserved_errno;
  delete data_;
}

std::ostream& LogMessage::Stream() { return data_->stream; }

void LogMessage::Flush() {
  Complete();
  data_->stream.Rewind(data_->num_prefix_chars);
}

// The stream stops at 2998 characters, so in the fullest case the newline goes to index 2998 and
// the terminator to 2999, the last of the 3000. Without a logger the line is dropped.
void LogMessage::Complete() {
  size_t length = data_->stream.used();
  if (length == 0 || data_->message_text[length - 1] != '\n') data_->message_text[length++] = '\n';
  data_->message_text[length] = '\0';
  data_->num_chars_to_log = length;
  if (logger) logger->PutMsg(std::string(data_->message_text, length));
}
