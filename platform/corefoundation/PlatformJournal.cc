/*
 * Keeps one process-wide JSON array behind one mutex, which each call holds while it touches the
 * array; readers get a copy, so later appends or a clear do not change what they hold.
 */
#include "PlatformJournal.h"

#include <mutex>

namespace platform {

namespace {
std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
Json::Value& Store() {
  static Json::Value* entries = new Json::Value(Json::arrayValue);
  return *entries;
}
}  // namespace

void PlatformJournal::Record(const Json::Value& entry) {
  std::lock_guard<std::mutex> guard(Lock());
  Store().append(entry);
}

Json::Value PlatformJournal::Entries() {
  std::lock_guard<std::mutex> guard(Lock());
  return Store();
}

void PlatformJournal::Clear() {
  std::lock_guard<std::mutex> guard(Lock());
  Store() = Json::Value(Json::arrayValue);
}

}  // namespace platform
