/*
 * Creates root windows and holds a reference to each until it reports its destruction, which keeps
 * them alive in between. Both ways of creating a window end in OnRootWindowCreated, which moves to
 * the main thread before touching the set. Windows report back through the delegate calls, which
 * keep the active window and its browser current. The set and the active window belong to the main
 * thread; the active browser has its own lock so that other threads can ask for it. Removing the
 * last window can post the clean-up that ends the main loop.
 */
#include "RootWindowManager.h"

#include "ClientSwitches.h"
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

// Every window must have gone through OnRootWindowDestroyed by now. The closures posted here hold
// the manager unretained, so it must also outlive them.
RootWindowManager::~RootWindowManager() { CHECK(root_windows_.empty()); }

scoped_refptr<RootWindow> RootWindowManager::CreateRootWindow(const RootWindowConfig& config) {
  CefBrowserSettings settings;
  MainContext::Get()->PopulateBrowserSettings(&settings);
  scoped_refptr<RootWindow> root_window = RootWindow::Create(MainContext::Get()->UseViews());
  root_window->Init(this, config, settings);
  // Registered only after Init, so a browser created during Init is reported before the window can
  // be active. OnBrowserCreated ignores it then, and OnRootWindowActivated fetches it from the
  // window instead.
  OnRootWindowCreated(root_window);
  return root_window;
}

scoped_refptr<RootWindow> RootWindowManager::CreateRootWindowAsPopup(
    bool with_controls, bool with_osr, const CefPopupFeatures& popupFeatures,
    CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client, CefBrowserSettings& settings) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Made at the first pop-up and then shared, since a second TempWindowMac would fail its CHECK.
  // Its constructor needs the main thread while this method runs on the UI thread, so the two must
  // be the same thread here.
  if (!popup_parent_) popup_parent_.reset(new TempWindowMac());
  MainContext::Get()->PopulateBrowserSettings(&settings);
  scoped_refptr<RootWindow> root_window = RootWindow::Create(MainContext::Get()->UseViews());
  root_window->InitAsPopup(this, with_controls, with_osr, popupFeatures, windowInfo, client,
                           settings);
  OnRootWindowCreated(root_window);
  return root_window;
}

void RootWindowManager::OnRootWindowCreated(scoped_refptr<RootWindow> root_window) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    // The closure holds its own reference to the window, which keeps it alive until the main
    // thread has put it into the set.
    MAIN_POST_CLOSURE(base::Bind(&RootWindowManager::OnRootWindowCreated, base::Unretained(this),
                                 root_window));
    return;
  }
  root_windows_.insert(root_window);
  // The first normal window is active from the start, before it is ever key.
  if (!root_window->WithExtension() && root_windows_.size() == 1U)
    OnRootWindowActivated(root_window.get());
}

scoped_refptr<RootWindow> RootWindowManager::GetWindowForBrowser(int browser_id) const {
  REQUIRE_MAIN_THREAD();
  for (const auto& window : root_windows_) {
    CefRefPtr<CefBrowser> browser = window->GetBrowser();
    // A window whose browser does not exist yet is passed over.
    if (browser && browser->GetIdentifier() == browser_id) return window;
  }
  return nullptr;
}

CefRefPtr<CefBrowser> RootWindowManager::GetActiveBrowser() const {
  // The reference is copied under the lock, so the caller's browser stays valid even if the active
  // window changes right afterwards.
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
  // The copy also holds a reference to each window, so one that leaves the set during Close is not
  // deleted in the middle of that call.
  for (const auto& window : windows) window->Close(force);
}

CefRefPtr<CefRequestContext> RootWindowManager::GetRequestContext(RootWindow*) {
  REQUIRE_MAIN_THREAD();
  // The framework cannot make request contexts yet, so every browser loads
  // in the global one; shared_context_ stays empty until it can.
  return shared_context_;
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
  // Extension windows never become active, and a repeated activation changes nothing.
  if (root_window->WithExtension() || root_window == active_window_.get()) return;
  active_window_ = root_window;
  // May be null when the window is activated before its browser exists; OnBrowserCreated fills it
  // in later. It is fetched before locking, so the lock covers just the assignment.
  CefRefPtr<CefBrowser> browser = root_window->GetBrowser();
  base::AutoLock lock_scope(browser_lock_);
  active_window_browser_ = browser;
}

void RootWindowManager::OnBrowserCreated(RootWindow* root_window,
                                         CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  // Only the active window's browser is recorded; another window's browser is picked up when that
  // window is activated.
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
  // No other window takes over here: GetActiveBrowser returns null until one is activated or a new
  // first window is registered.
  if (root_window == active_window_.get()) {
    active_window_ = nullptr;
    base::AutoLock lock_scope(browser_lock_);
    active_window_browser_ = nullptr;
  }
  if (quit_when_last_closed_ && root_windows_.empty()) {
    // Posted rather than called, so the closing window's own calls can return before the loop is
    // told to quit.
    CefPostTask(TID_UI,
                base::Bind(&RootWindowManager::CleanupOnUIThread, base::Unretained(this)));
  }
}

void RootWindowManager::CleanupOnUIThread() {
  CHECK(CefCurrentlyOn(TID_UI));
  // The hidden parent goes before Quit, while the native window can still be closed on the running
  // loop's thread.
  popup_parent_.reset();
  MainMessageLoop::Get()->Quit();
}

}  // namespace client
