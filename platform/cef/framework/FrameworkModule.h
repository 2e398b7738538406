// Parts of the framework with work of their own at start-up and shutdown.
// Each registers one static instance from its own file.
#pragma once

#include <vector>

#include "include/cef_app.h"

namespace cef_framework {

class FrameworkModule {
 public:
  // A module leaves the registry when it is destroyed (library unload or
  // process exit), so nothing calls into it afterwards.
  virtual ~FrameworkModule();

  // Lower runs first at start-up and last at shutdown.
  virtual int Order() const = 0;
  // Main thread, inside CefInitialize: after the IO and FILE threads started,
  // before the context-ready hook.
  virtual void OnInitialize(const CefSettings& /*settings*/, CefRefPtr<CefApp> /*app*/) {}
  // Main thread, inside CefShutdown, before the IO and FILE threads stop.
  virtual void OnShutdown() {}
  // True while the module holds objects that keep the library loaded.
  virtual bool HoldsObjects() const { return false; }
};

void RegisterFrameworkModule(FrameworkModule* module);
// Registered modules by ascending order.
std::vector<FrameworkModule*> FrameworkModules();

}  // namespace cef_framework
