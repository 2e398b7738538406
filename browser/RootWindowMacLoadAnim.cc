// The root window's load animation: the trigger at a navigation to the start
// page, the view when the timer fires, and the end at a load end.
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "ConfigParserWrapper.h"
#include "LoadAnimation.h"
#include "MainMessageLoop.h"
#include "RootWindowMac.h"
#include "easylogging++.h"

namespace client {

void RootWindowMac::StartLoadAnimTimer(const std::string& request_url) {
  REQUIRE_MAIN_THREAD();
  std::string default_url;
  ConfigParserWrapper::getInst().GetValue("DefaultURL", default_url);
  if (!IsStartPageNavigation(default_url, request_url) || g_load_anim_timer || load_anim_view_)
    return;
  g_load_anim_timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0,
                                             dispatch_get_main_queue());
  if (!g_load_anim_timer) return;
  dispatch_source_set_timer(g_load_anim_timer, dispatch_time(DISPATCH_TIME_NOW, kLoadAnimDelayNs),
                            DISPATCH_TIME_FOREVER, 0);
  // The handler keeps the window alive until it ran or was cancelled.
  scoped_refptr<RootWindowMac> self(this);
  dispatch_source_set_event_handler(g_load_anim_timer, [self] { self->MakeLoadAnimView(); });
  dispatch_resume(g_load_anim_timer);
}

void RootWindowMac::MakeLoadAnimView() {
  REQUIRE_MAIN_THREAD();
  if (!window_ || window_closing_ || load_anim_view_) return;
  load_anim_view_ =
      MakeLoadAnimViewIn(window_->contentView(), ConfigParserWrapper::getInst().m_isChinese);
  LOG(INFO) << "make load anim view";
}

void RootWindowMac::StopLoadAnim() {
  REQUIRE_MAIN_THREAD();
  CancelLoadAnimTimer();
  if (!load_anim_view_) return;
  if (window_) RemoveLoadAnimViews(window_->contentView());
  load_anim_view_ = nullptr;
  LOG(INFO) << "remove load anim view";
}

}  // namespace client
