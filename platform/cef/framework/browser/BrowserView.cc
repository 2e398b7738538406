#include "framework/browser/BrowserView.h"

#include "AppKit/NSWindow.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSNotificationCenter.h"
#include "framework/browser/FunctionTask.h"

namespace cef_framework {

BrowserView* BrowserView::Create(NSView* parent, NSRect frame,
                                 std::function<void()> on_window_gone) {
  auto* view = new BrowserView();
  view->initWithFrame(frame);
  view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  view->on_window_gone_ = std::move(on_window_gone);
  parent->addSubview(view);
  return view;
}

BrowserView::~BrowserView() { Watch(nullptr); }

void BrowserView::Detach() {
  on_window_gone_ = nullptr;
  Watch(nullptr);
  removeFromSuperview();
}

void BrowserView::viewDidMoveToWindow() {
  NSWindow* now = window();
  const bool lost = watched_ != nullptr && now == nullptr;
  Watch(now);
  if (!lost || !on_window_gone_) return;
  // A view moved between windows is out of both for a moment; only a view
  // still without a window once the current task is over has lost it.
  retain();
  if (!PostFunction(TID_UI, [this] {
        if (window() == nullptr) ReportGone();
        release();
      })) {
    release();
  }
}

void BrowserView::windowWillClose(NSNotification* /*notification*/) {
  // The window's own close is still under way: answer once it is over.
  retain();
  if (!PostFunction(TID_UI, [this] {
        ReportGone();
        release();
      })) {
    release();
  }
}

void BrowserView::Watch(NSWindow* window) {
  if (window == watched_) return;
  NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
  if (watched_ != nullptr) center->removeObserver(this);
  watched_ = window;
  if (watched_ != nullptr) {
    center->addObserver_selector_name_object(this, &BrowserView::windowWillClose,
                                             NSWindowWillCloseNotification, watched_);
  }
}

void BrowserView::ReportGone() {
  if (reported_ || !on_window_gone_) return;
  reported_ = true;
  std::function<void()> gone = on_window_gone_;
  gone();
}

}  // namespace cef_framework
