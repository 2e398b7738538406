// Starts a copy of the real bundle's main program the way a user would, with
// its own HOME, and reads back what it left behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace e2e {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class BundleProcess {
 public:
  // `executable` is the program to start; `home` becomes its HOME.
  BundleProcess(std::string executable, std::string home);
  ~BundleProcess();

  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  // Leaves `name` out of the program's environment.
  void UnsetEnv(const std::string& name) { unset_.insert(name); }
  // The program starts with `sig` blocked and already pending, as when it
  // arrives right at exec time.
  void SetPendingSignalAtExec(int sig) { pending_signal_ = sig; }
  bool Start(const std::vector<std::string>& args);
  pid_t pid() const { return pid_; }
  void Signal(int sig);
  // Waits for the exit; returns the exit code, or -1 on a time-out or a
  // death by signal (then `signal_out` holds the signal).
  int Wait(std::chrono::seconds timeout, int* signal_out = nullptr);
  const std::string& output_path() const { return output_path_; }

 private:
  std::string executable_;
  std::string home_;
  std::string output_path_;
  std::map<std::string, std::string> env_;
  std::set<std::string> unset_;
  int pending_signal_ = 0;
  pid_t pid_ = -1;
};

// Polls `condition` until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout);

std::string ReadFile(const std::string& path);
// Every regular file below `root`, recursively.
std::vector<std::string> ListFiles(const std::string& root);
// Copies a folder tree, keeping modes and symbolic links.
bool CopyTree(const std::string& from, const std::string& to);

}  // namespace e2e
