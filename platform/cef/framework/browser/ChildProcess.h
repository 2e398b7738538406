// A helper process started by the framework: spawned with an argument vector
// (no shell) and the child's end of the channel as descriptor 3. Reaped
// exactly once, whoever asks first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cef_framework {

class ChildProcess {
 public:
  static constexpr int kChannelDescriptor = 3;

  // Null (and logged) when the program cannot be started.
  static std::shared_ptr<ChildProcess> Launch(const std::vector<std::string>& argv,
                                              int channel_fd);

  pid_t pid() const { return pid_; }
  // SIGKILL unless already reaped.
  void Kill();
  // Waits up to `grace` for the process to end, then kills it and waits for
  // that. Returns the wait status; safe from several threads.
  int Reap(std::chrono::milliseconds grace);
  bool IsReaped();

  explicit ChildProcess(pid_t pid) : pid_(pid) {}

 private:
  // Callers hold lock_; true once reaped.
  bool TryReapLocked();

  const pid_t pid_;
  std::mutex lock_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace cef_framework
