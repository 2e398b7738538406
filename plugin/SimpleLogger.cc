/*
 * Collects log lines from any thread in a queue and has one detached writer thread append them to
 * a file. Log formats a line, PutMsg queues it, and Logging takes it off and writes it.
 * queue_lock_ guards the queue, stopping_ and writer_ended_, while writer_lock_ guards
 * writer_running_, which QuitLogging waits on so that the object outlives the thread. Lines queued
 * before StartLogging are kept until the writer runs. Once the writer has ended, through a quit,
 * the size cap or a failed write, it cannot be started again.
 */
#include "SimpleLogger.h"

#include <pthread.h>
#include <sys/time.h>
#include <sys/utsname.h>

#include <cassert>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <thread>

const char* const LogSeverityNames[4] = {"INFO", "WARNING", "ERROR", "FATAL"};

SimpleLogger* logger = nullptr;

namespace {

std::string NodeName() {
  struct utsname name;
  if (uname(&name) != 0) return "";
  return name.nodename;
}

const char* BaseName(const char* path) {
  if (!path) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool LocalNow(struct tm* out) {
  time_t now = time(nullptr);
  return localtime_r(&now, out) != nullptr;
}

}  // namespace

SimpleLogger::SimpleLogger() { Create(); }

SimpleLogger::~SimpleLogger() {
  // The writer uses the members and the file, so it must be finished before anything is closed or
  // destroyed.
  QuitLogging();
  Close();
}

// Queues the file's heading from the constructor, which puts it ahead of every logged line.
void SimpleLogger::Create() {
  struct tm t;
  // Zeroed so that the fields are defined even if the local time cannot be read.
  std::memset(&t, 0, sizeof(t));
  LocalNow(&t);
  char header[512];
  std::snprintf(header, sizeof(header),
                "Log file created at: %04d/%2d/%2d %2d:%2d:%2d\n"
                "Running on machine: %s\n"
                "Log line format: [IWEF]|mm dd yyyy hh:mm:ss|threadid|file:line|fuction:msg\n\n",
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                Hostname().c_str());
  PutMsg(header);
}

const std::string& SimpleLogger::Hostname() {
  // Looked up once and then kept; the fallback text is kept too, so a failed lookup is not
  // repeated.
  if (host_name_.empty()) {
    host_name_ = NodeName();
    if (host_name_.empty()) host_name_ = "(unknown)";
  }
  return host_name_;
}

void SimpleLogger::SetLogFile(const char* folder) {
  struct tm t;
  std::memset(&t, 0, sizeof(t));
  LocalNow(&t);
  // The number after "Pid_" is the calling thread's pthread id cut to 32 signed bits, so it can be
  // negative.
  const int32_t thread = static_cast<int32_t>(static_cast<uint32_t>(pthread_self()));
  char name[512];
  // %2d pads with a space, so a month of 3 puts " 3" into the file name.
  std::snprintf(name, sizeof(name), "%04d-%2d-%2d_%2d-%2d-%2d_Pid_%d_%s.log", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, thread,
                NodeName().c_str());
  log_path_ = std::string(folder) + "/" + name;
}

void SimpleLogger::StartLogging(const char* pfLogDirName, bool flush_each_line) {
  assert(pfLogDirName != nullptr && "pfLogDirName!=nullptr");
  if (!pfLogDirName) return;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    // stopping_ is true until the first start, so false here means a writer was already started.
    // writer_ended_ rules out a restart after a quit.
    if (!stopping_ || writer_ended_) return;  // one writer per logger
  }
  // The path and the flush flag are set before the thread exists, since the writer reads them
  // without a lock.
  SetLogFile(pfLogDirName);
  flush_each_line_ = flush_each_line;
  {
    // Marked before the thread exists so that a quit right after the start
    // still waits for the writer.
    std::lock_guard<std::mutex> lock(writer_lock_);
    writer_running_ = true;
  }
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    // Must come before the thread starts, or the writer would see a stop request, empty the queue
    // and end at once.
    stopping_ = false;
  }
  std::thread(&SimpleLogger::Logging, this).detach();
}

int SimpleLogger::GetDateTimeInfo(char* buffer, size_t size) {
  struct tm t;
  if (!buffer || size == 0 || !LocalNow(&t)) return -1;
  int n = std::snprintf(buffer, size, "%02u %02u %4u %02u:%02u:%02u",
                        static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday),
                        static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_hour),
                        static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec));
  // A four-digit year gives 19 characters and so returns 20. snprintf reports the full length even
  // when the buffer was too small for it.
  return n < 0 ? -1 : n + 1;
}

void SimpleLogger::Log(const char* severity, const char* file, int line, const char* function,
                       const char* format, ...) {
  // Longer messages are cut to kMaxFormattedLen characters; the extra byte holds the terminator.
  char message[kMaxFormattedLen + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  char date[64];
  if (GetDateTimeInfo(date, sizeof(date)) < 0) date[0] = '\0';
  // "ERROR" becomes E; a null or empty severity is logged as I.
  const char letter = severity && severity[0] ? severity[0] : 'I';
  std::string text;
  text.reserve(std::strlen(message) + 128);
  char prefix[96];
  std::snprintf(prefix, sizeof(prefix), "%c|%s|%5u|", letter, date,
                static_cast<uint32_t>(pthread_self()));
  text += prefix;
  text += BaseName(file);
  text += ":" + std::to_string(line) + "|";
  text += function ? function : "";
  text += ":";
  text += message;
  text += "\n";
  PutMsg(text);
}

void SimpleLogger::PutMsg(const std::string& text) {
  std::lock_guard<std::mutex> lock(queue_lock_);
  // No one would take the line off any more, so the queue would only grow.
  if (writer_ended_) return;
  queue_.push_back(text);
  ++queue_count_;
  queue_cond_.notify_one();
}

// Asks the writer to drain the queue and waits for its end. It returns at once if logging was
// never started or a quit was already requested.
void SimpleLogger::QuitLogging() {
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    if (stopping_) return;
    stopping_ = true;
    queue_cond_.notify_all();
  }
  // queue_lock_ is released by now, because the writer needs it to finish. The predicate also
  // covers a writer that ended before the wait began.
  std::unique_lock<std::mutex> lock(writer_lock_);
  writer_finished_.wait(lock, [this] { return !writer_running_; });
}

bool SimpleLogger::Open() {
  // Append mode keeps what the file already holds. If opening fails, file_ stays null and the
  // first WriteQueued ends the writer.
  if (!file_) file_ = std::fopen(log_path_.c_str(), "at+");
  return file_ != nullptr;
}

void SimpleLogger::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

size_t SimpleLogger::WriteLogInfo(const std::string& text) {
  if (!file_) return 0;
  size_t written = std::fwrite(text.data(), 1, text.size(), file_);
  if (flush_each_line_) std::fflush(file_);
  return written;
}

// Writes one line taken off the queue; false ends the writer.
bool SimpleLogger::WriteQueued(const std::string& line) {
  if (!file_) return false;
  // Checked before writing, in 64 bits so the sum cannot overflow. With a cap of 10000000 and
  // 9999900 bytes written, a line of 100 bytes still fits and one of 101 ends the writer. A cap of
  // 0 or less means no limit, and only bytes written by this logger count.
  if (size_cap_ > 0 && static_cast<int64_t>(bytes_written_) + static_cast<int64_t>(line.size()) >
                           size_cap_)
    return false;
  size_t written = WriteLogInfo(line);
  if (written == 0) return false;
  bytes_written_ += static_cast<int32_t>(written);
  std::fflush(file_);
  return true;
}

// Takes no lock itself: the caller must hold queue_lock_, as Logging does. It stops at the first
// line that cannot be written.
void SimpleLogger::Flush() {
  while (!queue_.empty()) {
    std::string line = std::move(queue_.front());
    queue_.pop_front();
    --queue_count_;
    if (!WriteQueued(line)) return;
  }
}

// Body of the writer thread. It holds queue_lock_ during file writes too and gives it up only
// inside wait, so PutMsg blocks while a line is being written.
void SimpleLogger::Logging() {
  Open();
  {
    std::unique_lock<std::mutex> lock(queue_lock_);
    for (;;) {
      // Tested before the empty check, so lines queued ahead of a quit are still written.
      if (stopping_) {
        Flush();
        break;
      }
      if (queue_.empty()) {
        queue_cond_.wait(lock);
        // Goes back to the top because a wake-up may mean a new line, a stop request or nothing at
        // all.
        continue;
      }
      std::string line = std::move(queue_.front());
      queue_.pop_front();
      --queue_count_;
      if (!WriteQueued(line)) break;
    }
    // Set under the same lock that clears the queue, so no line can slip in between and be left
    // behind.
    writer_ended_ = true;
    queue_.clear();
    queue_count_ = 0;
    Close();
  }
  std::lock_guard<std::mutex> lock(writer_lock_);
  writer_running_ = false;
  // Notified with writer_lock_ held: the thread in QuitLogging cannot return and destroy the
  // members until this one lets go of the lock.
  writer_finished_.notify_all();
}
