// The browsers of the program between CefInitialize and CefShutdown, and the
// command line of every web process started. Any thread; one lock.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_base.h"

namespace cef_webkit {

class WebBrowser;

class BrowserList {
 public:
  static BrowserList& Get();

  void Open();
  void Close();
  bool IsOpen();

  // From 1 up; 0 when closed.
  int Add(const std::function<CefRefPtr<WebBrowser>(int id)>& make);
  void Remove(int id);
  CefRefPtr<WebBrowser> Find(int id);
  std::vector<CefRefPtr<WebBrowser>> All();
  bool HasBrowsers();

  // Unique in the program, from 1 up.
  static int64 NextMainFrameId();

  void AddLaunch(const std::vector<std::string>& argv);
  std::vector<std::vector<std::string>> Launches();

 private:
  BrowserList() = default;

  std::mutex lock_;
  bool open_ = false;
  int next_id_ = 1;
  std::map<int, CefRefPtr<WebBrowser>> browsers_;
  std::vector<std::vector<std::string>> launches_;
};

}  // namespace cef_webkit
