// The "connecting" view over a window whose start page takes long to load:
// one pending 4-second timer in the process, the view shown when it fires,
// both gone at the next load end. Main thread.
#pragma once

#include <string>

#include "Foundation/NSGeometry.h"
#include "dispatch/dispatch.h"

class NSView;

namespace client {

// The process's pending load-animation timer, or null.
extern dispatch_source_t g_load_anim_timer;

// Tag of the view's container among the content view's subviews.
constexpr int kLoadAnimTag = 22;
constexpr int kLoadAnimWidth = 240;
constexpr int kLoadAnimHeight = 260;
// From the trigger to the view, in nanoseconds.
constexpr int64_t kLoadAnimDelayNs = 4000000000LL;

// True when `request_url` is the configured start page: one final "/"
// dropped on each side, then compared exactly.
bool IsStartPageNavigation(const std::string& default_url, const std::string& request_url);

// The container's frame, centred in `content_bounds`.
NSRect LoadAnimFrame(NSRect content_bounds);

// Builds the container (picture and text) into `content_view`; the view
// stays owned by the content view.
NSView* MakeLoadAnimViewIn(NSView* content_view, bool chinese);

// Removes every subview of `content_view` tagged kLoadAnimTag.
void RemoveLoadAnimViews(NSView* content_view);

// Cancels and clears the pending timer, if any.
void CancelLoadAnimTimer();

}  // namespace client
