// The process's global command line: read from the process itself until
// CefInitialize rebuilds it from the main arguments; gone after CefShutdown.
#pragma once

#include <mutex>

#include "framework/CommandLineImpl.h"

namespace cef_framework {

class GlobalCommandLine {
 public:
  // Read-only; null once released.
  CefRefPtr<CommandLineImpl> Get();
  // Writable until the caller marks it read-only.
  CefRefPtr<CommandLineImpl> Rebuild(const CefMainArgs& args, bool arguments_disabled);
  void Release();

  // 1 while the line exists and nobody but this holder references it.
  int ReferencesHeldOnlyHere();

 private:
  std::mutex lock_;
  CefRefPtr<CommandLineImpl> line_;
  bool released_ = false;
};

}  // namespace cef_framework
