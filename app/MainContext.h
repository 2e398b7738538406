// The process-wide context of the main program.
#pragma once

#include <string>

#include "include/cef_app.h"
#include "include/internal/cef_types.h"

namespace client {

// Gives the rest of the program one interface to start-up choices, framework settings and the
// window manager. Constructing an implementation makes it available through Get, and destroying it
// makes Get return null again.
class RootWindowManager;
struct OsrRendererSettings;

class MainContext {
 public:
  // The context created at start-up, or null.
  static MainContext* Get();

  // Built from the current working directory in MainContextImpl, so it can change during start-up.
  virtual std::string GetConsoleLogPath() = 0;
  virtual std::string GetDownloadPath(const std::string& file_name) = 0;
  virtual std::string GetAppWorkingDirectory() = 0;
  virtual std::string GetMainURL() = 0;
  virtual cef_color_t GetBackgroundColor() = 0;
  virtual bool UseViews() = 0;
  virtual bool UseWindowlessRendering() = 0;
  virtual bool TouchEventsEnabled() = 0;
  virtual void PopulateSettings(CefSettings* settings) = 0;
  virtual void PopulateBrowserSettings(CefBrowserSettings* settings) = 0;
  virtual void PopulateOsrSettings(OsrRendererSettings* settings) = 0;
  virtual RootWindowManager* GetRootWindowManager() = 0;

 protected:
  // Protected, so only a derived class can be created, and nobody can delete it through this
  // interface.
  MainContext();
  virtual ~MainContext();

 private:
  MainContext(const MainContext&) = delete;
  MainContext& operator=(const MainContext&) = delete;
};

}  // namespace client
