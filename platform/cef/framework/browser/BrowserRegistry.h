// The browsers of the browser process, their helper processes, and the
// record of every child started (for tests).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/browser/ChildProcess.h"
#include "include/cef_base.h"

namespace cef_framework {

class BrowserHostImpl;

class BrowserRegistry {
 public:
  static BrowserRegistry& Get();

  // Between CefInitialize and CefShutdown.
  void Open();
  void Close();
  bool IsOpen();

  // From 1 up; 0 when closed.
  int Add(std::function<CefRefPtr<BrowserHostImpl>(int id)> make);
  void Remove(int id);
  CefRefPtr<BrowserHostImpl> Find(int id);
  std::vector<CefRefPtr<BrowserHostImpl>> All();
  bool HasBrowsers();

  // Unique in the process, from 1 up.
  static int64 NextFrameId();

  void AddChild(std::shared_ptr<ChildProcess> child, const std::vector<std::string>& argv);
  // Children not reaped yet; reaped ones are forgotten.
  std::vector<std::shared_ptr<ChildProcess>> LiveChildren();
  std::vector<std::vector<std::string>> Launches();

 private:
  BrowserRegistry() = default;

  std::mutex lock_;
  bool open_ = false;
  int next_id_ = 1;
  std::map<int, CefRefPtr<BrowserHostImpl>> browsers_;
  std::vector<std::shared_ptr<ChildProcess>> children_;
  std::vector<std::vector<std::string>> launches_;
};

}  // namespace cef_framework
