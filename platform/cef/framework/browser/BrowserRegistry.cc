/*
 * Holds strong references to browsers by id, and tracks helper processes and launch records, under
 * one lock. The open flag gates only Add: lookups, removal and child tracking go on after Close,
 * so shutdown can still close the remaining browsers and then reap the children. Lists are
 * returned as copies, so callers can walk them without the lock.
 */
#include "framework/browser/BrowserRegistry.h"

#include <algorithm>

#include "framework/browser/BrowserHostImpl.h"

namespace cef_framework {

namespace {
std::atomic<int64> g_next_frame_id{1};
}  // namespace

BrowserRegistry& BrowserRegistry::Get() {
  static BrowserRegistry registry;
  return registry;
}

void BrowserRegistry::Open() {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = true;
}

void BrowserRegistry::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = false;
}

bool BrowserRegistry::IsOpen() {
  std::lock_guard<std::mutex> guard(lock_);
  return open_;
}

int BrowserRegistry::Add(std::function<CefRefPtr<BrowserHostImpl>(int id)> make) {
  int id = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) return 0;
    id = next_id_++;
  }
  // Runs without the lock, so make may call back into the registry; the mutex is not recursive.
  // The id is taken beforehand, 1 for the first call and 2 for the next, and Find returns null for
  // it until make has returned.
  CefRefPtr<BrowserHostImpl> browser = make(id);
  std::lock_guard<std::mutex> guard(lock_);
  browsers_[id] = browser;
  return id;
}

void BrowserRegistry::Remove(int id) {
  CefRefPtr<BrowserHostImpl> browser;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return;
  browser = it->second;
  browsers_.erase(it);
  // `browser` is released after the lock (declared before the guard).
}

CefRefPtr<BrowserHostImpl> BrowserRegistry::Find(int id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

std::vector<CefRefPtr<BrowserHostImpl>> BrowserRegistry::All() {
  std::vector<CefRefPtr<BrowserHostImpl>> all;
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : browsers_) all.push_back(entry.second);
  return all;
}

bool BrowserRegistry::HasBrowsers() {
  std::lock_guard<std::mutex> guard(lock_);
  return !browsers_.empty();
}

int64 BrowserRegistry::NextFrameId() { return g_next_frame_id.fetch_add(1); }

void BrowserRegistry::AddChild(std::shared_ptr<ChildProcess> child,
                               const std::vector<std::string>& argv) {
  std::lock_guard<std::mutex> guard(lock_);
  // A null child adds no process, but its argv is still recorded.
  if (child) children_.push_back(child);
  launches_.push_back(argv);
}

std::vector<std::shared_ptr<ChildProcess>> BrowserRegistry::LiveChildren() {
  std::lock_guard<std::mutex> guard(lock_);
  // Reaped children are pruned only here, so children_ may hold them until the next call.
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](const std::shared_ptr<ChildProcess>& child) {
                                   return child->IsReaped();
                                 }),
                  children_.end());
  return children_;
}

std::vector<std::vector<std::string>> BrowserRegistry::Launches() {
  std::lock_guard<std::mutex> guard(lock_);
  return launches_;
}

}  // namespace cef_framework
