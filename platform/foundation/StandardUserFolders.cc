#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "FoundationTesting.h"

namespace {

const char* const kStandardFolders[] = {
    "/Library",
    "/Library/Caches",
    "/Library/Application Support",
    "/Library/Containers",
};

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return std::string();
}

// Runs when the library is loaded, as the platform prepares these folders
// before a program starts.
[[maybe_unused]] const bool g_folders_ready = (platform::EnsureStandardUserFolders(), true);

}  // namespace

namespace platform {

void EnsureStandardUserFolders() {
  const std::string home = HomeFolder();
  if (home.empty()) return;
  for (const char* folder : kStandardFolders) {
    const std::string path = home + folder;
    // Failures are left for whoever needs the folder to report.
    if (mkdir(path.c_str(), 0700) == 0) chmod(path.c_str(), 0700);
  }
}

}  // namespace platform
