// Touches on an off-screen window's OpenGL view, as a touch surface sends
// them.
//
//   {"cmd":"osr_touch","id":N,"phase":P,"touches":[{"finger":F,"x":X,"y":Y}],
//    "modifiers":M}: P is "began", "moved", "ended" or "cancelled"; X, Y in
//     the view's points from its top left; the same F is the same finger
//     from its began to its end. "delivered" is false while the view does
//     not accept touch events (nothing reaches it then).
#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include "AppKit/NSEvent.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKit/NSTouch.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSAutoreleasePool.h"

namespace platform {

namespace {

struct Phase {
  const char* name;
  NSTouchPhase phase;
  void (NSOpenGLView::*deliver)(NSEvent*);
};
const Phase kPhases[] = {
    {"began", NSTouchPhaseBegan, &NSOpenGLView::touchesBeganWithEvent},
    {"moved", NSTouchPhaseMoved, &NSOpenGLView::touchesMovedWithEvent},
    {"ended", NSTouchPhaseEnded, &NSOpenGLView::touchesEndedWithEvent},
    {"cancelled", NSTouchPhaseCancelled, &NSOpenGLView::touchesCancelledWithEvent},
};

// One identity object per finger, kept for the process.
id FingerIdentity(int finger) {
  static std::map<int, id> identities;
  id& identity = identities[finger];
  if (identity == nil) {
    identity = new NSObject;
    identity->MakePermanent();
  }
  return identity;
}

const Phase* PhaseNamed(const std::string& name) {
  for (const Phase& entry : kPhases) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

void Touch(const Json::Value& request, ControlReply reply) {
  if (!request["id"].isIntegral()) return reply.Error("\"id\" must be a window number");
  NSWindow* window = WindowWithNumber(static_cast<NSInteger>(request["id"].asLargestInt()));
  if (window == nullptr) return reply.Error("no window " + request["id"].toStyledString());
  const std::vector<NSOpenGLView*> views = NSOpenGLView::InWindow(window);
  if (views.empty()) return reply.Error("the window has no off-screen view");
  NSOpenGLView* view = views.front();
  const Phase* phase = PhaseNamed(request.get("phase", "").asString());
  if (phase == nullptr) return reply.Error("\"phase\" must be began, moved, ended or cancelled");
  const Json::Value& list = request["touches"];
  if (!list.isArray() || list.empty()) return reply.Error("\"touches\" must list fingers");
  const NSSize size = view->bounds().size;
  if (size.width <= 0 || size.height <= 0) return reply.Error("the view has no size");
  for (const Json::Value& finger : list) {
    if (!finger["finger"].isIntegral() || !finger["x"].isNumeric() || !finger["y"].isNumeric()) {
      return reply.Error("each touch needs \"finger\", \"x\" and \"y\"");
    }
  }
  Json::Value fields(Json::objectValue);
  fields["delivered"] = view->acceptsTouchEvents() ? true : false;
  if (!view->acceptsTouchEvents()) return reply.Ok(fields);

  NSAutoreleasePool* pool = new NSAutoreleasePool;
  std::vector<NSTouch*> touches;
  for (const Json::Value& finger : list) {
    // The surface's positions are normalised, from its bottom left.
    const NSPoint normalized = NSMakePoint(finger["x"].asDouble() / size.width,
                                           (size.height - finger["y"].asDouble()) / size.height);
    touches.push_back(new NSTouch(FingerIdentity(finger["finger"].asInt()), normalized,
                                  phase->phase));
  }
  NSEvent* event = NSEvent::eventWithType(NSEventTypeGesture);
  event->SetModifierFlags(static_cast<NSEventModifierFlags>(request["modifiers"].asUInt64()));
  event->SetTouches(touches, view);
  for (NSTouch* touch : touches) touch->release();
  event = RunLocalEventMonitors(event);
  if (event != nullptr) (view->*phase->deliver)(event);
  pool->release();
  reply.Ok(fields);
}

[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("osr_touch", Touch);
  return true;
}();

}  // namespace

}  // namespace platform
