#include "LogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "Utility.h"

namespace client {

namespace {

const mode_t kUserOnly = 0600;

std::string LocalTimeStamp() {
  char stamp[64];
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d_%H-%M-%S", &local);
  return stamp;
}

}  // namespace

bool ConfigPrivateLog() {
  // The logging library creates its file itself, with the umask's mode.
  const mode_t previous = umask(0077);
  const bool configured = Utility::ConfigLog();
  umask(previous);
  return configured;
}

std::string CreateFrameworkLogFile() {
  std::string folder;
  if (!Utility::GetLogPath(folder)) return std::string();
  const std::string path = folder + "/debug_" + LocalTimeStamp() + ".log";
  // A file of the same second (a restart) is kept and narrowed; a link in
  // its place is not followed.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, kUserOnly);
  if (fd < 0) return std::string();
  const bool narrowed = fchmod(fd, kUserOnly) == 0;
  close(fd);
  return narrowed ? path : std::string();
}

}  // namespace client
