/*
 * Starts child programs and sets up files on disk for the tests. RunProcess prepares the argument
 * and environment arrays, forks, and gathers what the child writes through one pipe until it ends
 * or a minute has passed. A failure shows in the returned value: exit_code stays -1, a TempDir has
 * an empty path, ReadFile gives empty text. Nothing is shared between calls but the process's own
 * environment, which is read and not changed.
 */
#include "ProcessRunner.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace platform_test {

namespace {

// Each entry is split at its first '=', so "A=b=c" becomes the name "A" with the value "b=c". The
// changes are applied after the inherited variables and so win over them.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& change : changes) {
    if (change.second.empty()) {
      merged.erase(change.first);
    } else {
      merged[change.first] = change.second;
    }
  }
  std::vector<std::string> result;
  for (const auto& entry : merged) result.push_back(entry.first + "=" + entry.second);
  return result;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment) {
  ProcessResult result;
  const std::vector<std::string> env_text = MergedEnvironment(environment);
  // These arrays hold pointers into program, args and env_text, so those strings must stay
  // unchanged until execve. Building them before fork leaves the child with nothing to allocate.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : env_text) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    // dup2 clears close-on-exec on the copies, so descriptors 1 and 2 survive execve while both
    // original pipe ends close.
    dup2(out[1], 1);
    dup2(out[1], 2);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; the caller then sees exit_code 127.
    _exit(127);
  }
  // While the parent kept its write end open, read could never report the end of the output.
  close(out[1]);
  if (child < 0) {
    close(out[0]);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  for (;;) {
    pollfd fd{out[0], POLLIN, 0};
    // The 100 ms limit lets a silent child still reach the deadline check below.
    if (poll(&fd, 1, 100) > 0) {
      const ssize_t got = read(out[0], buffer, sizeof(buffer));
      if (got <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(got));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // A killed child did not exit normally, so exit_code stays -1, but the output read so far is
      // kept.
      kill(child, SIGKILL);
      break;
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

TempDir::TempDir(const std::string& name_hint) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + name_hint + " XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, terminated copy.
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  if (mkdtemp(text.data()) != nullptr) path_ = text.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Folders a test made unwritable must not keep their contents.
  nftw(
      path_.c_str(),
      [](const char* p, const struct stat* st, int, struct FTW*) {
        if (S_ISDIR(st->st_mode)) chmod(p, 0700);
        return 0;
      },
      16, FTW_PHYS);
  // Contents are visited before their folder, since remove takes only empty folders. FTW_PHYS
  // keeps both walks from following links out of the tree.
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  return static_cast<bool>(file);
}

// A file that cannot be opened gives empty text, so a caller can poll for one that is not there
// yet.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

int ModeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  // Drops the file type but keeps the set-id and sticky bits: 0100644 becomes 0644.
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace platform_test
