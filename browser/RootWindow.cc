/*
 * Holds the parts of a root window that do not depend on its kind: creation, lookup and
 * destruction. Lookup goes from a browser's identifier through the window manager, or from a
 * native window through its delegate, and gives null when nothing matches. Windows are reference
 * counted, and the last release leads to Destruct.
 */
#include "RootWindow.h"

#include "AppKit/NSWindow.h"
#include "MainContext.h"
#include "MainMessageLoop.h"
#include "RootWindowDelegate.h"
#include "RootWindowMac.h"
#include "RootWindowManager.h"
#include "easylogging++.h"

namespace client {

RootWindowConfig::RootWindowConfig()
    : with_controls(true), with_osr(false), with_extension(false), initially_hidden(false) {
  // Without a main context the address is left at its default.
  if (MainContext::Get()) url = MainContext::Get()->GetMainURL();
}

RootWindow::RootWindow() : delegate_(nullptr) {}

void RootWindow::InitAsPopup(Delegate* delegate, bool, bool, const CefPopupFeatures&,
                             CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&) {
  delegate_ = delegate;
  LOG(ERROR) << "this window cannot host a pop-up browser";
}

RootWindow::~RootWindow() {}

scoped_refptr<RootWindow> RootWindow::Create(bool use_views) {
  if (use_views) {
    LOG(FATAL) << "Views framework is not supported on this platform.";
  }
  return new RootWindowMac();
}

scoped_refptr<RootWindow> RootWindow::GetForBrowser(int browser_id) {
  MainContext* context = MainContext::Get();
  if (!context || !context->GetRootWindowManager()) return nullptr;
  return context->GetRootWindowManager()->GetWindowForBrowser(browser_id);
}

scoped_refptr<RootWindow> RootWindow::GetForNSWindow(NSWindow* window) {
  if (!window) return nullptr;
  // Alerts and panels have delegates of other kinds.
  RootWindowDelegate* delegate = dynamic_cast<RootWindowDelegate*>(window->delegate());
  return delegate ? delegate->root_window() : nullptr;
}

void DeleteOnMainThread::Destruct(const RootWindow* window) {
  if (CURRENTLY_ON_MAIN_THREAD()) {
    delete window;
  } else {
    // The count has already reached zero, so the pointer is posted unretained: a new reference
    // would revive a dying object. The posted call runs on the main thread and takes the delete
    // branch.
    MAIN_POST_CLOSURE(base::Bind(&DeleteOnMainThread::Destruct, base::Unretained(window)));
  }
}

}  // namespace client
