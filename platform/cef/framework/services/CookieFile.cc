/*
 * Stores cookies as a versioned JSON file and reads them back. Save serializes the list into a
 * temporary file and renames it over the target, so a reader finds either the old or the new
 * content. Load takes a file as a whole or not at all: Deserialize checks each entry before
 * copying it, and one bad entry empties the result. The same field tables drive writing, checking
 * and reading. `error` must be empty when Load is called, as the entry checks test it for
 * emptiness.
 */
#include "framework/services/CookieFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <json/json.h>

namespace cef_framework {

namespace {

// Deserialize refuses any other number, so raising it shuts out existing files unless that check
// is widened.
constexpr int kFormatVersion = 1;

// The fields of one entry.
template <typename T>
struct Field {
  const char* name;
  T CanonicalCookie::*member;
};
// A field added to one of these tables becomes mandatory on load: CheckEntry then refuses files
// written without it.
const Field<std::string> kStringFields[] = {{"name", &CanonicalCookie::name},
                                            {"value", &CanonicalCookie::value},
                                            {"domain", &CanonicalCookie::domain},
                                            {"path", &CanonicalCookie::path}};
const Field<bool> kBoolFields[] = {{"host_only", &CanonicalCookie::host_only},
                                   {"secure", &CanonicalCookie::secure},
                                   {"http_only", &CanonicalCookie::http_only}};
const Field<int64_t> kTimeFields[] = {{"expiry", &CanonicalCookie::expiry_ms},
                                      {"creation", &CanonicalCookie::creation_ms},
                                      {"last_access", &CanonicalCookie::last_access_ms}};

// write may take only part of the text, so the loop goes on from `done`; a call interrupted by a
// signal is repeated.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// A missing key reads as null through the const operator[] and so fails its type test. When
// several fields are wrong, the last message wins.
bool CheckEntry(const Json::Value& entry, std::string* error) {
  if (!entry.isObject()) {
    *error = "an entry is not an object";
    return false;
  }
  for (const auto& field : kStringFields) {
    if (!entry[field.name].isString()) *error = std::string("an entry lacks the text ") + field.name;
  }
  for (const auto& field : kBoolFields) {
    if (!entry[field.name].isBool()) *error = std::string("an entry lacks the flag ") + field.name;
  }
  for (const auto& field : kTimeFields) {
    if (!entry[field.name].isInt64()) *error = std::string("an entry lacks the time ") + field.name;
  }
  return error->empty();
}

}  // namespace

bool CookieFile::Load(const std::string& path, std::vector<CanonicalCookie>* cookies,
                      std::string* error) {
  cookies->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // No file yet means an empty store, not a failure.
    if (errno == ENOENT) return true;
    *error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!Deserialize(text.str(), cookies, error)) {
    cookies->clear();
    return false;
  }
  return true;
}

bool CookieFile::Save(const std::string& path, const std::vector<CanonicalCookie>& cookies,
                      std::string* error) {
  // Placed beside the target so that rename stays within one file system and replaces it in a
  // single step. mkstemp fills in the X's in place.
  std::string temp = path + ".XXXXXX";
  // mkstemp makes the file with mode 0600.
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    *error = std::string("cannot create a temporary file: ") + std::strerror(errno);
    return false;
  }
  // fsync comes before the rename, so the target's name does not pass to data that has not reached
  // the disk.
  const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, Serialize(cookies)) &&
                       fsync(fd) == 0;
  // close may overwrite errno, so the cause of a failed write is kept for the message.
  const int saved_errno = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    *error = std::string("cannot write it: ") + std::strerror(written ? errno : saved_errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// Nothing is filtered here. Callers pass persistent cookies only, because Deserialize marks
// whatever it reads as persistent.
std::string CookieFile::Serialize(const std::vector<CanonicalCookie>& cookies) {
  Json::Value root(Json::objectValue);
  root["version"] = kFormatVersion;
  // `list` refers into `root`, so the entries appended below land in the document itself.
  Json::Value& list = root["cookies"] = Json::Value(Json::arrayValue);
  for (const CanonicalCookie& cookie : cookies) {
    Json::Value entry(Json::objectValue);
    for (const auto& field : kStringFields) entry[field.name] = cookie.*field.member;
    for (const auto& field : kBoolFields) entry[field.name] = cookie.*field.member;
    for (const auto& field : kTimeFields) entry[field.name] = Json::Int64(cookie.*field.member);
    list.append(entry);
  }
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root) + "\n";
}

bool CookieFile::Deserialize(const std::string& text, std::vector<CanonicalCookie>* cookies,
                             std::string* error) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const Json::Exception&) {
    errors = "nested too deeply";
  }
  // Keeps the first two lines of the parser's report. Without a line break, npos + 1 wraps to 0,
  // the second search finds nothing either, and the whole text stays.
  if (!parsed) {
    *error = "not JSON (" + errors.substr(0, errors.find('\n', errors.find('\n') + 1)) + ")";
    return false;
  }
  if (!root.isObject() || root["version"] != kFormatVersion || !root["cookies"].isArray()) {
    *error = "not a cookie file of version 1";
    return false;
  }
  for (const Json::Value& entry : root["cookies"]) {
    if (!CheckEntry(entry, error)) return false;
    CanonicalCookie cookie;
    for (const auto& field : kStringFields) cookie.*field.member = entry[field.name].asString();
    for (const auto& field : kBoolFields) cookie.*field.member = entry[field.name].asBool();
    for (const auto& field : kTimeFields) cookie.*field.member = entry[field.name].asInt64();
    // The file has no field for this flag. Entries already expired are loaded too; their expiry is
    // not compared with the clock.
    cookie.persistent = true;
    if (!CookieRules::CheckNameAndValue(cookie.name, cookie.value, error) ||
        cookie.domain.empty() || cookie.path.empty() || cookie.path[0] != '/') {
      if (error->empty()) *error = "an entry has no domain or a path without a leading '/'";
      return false;
    }
    cookies->push_back(cookie);
  }
  return true;
}

}  // namespace cef_framework
