// The plug-in's own log: one file per process, written by a background
// writer from a queue so that callers never wait for the disk.
#ifndef PLUGIN_SIMPLELOGGER_H_
#define PLUGIN_SIMPLELOGGER_H_

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>

extern const char* const LogSeverityNames[4];

class SimpleLogger {
 public:
  static const int32_t kDefaultSizeCap = 10000000;
  static const int kMaxFormattedLen = 1022;

  SimpleLogger();
  ~SimpleLogger();
  SimpleLogger(const SimpleLogger&) = delete;
  SimpleLogger& operator=(const SimpleLogger&) = delete;

  void StartLogging(const char* pfLogDirName, bool flush_each_line);
  void Log(const char* severity, const char* file, int line, const char* function,
           const char* format, ...) __attribute__((format(printf, 6, 7)));
  void PutMsg(const std::string& text);
  void QuitLogging();
  void Flush();
  bool Open();
  void Close();
  const std::string& Hostname();
  // "mm dd yyyy hh:mm:ss" into buffer (at least 24 bytes); its length plus
  // 1, or -1 when the time cannot be read.
  int GetDateTimeInfo(char* buffer, size_t size);
  size_t WriteLogInfo(const std::string& text);

  const std::string& log_path() const { return log_path_; }
  void set_size_cap(int32_t cap) { size_cap_ = cap; }

 private:
  void Create();
  void SetLogFile(const char* folder);
  void Logging();
  bool WriteQueued(const std::string& line);

  std::string log_path_;
  FILE* file_ = nullptr;
  int32_t size_cap_ = kDefaultSizeCap;
  int32_t bytes_written_ = 0;
  bool stopping_ = true;
  std::mutex queue_lock_;
  std::condition_variable queue_cond_;
  std::list<std::string> queue_;
  size_t queue_count_ = 0;
  std::mutex writer_lock_;
  std::condition_variable writer_finished_;
  bool writer_running_ = false;
  bool writer_ended_ = false;  // guarded by queue_lock_: later lines are dropped
  bool flush_each_line_ = false;
  std::string host_name_;
};

// The process's logger; null while logging is off.
extern SimpleLogger* logger;

// Formatted lines under the calling function's name, or an explicit one.
#define VLOG_AS(severity, function, ...) \
  do {                                   \
    if (logger) logger->Log(severity, __FILE__, __LINE__, function, __VA_ARGS__); \
  } while (0)
#define VLOG(severity, ...) VLOG_AS(severity, __FUNCTION__, __VA_ARGS__)

#endif  // PLUGIN_SIMPLELOGGER_H_
