/*
 * Starts and ends the plug-in's process-wide state, which is mainly the global logger. The module
 * constructor builds a log folder from the home directory and the executable's name, creates it,
 * clears out old entries and only then starts logging into it. The browser side enters through
 * pp::CreateModule and then asks the module for instances. The destructor takes the logger down
 * again, so VLOG writes nothing before the constructor has run or after the destructor.
 */
#include "MediaPlayerModule.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LogMessage.h"
#include "MacMediaPlayerInstanceImp.h"
#include "SimpleLogger.h"

std::map<std::string, IDInfo> IDKeeper;

const char kPlayAVCommand[] = "playAV";
const char kPlayAVCloseCommand[] = "playAVClose";
const char kPlayerCreated[] = "pluginLoaded";
const char kPlayAVCompleteNotify[] = "playAVCompleteNotify";
const char kPlayFirstFrameNotify[] = "playFirstFrameNotify";

namespace {

// In microseconds, the unit of a difference between Poco timestamps: 7 * 86400 * 1000000.
const int64_t kLogMaxAgeUs = 604800000000;  // 7 days

}  // namespace

std::string GetApplicationDataDir(const std::string& a, const std::string& b) {
  // HOME first, as the platform's home-folder lookup does.
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset and falls back to Poco's own lookup.
  Poco::Path path(home && *home ? Poco::Path::forDirectory(home) : Poco::Path(Poco::Path::home()));
  path.pushDirectory("Library");
  path.pushDirectory("Application Support");
  path.pushDirectory(a);
  path.pushDirectory(b);
  // A directory path is written with a trailing slash, which lets the module constructor append
  // "log" directly.
  return path.toString(Poco::Path::PATH_UNIX);
}

std::string GetApplicationFileName() {
  char buffer[1024];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
  // readlink adds no terminator and cuts a long path silently, so a full buffer may hold a
  // truncated path and is refused. At most 1023 bytes pass, leaving room for the terminator.
  if (length < 0 || length >= static_cast<ssize_t>(sizeof(buffer))) {
    std::printf("buffer too small; need size %u\n", static_cast<unsigned>(sizeof(buffer) + 1));
    return "kov_default";
  }
  buffer[length] = '\0';
  std::printf("executable path is %s\n", buffer);
  const char* slash = std::strrchr(buffer, '/');
  // "/opt/app/player" gives "player".
  return slash ? slash + 1 : buffer;
}

void RemoveOldEntries(const std::string& folder, int64_t max_age_us) {
  try {
    Poco::File dir(folder);
    if (!dir.exists() || !dir.isDirectory()) return;
    Poco::Timestamp now;
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
      // Caught per entry, so one that cannot be read or removed does not stop the rest from being
      // handled.
      try {
        // No settable birth time here: the earlier of the two times stands in.
        Poco::Timestamp created = it->created();
        Poco::Timestamp modified = it->getLastModified();
        Poco::Timestamp made = modified < created ? modified : created;
        // Not recursive: a directory that still has contents makes remove throw and stays. An
        // entry of exactly max_age_us is kept.
        if (now - made > max_age_us) it->remove(false);
      } catch (const Poco::Exception&) {
        // Left as it is.
      }
    }
  } catch (const Poco::Exception&) {
  }
}

// Creates each prefix that ends before a separator, then the whole path: "/a/b" makes "/a" and
// then "/a/b". The result is that of the last mkdir, so a folder that already exists gives -1 with
// errno EEXIST.
int CreatDir(const char* path) {
  if (!path || !*path) return -1;
  std::string text(path);
  int result = 0;
  // Starts at 1 so that a leading slash does not produce an empty prefix.
  for (size_t i = 1; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '/' && text[i] != '\\') continue;
    const std::string part = text.substr(0, i);
    result = mkdir(part.c_str(), 0755);
    if (result != 0 && errno != EEXIST && i < text.size()) return -1;
  }
  return result;
}

unsigned long GetTID() { return static_cast<unsigned long>(pthread_self()); }

MediaPlayerModule::MediaPlayerModule() {
  const std::string name = GetApplicationFileName();
  const std::string folder = GetApplicationDataDir("kovppapi", name) + "log";
  try {
    Poco::File(folder).createDirectories();
  } catch (const Poco::Exception&) {
    // Runs without a log file.
  }
  // If the folder could not be created, this returns early because the folder does not exist.
  RemoveOldEntries(folder, kLogMaxAgeUs);
  logger = new SimpleLogger;
  logger->StartLogging(folder.c_str(), true);
  VLOG_STREAM() << "VERSION 1.0.2,build 2018.3.27.4.17,No flicker.";
  VLOG_STREAM() << "CREAT GLOBAL MODULE";
}

MediaPlayerModule::~MediaPlayerModule() {
  VLOG("INFO", "Enter");
  // The global is cleared first, so a VLOG that tests it from then on skips its line. The delete
  // then waits until the writer has finished with the queue.
  SimpleLogger* ending = logger;
  logger = nullptr;
  delete ending;
}

pp::Instance* MediaPlayerModule::CreateInstance(PP_Instance instance) {
  VLOG("INFO", "Enter");
  // The pp::Module base keeps the returned instance and deletes it when the browser destroys it.
  return new MacMediaPlayerInstanceImp(instance, this);
}

namespace pp {

Module* CreateModule() { return new MediaPlayerModule(); }

}  // namespace pp
