#include "services/CookieStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/FrameworkLog.h"

namespace cef_webkit {

namespace {

const char kFileName[] = "Cookies.sqlite";
// SQLite's in-memory database: the engine's way to forget the file.
const char kInMemory[] = ":memory:";
// Every SQLite database starts with these 16 bytes; an empty file is a new one.
const char kSqliteHeader[] = "SQLite format 3";

void Log(cef_log_severity_t severity, const std::string& text) {
  cef_framework::FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

// True for an empty file or one with SQLite's header.
bool LooksLikeDatabase(int fd) {
  char header[sizeof(kSqliteHeader)] = {};
  const ssize_t got = pread(fd, header, sizeof(header), 0);
  return got == 0 || (got == static_cast<ssize_t>(sizeof(header)) &&
                      std::memcmp(header, kSqliteHeader, sizeof(header)) == 0);
}

}  // namespace

std::string CookieStorage::FilePath(const std::string& cache_path) {
  std::string path = cache_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/" + kFileName;
}

void CookieStorage::Use(WebKitCookieManager* manager, const std::string& file) {
  webkit_cookie_manager_set_persistent_storage(manager, file.empty() ? kInMemory : file.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

std::string CookieStorage::Prepare(const std::string& cache_path) {
  if (cache_path.empty()) return std::string();
  if (!MakeFolders(cache_path)) {
    Log(LOGSEVERITY_ERROR, "cache folder " + cache_path + " cannot be made (" +
                               std::strerror(errno) + "); cookies stay in memory");
    return std::string();
  }
  const std::string file = FilePath(cache_path);
  if (!MakePrivateDatabase(file)) {
    Log(LOGSEVERITY_ERROR, "cookie file " + file + " cannot be made private (" +
                               std::strerror(errno) + "); cookies stay in memory");
    return std::string();
  }
  // A journal left by a crash is read back by SQLite: keep it private too.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string companion = file + suffix;
    if (chmod(companion.c_str(), S_IRUSR | S_IWUSR) != 0 && errno != ENOENT) {
      Log(LOGSEVERITY_WARNING, "cannot make " + companion + " private: " + std::strerror(errno));
    }
  }
  return file;
}

bool CookieStorage::MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CookieStorage::MakePrivateDatabase(const std::string& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  bool made = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  if (made && !LooksLikeDatabase(fd)) {
    // The engine could neither read nor write it: start a new one.
    Log(LOGSEVERITY_ERROR, "cookie file " + file + " ignored: not a cookie database");
    made = ftruncate(fd, 0) == 0;
  }
  close(fd);
  return made;
}

}  // namespace cef_webkit
