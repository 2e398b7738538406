/*
 * Finds the program file behind an application path, and runs a program in a session of its own. A
 * path is tried as a program first and then as a bundle folder. The spawn call does no PATH
 * search, so the program has to be given as a path. Waiting for the child happens on a separate
 * thread, so the caller gets the pid at once.
 */
#include "DetachedProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  // The regular-file test keeps folders out, whose execute bit only means they can be entered.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string OnlyFileIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Hidden files and subfolders count too, so a second entry of any kind makes the result "".
    ++count;
    found = folder + "/" + name;
  }
  closedir(dir);
  return count == 1 && IsExecutableFile(found) ? found : "";
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string ExecutableForApplication(const std::string& given) {
  const std::string path = WithoutTrailingSlashes(given);
  if (IsExecutableFile(path)) return path;
  const std::string macos = path + "/Contents/MacOS";
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "/opt/Foo.app" gives the name "Foo" and the candidate "/opt/Foo.app/Contents/MacOS/Foo".
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
    name.resize(name.size() - 4);
  const std::string by_name = macos + "/" + name;
  if (IsExecutableFile(by_name)) return by_name;
  return OnlyFileIn(macos);
}

pid_t StartDetachedProcess(const std::string& program, const std::vector<std::string>& args,
                           int* error) {
  // Holds pointers into `program` and `args`, which must stay unchanged until posix_spawn returns.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // The new program starts with no signal held back, whatever this thread
  // blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so errno is not consulted.
  const int result =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    if (error != nullptr) *error = result;
    return -1;
  }
  // Collected in the background so the program leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace platform
