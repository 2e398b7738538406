/*
 * Starts a program as a child with its own HOME, environment and output file, and offers the
 * polling and file helpers that tests use around it. Start forks and executes, Signal and Wait act
 * on the stored process id, and the destructor kills whatever Wait has not yet collected.
 * Temporary folders are removed and trees copied by running rm and cp as children.
 */
#include "BundleProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

// C linkage makes this the C library's own variable even though it is declared inside a namespace.
extern "C" char** environ;

TempDir::TempDir() {
  std::string pattern = "/tmp/vantir-e2e-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable buffer with a terminating zero. On
  // failure path_ stays empty.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("rm", "rm", "-rf", path_.c_str(), static_cast<char*>(nullptr));
    // Reached only if rm could not be executed; _exit ends the child without running the parent's
    // exit handlers.
    _exit(127);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

BundleProcess::BundleProcess(std::string executable, std::string home)
    : executable_(std::move(executable)), home_(std::move(home)) {
  output_path_ = home_ + "/process-output.txt";
}

BundleProcess::~BundleProcess() {
  if (pid_ > 0) {
    // After the kill, waitpid collects the child so that no zombie remains.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool BundleProcess::Start(const std::vector<std::string>& args) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Names set below are dropped here so that none appears twice. A name both set and unset ends
    // up set, because env_ is added afterwards.
    if (name == "HOME" || env_.count(name) || unset_.count(name)) continue;
    env_strings.push_back(entry);
  }
  env_strings.push_back("HOME=" + home_);
  for (const auto& entry : env_) env_strings.push_back(entry.first + "=" + entry.second);

  std::vector<std::string> argv_strings{executable_};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    const int out = open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    // Exit code 126 means the home folder could not be entered, and 127 below that the program
    // could not be executed.
    if (chdir(home_.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (auto& a : argv_strings) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // The signal is blocked before it is raised, or its default action could end the child here.
    // Both the mask and the pending signal survive execve.
    if (pending_signal_ != 0) {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, pending_signal_);
      sigprocmask(SIG_BLOCK, &blocked, nullptr);
      raise(pending_signal_);
    }
    execve(executable_.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // True means only that the fork worked; a failed exec shows up later as code 127 from Wait.
  return true;
}

void BundleProcess::Signal(int sig) {
  // The check matters: kill with -1 would signal every process the user may reach.
  if (pid_ > 0) kill(pid_, sig);
}

int BundleProcess::Wait(std::chrono::seconds timeout, int* signal_out) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // pid_ is kept on a time-out, so a later Wait or the destructor can still deal with the child.
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Once collected, the number may be given to another process and must not be signalled again.
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (signal_out && WIFSIGNALED(status)) *signal_out = WTERMSIG(status);
  return -1;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look catches a condition that came true during the final sleep; a zero time-out still
  // checks once.
  return condition();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> ListFiles(const std::string& root) {
  std::vector<std::string> files;
  DIR* dir = opendir(root.c_str());
  if (!dir) return files;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = root + "/" + name;
    struct stat st;
    // lstat does not follow links, so a linked folder is not entered and links are not listed.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (auto& f : ListFiles(path)) files.push_back(f);
    } else if (S_ISREG(st.st_mode)) {
      files.push_back(path);
    }
  }
  closedir(dir);
  return files;
}

bool CopyTree(const std::string& from, const std::string& to) {
  const pid_t pid = fork();
  if (pid == 0) {
    // If `to` were an existing folder, cp would place the copy inside it, so callers pass a path
    // that does not exist yet.
    execlp("cp", "cp", "-a", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace e2e
