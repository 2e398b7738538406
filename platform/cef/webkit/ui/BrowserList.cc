/*
 * Maps browser ids to live browsers and gates new ones with an open flag that starts out false.
 * Add reserves an id under the lock, builds the browser without it, then locks again to store the
 * result. Find and All hand out counted references, so a browser taken from them outlives its
 * removal.
 */
#include "ui/BrowserList.h"

#include <atomic>

#include "ui/WebBrowser.h"

namespace cef_webkit {

BrowserList& BrowserList::Get() {
  // Allocated once and never deleted, so the list stays usable while other statics are destroyed
  // at exit.
  static BrowserList* list = new BrowserList();
  return *list;
}

void BrowserList::Open() {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = true;
}

void BrowserList::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = false;
}

bool BrowserList::IsOpen() {
  std::lock_guard<std::mutex> guard(lock_);
  return open_;
}

int BrowserList::Add(const std::function<CefRefPtr<WebBrowser>(int id)>& make) {
  int id = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) return 0;
    id = next_id_++;
  }
  // Runs unlocked, because the mutex is not recursive and a factory that called back into the list
  // would deadlock. Until the store below, Find(id) returns null.
  CefRefPtr<WebBrowser> browser = make(id);
  std::lock_guard<std::mutex> guard(lock_);
  browsers_[id] = browser;
  return id;
}

void BrowserList::Remove(int id) {
  // Declared before the guard, so it is destroyed after the unlock: if this is the last reference,
  // the browser's destructor runs without the lock held.
  CefRefPtr<WebBrowser> gone;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return;
  gone = it->second;
  browsers_.erase(it);
}

CefRefPtr<WebBrowser> BrowserList::Find(int id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

std::vector<CefRefPtr<WebBrowser>> BrowserList::All() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<CefRefPtr<WebBrowser>> all;
  for (const auto& entry : browsers_) all.push_back(entry.second);
  return all;
}

bool BrowserList::HasBrowsers() {
  std::lock_guard<std::mutex> guard(lock_);
  return !browsers_.empty();
}

int64 BrowserList::NextMainFrameId() {
  static std::atomic<int64> next{1};
  return next++;
}

void BrowserList::AddLaunch(const std::vector<std::string>& argv) {
  std::lock_guard<std::mutex> guard(lock_);
  launches_.push_back(argv);
}

std::vector<std::vector<std::string>> BrowserList::Launches() {
  std::lock_guard<std::mutex> guard(lock_);
  return launches_;
}

}  // namespace cef_webkit
