/*
 * Start-up helpers that turn the environment, the bundle and the configuration into paths, flags
 * and set-up actions. Code that creates folders goes from HomeFolder and a configured name through
 * MakeFolderPair, and an empty string travels back up as the failure signal. ConfigLog builds on
 * this: it obtains the log folder, clears old files from it, then points the loggers at a new file
 * there. The two flags are process-wide globals that stay false until ParserCommandLine runs, so
 * it must come before the first use of IsAdmin or IsTest.
 */
#include "Utility.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ConfigParserWrapper.h"
#include "Foundation/Foundation.h"
#include "easylogging++.h"

// The logging library's global storage, for the whole program.
INITIALIZE_EASYLOGGINGPP

bool g_IsAdmin = false;
bool g_IsTest = false;

namespace {

const char kLangFolder[] = "/Library/Containers/com.apple.kovLanguage/";
const char kLogFormat[] = "%datetime|%fbase|%line|%level : %msg";
// Size of the read buffer: a longer language file is cut to its first 64 bytes, not refused.
const size_t kLangFileMax = 64;
const size_t kOSVersionOutputMax = 1024;
const time_t kLogMaxAge = 1296000;  // 15 days

// HOME wins over the account database, and an empty HOME counts as unset. An empty result means
// neither source had a folder; code that creates folders must test for it, or its paths would
// start at the root.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  // Holds the strings that `entry` points to, so pw_dir is valid only while this buffer lives; the
  // return copies it into a string first.
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  // A zero result alone is not enough: getpwuid_r also returns 0 when the user has no entry, and
  // then sets `found` to null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return std::string();
}

bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Our own data folders are private; an existing folder is fine.
bool MakeFolder(const std::string& path) {
  // mkdir makes one level only, so the parent must exist already.
  if (mkdir(path.c_str(), 0700) == 0) {
    chmod(path.c_str(), 0700);  // the umask must not narrow or widen it
    return true;
  }
  // EEXIST is also the error for a plain file of that name, so the type is checked too. The mode
  // of an existing folder is left as it is.
  return errno == EEXIST && IsFolder(path);
}

// The result of GetValue is not looked at; a key it does not fill gives an empty string.
std::string ConfigValue(const char* key) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue(key, value);
  return value;
}

// Creates parent, then parent + leaf; the path of the second, or empty.
std::string MakeFolderPair(const std::string& parent, const std::string& leaf) {
  // The order matters because MakeFolder cannot create missing parents. `leaf` must bring its own
  // leading slash, as in "/cache".
  if (!MakeFolder(parent)) return std::string();
  const std::string folder = parent + leaf;
  if (!MakeFolder(folder)) return std::string();
  return folder;
}

std::string LanguageFromPreferences() {
  NSAutoreleasePool* pool = new NSAutoreleasePool();
  std::string lang = "en-US";
  NSArray* languages = NSLocale::preferredLanguages();
  if (languages != nullptr && languages->count() > 0) {
    NSString* first = dynamic_cast<NSString*>(languages->objectAtIndex(0));
    NSString* lower = first != nullptr ? first->lowercaseString() : nullptr;
    // Only the first preferred language counts. Lower-casing makes "zh-Hans-CN" match and give
    // "zh-CN"; "zh-Hant-TW" does not match and stays "en-US".
    if (lower != nullptr && std::strstr(lower->UTF8String(), "zh-hans") != nullptr) lang = "zh-CN";
  }
  pool->drain();
  return lang;
}

void WriteLangFile(const std::string& path, const std::string& lang) {
  // O_TRUNC drops any old text. The mode 0600 applies only when this call creates the file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;  // not reported: the next start tries again
  ssize_t written = 0;
  // write may accept only part of the text, so the loop goes on from the first unwritten byte; an
  // interrupted call is repeated.
  while (written < static_cast<ssize_t>(lang.size())) {
    const ssize_t n = write(fd, lang.data() + written, lang.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  close(fd);
}

// False when the file cannot be opened or read.
bool ReadLangFile(const std::string& path, std::string& lang) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[kLangFileMax];
  size_t got = 0;
  bool ok = true;
  while (got < kLangFileMax) {
    const ssize_t n = read(fd, buffer + got, kLangFileMax - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // The buffer has no terminator of its own, so strnlen stops at the first zero byte or after
  // `got` bytes. `lang` is assigned only after a clean read, which lets the caller's value survive
  // a failure.
  if (ok) lang.assign(buffer, strnlen(buffer, got));
  return ok;
}

std::string LocalTimeStamp() {
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char text[32];
  // The pattern has no slash or colon, so the result can be part of a file name. With a four-digit
  // year it takes 19 characters plus the terminator.
  strftime(text, sizeof(text), "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

std::string ReadCommandOutput(const char* command, size_t limit) {
  FILE* pipe = popen(command, "r");
  if (pipe == nullptr) return std::string();
  // Sized to the limit so that fread can write straight into it, then trimmed to the bytes that
  // arrived.
  std::string output(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    const size_t n = fread(&output[got], 1, limit - got, pipe);
    if (n == 0) break;
    got += n;
  }
  // Waits for the command to end. Its exit status is dropped, so callers have to judge by the
  // output.
  pclose(pipe);
  output.resize(got);
  return output;
}

}  // namespace

bool Utility::getAppPath(std::string& out) {
  NSString* executable = NSBundle::mainBundle()->executablePath();
  if (executable == nullptr) return false;
  return BundlePathOf(executable->UTF8String(), out);
}

bool Utility::BundlePathOf(const std::string& executable_path, std::string& out) {
  // Works on a copy so that `out` stays untouched on failure. "/A/X.app/Contents/MacOS/X" loses
  // "/X", "/MacOS" and "/Contents", leaving "/A/X.app"; "a/b" runs out of slashes on the second
  // round and gives false.
  std::string path = executable_path;
  for (int i = 0; i < 3; ++i) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    path.erase(slash);
  }
  out = path;
  return true;
}

void Utility::sTows(std::string& in, std::wstring& out) {
  out.clear();
  out.reserve(in.size());
  for (char c : in) out.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
}

std::string Utility::CreateCachePath() {
  const std::string home = HomeFolder();
  if (home.empty()) return std::string();
  // ~/Library itself must exist, since only the two levels below it are created.
  return MakeFolderPair(home + "/Library/" + ConfigValue("CacheName"), "/cache");
}

bool Utility::GetLogPath(std::string& out) {
  const std::string home = HomeFolder();
  if (home.empty()) return false;
  const std::string folder =
      MakeFolderPair(home + "/Library/Application Support/" + ConfigValue("CacheName"), "/log");
  if (folder.empty()) return false;
  out = folder;
  return true;
}

bool Utility::getLangConfigPath(std::string& out) {
  // Must stay in step with the path built in getLangConfig; both name the same file when that
  // method is given this short name.
  out = HomeFolder() + kLangFolder + ProductShortName(ConfigValue("AppName")) + ".txt";
  return true;
}

std::string Utility::ProductShortName(const std::string& app_name) {
  // Without this guard the unsigned subtraction below would wrap for short names. "Vantir.app"
  // becomes "Vantir", and a name of exactly four characters becomes empty.
  if (app_name.size() < 4) return app_name;
  return app_name.substr(0, app_name.size() - 4);
}

void Utility::getLangConfig(std::string& lang, std::string shortName) {
  const std::string home = HomeFolder();
  const std::string folder = home + kLangFolder;
  bool missing = false;
  if (home.empty()) {
    missing = true;
  } else if (!IsFolder(folder)) {
    // The result is not needed: if the folder could not be made, opening the file fails later and
    // `lang` is still set from the preferences.
    MakeFolder(folder);
    missing = true;
  }
  // The name comes from the bundle's configuration: one that is not a
  // plain file name would reach outside the folder.
  if (shortName.find('/') != std::string::npos) {
    // The caller still gets a language, but no file is read or written.
    lang = LanguageFromPreferences();
    return;
  }
  const std::string path = folder + shortName + ".txt";
  struct stat status;
  if (!missing && stat(path.c_str(), &status) != 0) missing = true;

  if (missing) {
    lang = LanguageFromPreferences();
    if (!home.empty()) WriteLangFile(path, lang);
    return;
  }
  // A file that is empty but readable does replace `lang`, with an empty string.
  ReadLangFile(path, lang);
}

bool Utility::ConfigLog() {
  std::string folder;
  if (!GetLogPath(folder)) return false;
  ClearLogFiles(folder);

  const std::string file = folder + "/cef_" + LocalTimeStamp() + ".log";
  el::Configurations config;
  config.setToDefault();
  config.setGlobally(el::ConfigurationType::Filename, file);
  el::Loggers::reconfigureLogger("default", config);
  // Comes after the default logger got its configuration, because setToDefault carries a format of
  // its own that would replace this one.
  el::Loggers::reconfigureAllLoggers(el::Level::Global, el::ConfigurationType::Format, kLogFormat);
  return true;
}

void Utility::ProcessUpgrade() {
  std::string bundle;
  if (!getAppPath(bundle)) return;
  ProcessUpgrade(bundle);
}

void Utility::ProcessUpgrade(const std::string& bundle) {
  const std::string contents = bundle + "/Contents";
  const std::string source = contents + "/Frameworks/Plessor.app";
  const std::string target = contents + "/Plessor.app";

  NSAutoreleasePool* pool = new NSAutoreleasePool();
  NSFileManager* files = NSFileManager::defaultManager();
  NSString* source_path = NSString::stringWithUTF8String(source.c_str());
  NSString* target_path = NSString::stringWithUTF8String(target.c_str());
  // Failures are left alone: the old switcher keeps working.
  if (source_path != nullptr && target_path != nullptr && files->fileExistsAtPath(source_path)) {
    // The move fails when the target exists, so the old copy goes first. After a successful move
    // the source is gone, and the next start finds nothing to do.
    if (files->fileExistsAtPath(target_path)) files->removeItemAtPath_error(target_path, nullptr);
    files->moveItemAtPath_toPath_error(source_path, target_path, nullptr);
  }
  pool->drain();
}

void Utility::ParserCommandLine(std::string commandLine) {
  // A case-sensitive search for the word anywhere in the text, so "--IsAdmin=0" sets the flag as
  // well. Both flags are assigned on each call; a later call without the word clears them.
  g_IsAdmin = commandLine.find("IsAdmin") != std::string::npos;
  g_IsTest = commandLine.find("IsTest") != std::string::npos;
}

bool Utility::IsAdmin() { return g_IsAdmin; }

bool Utility::IsTest() { return g_IsTest; }

std::string Utility::getOSVersion() {
  static const char kStart[] = "ProductVersion:\t";
  static const char kEnd[] = "\nBuildVersion";
  // The one fixed command text the program runs; nothing is ever added to it.
  const std::string output = ReadCommandOutput("SW_VERS", kOSVersionOutputMax);
  const size_t start = output.find(kStart);
  if (start == std::string::npos) return std::string();
  // sizeof counts the terminating zero, hence the minus one: the value starts 16 characters after
  // `start`. "ProductVersion:\t10.14.6\nBuildVersion" ends as "10_14_6".
  const size_t begin = start + sizeof(kStart) - 1;
  // Searching from `begin` keeps `end` from falling before it, so the length below cannot wrap.
  const size_t end = output.find(kEnd, begin);
  if (end == std::string::npos) return std::string();
  std::string version = output.substr(begin, end - begin);
  for (char& c : version) {
    if (c == '.') c = '_';
  }
  return version;
}

void ClearLogFiles(std::string folder) { ClearLogFiles(folder, time(nullptr)); }

void ClearLogFiles(const std::string& folder, time_t now) {
  if (folder.empty()) return;
  struct stat status;
  // lstat refuses a folder that is itself a link, so nothing behind a link is deleted.
  if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    if (lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
    // A file exactly 1296000 seconds old stays; one second more and it goes. A modification time
    // in the future gives a negative age and stays too. For a link, its own age counts and only
    // the link is removed.
    if (now - status.st_mtime > kLogMaxAge) unlink(path.c_str());
  }
  closedir(dir);
}
