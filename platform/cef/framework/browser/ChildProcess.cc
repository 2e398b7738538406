/*
 * Starts a helper with posix_spawn and later collects its exit status. Kill, IsReaped and Reap all
 * take lock_ and go by reaped_, because a collected pid may be given to another process.
 * TryReapLocked is the one place that calls waitpid and stores the status.
 */
#include "framework/browser/ChildProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "framework/FrameworkLog.h"

extern char** environ;

namespace cef_framework {

constexpr int ChildProcess::kChannelDescriptor;

std::shared_ptr<ChildProcess> ChildProcess::Launch(const std::vector<std::string>& argv,
                                                   int channel_fd) {
  if (argv.empty()) return nullptr;
  // dup2 onto the same number would keep close-on-exec set.
  int source_fd = channel_fd;
  if (source_fd == kChannelDescriptor) {
    // Picks the lowest free descriptor from 4 up, so the copy cannot land on 3 again, and
    // close-on-exec keeps it out of the helper.
    source_fd = fcntl(channel_fd, F_DUPFD_CLOEXEC, kChannelDescriptor + 1);
    if (source_fd < 0) return nullptr;
  }
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which must stay unchanged until posix_spawn returns.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, source_fd, kChannelDescriptor);
  // A helper starts with no signal held back, whatever this thread blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Only the temporary copy is closed; channel_fd stays open and remains the caller's.
  if (source_fd != channel_fd) ::close(source_fd);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (error != 0) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "cannot start the helper " + argv[0] + ": " + strerror(error));
    return nullptr;
  }
  return std::make_shared<ChildProcess>(pid);
}

void ChildProcess::Kill() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!reaped_) ::kill(pid_, SIGKILL);
}

bool ChildProcess::TryReapLocked() {
  if (reaped_) return true;
  int status = 0;
  const pid_t result = ::waitpid(pid_, &status, WNOHANG);
  // ECHILD means there is no such child left to wait for; it counts as reaped with status 0. A
  // result of 0 means the helper is still running.
  if (result == pid_ || (result < 0 && errno == ECHILD)) {
    reaped_ = true;
    status_ = result == pid_ ? status : 0;
  }
  return reaped_;
}

bool ChildProcess::IsReaped() {
  std::lock_guard<std::mutex> guard(lock_);
  return TryReapLocked();
}

int ChildProcess::Reap(std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool killed = false;
  while (true) {
    {
      // The lock is held for one round and released before the sleep, so other threads can call
      // Kill or IsReaped meanwhile.
      std::lock_guard<std::mutex> guard(lock_);
      if (TryReapLocked()) return status_;
      // With a grace of 0 the first round still tries to reap, then kills at once. The signal is
      // sent once, and the loop goes on until the helper is collected.
      if (!killed && std::chrono::steady_clock::now() >= deadline) {
        FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                            "helper " + std::to_string(pid_) +
                                " did not end in time; killing it");
        ::kill(pid_, SIGKILL);
        killed = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace cef_framework
