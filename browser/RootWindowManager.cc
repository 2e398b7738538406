#include "RootWindowManager.h"

#include <ctime>

#include "ClientRequestContextHandler.h"
#include "ClientSwitches.h"
#include "ResourceUtil.h"
#include "TempWindowMac.h"
#include "MainContext.h"
#include "MainMessageLoop.h"
#include "easylogging++.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_runner.h"

namespace client {

RootWindowManager::RootWindowManager(bool terminate_when_all_windows_closed)
    : quit_when_last_closed_(terminate_when_all_windows_closed),
      context_per_browser_(false),
      context_shared_cache_(false),
      image_cache_(new ImageCache()) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  CHECK(command_line.get());
  context_per_browser_ = command_line->HasSwitch(switches::kRequestContextPerBrowser);
  context_shared_cache_ = command_line->HasSwitch(switches::kRequestContextSharedCache);
}

RootWindowManager::~RootWindowManager() {
  CHECK(root_windows_.empty());
  popup_parent_.reset();
}

scoped_refptr<RootWindow> RootWindowManager::CreateRootWindow(const RootWindowConfig& config) {
  CefBrowserSettings settings;
  MainContext::Get()->PopulateBrowserSettings(&settings);
  scoped_refptr<RootWindow> root_window = RootWindow::Create(MainContext::Get()->UseViews());
  root_window->Init(this, config, settings);
  OnRootWindowCreated(root_window);
  return root_window;
}

void RootWindowManager::OnRootWindowCreated(scoped_refptr<RootWindow> root_window) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&RootWindowManager::OnRootWindowCreated, base::Unretained(this),
                                 root_window));
    return;
  }
  root_windows_.insert(root_window);
  if (root_window->WithExtension()) return;
  root_window->OnExtensionsChanged(extension_set_);
  // The first normal window is active from the start, before it is ever key.
  if (root_windows_.size() == 1U) OnRootWindowActivated(root_window.get());
}

scoped_refptr<RootWindow> RootWindowManager::GetWindowForBrowser(int browser_id) const {
  REQUIRE_MAIN_THREAD();
  for (const auto& window : root_windows_) {
    CefRefPtr<CefBrowser> browser = window->GetBrowser();
    if (browser && browser->GetIdentifier() == browser_id) return window;
  }
  return nullptr;
}

CefRefPtr<CefBrowser> RootWindowManager::GetActiveBrowser() const {
  base::AutoLock lock_scope(browser_lock_);
  return active_window_browser_;
}

void RootWindowManager::CloseAllWindows(bool force) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(
        base::Bind(&RootWindowManager::CloseAllWindows, base::Unretained(this), force));
    return;
  }
  if (root_windows_.empty()) return;
  // Windows remove themselves from the set while closing.
  const std::set<scoped_refptr<RootWindow>> windows = root_windows_;
  for (const auto& window : windows) window->Close(force);
}

CefRefPtr<CefRequestContext> RootWindowManager::GetRequestContext(RootWindow*) {
  REQUIRE_MAIN_THREAD();
  if (!context_per_browser_) {
    // One context over the global storage, with a handler of its own.
    if (!shared_context_) {
      shared_context_ = CefRequestContext::CreateContext(CefRequestContext::GetGlobalContext(),
                                                         new ClientRequestContextHandler());
    }
    return shared_context_;
  }
  CefRequestContextSettings settings;
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  if (command_line->HasSwitch(switches::kCachePath)) {
    std::string cache_path = command_line->GetSwitchValue(switches::kCachePath).ToString();
    // Without a shared cache each window's storage is apart from the others'.
    if (!context_shared_cache_) cache_path += std::to_string(static_cast<long long>(time(nullptr)));
    settings.cache_path = cache_path;
  }
  return CefRequestContext::CreateContext(settings, new ClientRequestContextHandler());
}

scoped_refptr<RootWindow> RootWindowManager::CreateRootWindowAsPopup(
    bool with_controls, bool with_osr, const CefPopupFeatures& popupFeatures,
    CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client, CefBrowserSettings& settings) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!popup_parent_) popup_parent_.reset(new TempWindowMac());
  MainContext::Get()->PopulateBrowserSettings(&settings);
  scoped_refptr<RootWindow> root_window = RootWindow::Create(MainContext::Get()->UseViews());
  root_window->InitAsPopup(this, with_controls, with_osr, popupFeatures, windowInfo, client,
                           settings);
  OnRootWindowCreated(root_window);
  return root_window;
}

scoped_refptr<RootWindow> RootWindowManager::CreateRootWindowAsExtension(
    CefRefPtr<CefExtension> extension, const CefRect& source_bounds,
    CefRefPtr<CefWindow> parent_window, const base::Closure& close_callback, bool with_controls,
    bool with_osr) {
  const std::string url = extension_util::GetExtensionURL(extension);
  if (url.empty()) {
    CHECK(false) << "Extension cannot be loaded directly.";
    return nullptr;
  }
  RootWindowConfig config;
  config.with_controls = with_controls;
  config.with_osr = with_osr;
  config.with_extension = true;
  config.initially_hidden = true;
  config.source_bounds = source_bounds;
  config.parent_window = parent_window;
  config.close_callback = close_callback;
  config.url = url;
  scoped_refptr<RootWindow> window = CreateRootWindow(config);
  extension_window_ids_[window.get()] = extension->GetIdentifier().ToString();
  return window;
}

bool RootWindowManager::HasRootWindowAsExtension(CefRefPtr<CefExtension> extension) {
  REQUIRE_MAIN_THREAD();
  for (const auto& window : root_windows_) {
    if (!window->WithExtension()) continue;
    CefRefPtr<CefBrowser> browser = window->GetBrowser();
    if (!browser) {
      // Made a moment ago, its browser still coming.
      auto pending = extension_window_ids_.find(window.get());
      if (pending != extension_window_ids_.end() &&
          pending->second == extension->GetIdentifier().ToString()) {
        return true;
      }
      continue;
    }
    CefRefPtr<CefExtension> browser_extension = browser->GetHost()->GetExtension();
    CHECK(browser_extension);
    if (browser_extension &&
        browser_extension->GetIdentifier() == extension->GetIdentifier()) {
      return true;
    }
  }
  return false;
}

void RootWindowManager::AddExtension(CefRefPtr<CefExtension> extension) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(
        base::Bind(&RootWindowManager::AddExtension, base::Unretained(this), extension));
    return;
  }
  // Only extensions with a page can be shown in a window.
  if (!extension || extension_util::GetExtensionURL(extension).empty()) return;
  for (const auto& known : extension_set_) {
    if (known->GetIdentifier() == extension->GetIdentifier()) return;
  }
  extension_set_.insert(extension);
  NotifyExtensionsChanged();
}

void RootWindowManager::NotifyExtensionsChanged() {
  REQUIRE_MAIN_THREAD();
  // A copy: windows may be created while the set is walked.
  const std::set<scoped_refptr<RootWindow>> windows = root_windows_;
  for (const auto& window : windows) {
    if (!window->WithExtension()) window->OnExtensionsChanged(extension_set_);
  }
}

void RootWindowManager::CreateExtensionWindow(CefRefPtr<CefExtension> extension,
                                              const CefRect& source_bounds,
                                              CefRefPtr<CefWindow> parent_window,
                                              const base::Closure& close_callback,
                                              bool with_osr) {
  REQUIRE_MAIN_THREAD();
  if (HasRootWindowAsExtension(extension)) return;
  CreateRootWindowAsExtension(extension, source_bounds, parent_window, close_callback, false,
                              with_osr);
}

scoped_refptr<ImageCache> RootWindowManager::GetImageCache() {
  REQUIRE_MAIN_THREAD();
  return image_cache_;
}

void RootWindowManager::OnTest(RootWindow* root_window, int test_id) {
  REQUIRE_MAIN_THREAD();
  test_runner::RunTest(root_window->GetBrowser(), test_id);
}

void RootWindowManager::OnExit(RootWindow*) {
  REQUIRE_MAIN_THREAD();
  CloseAllWindows(false);
}

void RootWindowManager::OnRootWindowActivated(RootWindow* root_window) {
  REQUIRE_MAIN_THREAD();
  if (root_window->WithExtension() || root_window == active_window_.get()) return;
  active_window_ = root_window;
  CefRefPtr<CefBrowser> browser = root_window->GetBrowser();
  base::AutoLock lock_scope(browser_lock_);
  active_window_browser_ = browser;
}

void RootWindowManager::OnBrowserCreated(RootWindow* root_window,
                                         CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  if (root_window != active_window_.get()) return;
  base::AutoLock lock_scope(browser_lock_);
  active_window_browser_ = browser;
}

void RootWindowManager::OnRootWindowDestroyed(RootWindow* root_window) {
  REQUIRE_MAIN_THREAD();
  // Held until the end, so the window is not deleted while still compared.
  scoped_refptr<RootWindow> window(root_window);
  auto it = root_windows_.find(window);
  CHECK(it != root_windows_.end());
  if (it != root_windows_.end()) root_windows_.erase(it);
  extension_window_ids_.erase(root_window);
  if (root_window == active_window_.get()) {
    active_window_ = nullptr;
    base::AutoLock lock_scope(browser_lock_);
    active_window_browser_ = nullptr;
  }
  if (quit_when_last_closed_ && root_windows_.empty()) {
    CefPostTask(TID_UI,
                base::Bind(&RootWindowManager::CleanupOnUIThread, base::Unretained(this)));
  }
}

void RootWindowManager::CleanupOnUIThread() {
  CHECK(CefCurrentlyOn(TID_UI));
  // The hidden window goes on the UI thread.
  popup_parent_.reset();
  MainMessageLoop::Get()->Quit();
}

}  // namespace client
