// Requests for off-screen browser windows: a user's mouse, keys and typing
// on the window's OpenGL view, the window's backing scale factor, and what
// the view last presented.
//
//   {"cmd":"osr_view","id":N}: "frame" [x, y, w, h] of the view, "drawable"
//     [w, h] in pixels, "flushes", "scale" (the window's backing factor),
//     "cursor" (the shape of the current cursor: "arrow", "pointing_hand",
//     "ibeam" ...), "touch" (whether the view accepts touch events)
//   {"cmd":"osr_scale","id":N,"factor":F}: the window's backing scale factor
//   {"cmd":"osr_mouse","id":N,"x":X,"y":Y,"action":A,"button":B,"modifiers":M}:
//     X, Y in the view's points from its top left; A is "click" (down and
//     up), "down", "up", "move", "exit" or "scroll" (with "dx", "dy" and
//     optionally the gesture's "phase": "began", "changed", "ended" or
//     "cancelled"; the application's local monitors see it first);
//     B is "left" (default), "right" or "middle"; M the modifier bits
//   {"cmd":"osr_type","id":N,"text":T}: each character of T pressed and
//     released ("\n" is the Return key)
//   {"cmd":"osr_key","id":N,"key_code":K,"characters":C,"modifiers":M,
//     "action":"down"|"up"|"flags"}: one key event as the keyboard sends it
#include <glib.h>
#include <json/json.h>

#include <string>

#include "AppKit/NSCursor.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSAutoreleasePool.h"

namespace platform {

namespace {

// The Return key's code and character.
constexpr uint16_t kReturnKeyCode = 36;

NSOpenGLView* ViewOf(const Json::Value& request, NSWindow** window_out, std::string* error) {
  if (!request["id"].isIntegral()) {
    *error = "\"id\" must be a window number";
    return nullptr;
  }
  NSWindow* window = WindowWithNumber(static_cast<NSInteger>(request["id"].asLargestInt()));
  if (window == nullptr) {
    *error = "no window " + request["id"].toStyledString();
    return nullptr;
  }
  const std::vector<NSOpenGLView*> views = NSOpenGLView::InWindow(window);
  if (views.empty()) {
    *error = "the window has no off-screen view";
    return nullptr;
  }
  if (window_out) *window_out = window;
  return views.front();
}

// Invalid UTF-8 gives no characters.
std::u16string Utf16(const std::string& utf8) {
  glong count = 0;
  gunichar2* units = g_utf8_to_utf16(utf8.data(), static_cast<glong>(utf8.size()), nullptr,
                                     &count, nullptr);
  if (units == nullptr) return std::u16string();
  std::u16string out(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(count));
  g_free(units);
  return out;
}

NSEvent* MouseEvent(NSOpenGLView* view, NSEventType type, const Json::Value& request) {
  NSEvent* event = NSEvent::eventWithType(type);
  const double x = request["x"].asDouble();
  const double y = request["y"].asDouble();
  // The request counts from the view's top left, AppKit from its bottom left.
  const NSPoint in_view = NSMakePoint(x, view->frame().size.height - y);
  event->SetLocationInWindow(view->convertPoint_toView(in_view, nil));
  event->SetModifierFlags(static_cast<NSEventModifierFlags>(request["modifiers"].asUInt64()));
  event->SetClickCount(request.isMember("clicks") ? request["clicks"].asInt() : 1);
  return event;
}

// A scroll gesture's phase by name; "" is none (a plain wheel).
bool SetScrollPhase(NSEvent* event, const std::string& name, std::string* error) {
  static const struct {
    const char* name;
    NSEventPhase phase;
  } kPhases[] = {{"", NSEventPhaseNone},
                 {"began", NSEventPhaseBegan},
                 {"changed", NSEventPhaseChanged},
                 {"ended", NSEventPhaseEnded},
                 {"cancelled", NSEventPhaseCancelled}};
  for (const auto& entry : kPhases) {
    if (name == entry.name) {
      event->SetPhase(entry.phase);
      return true;
    }
  }
  *error = "unknown scroll phase \"" + name + "\"";
  return false;
}

struct ButtonEvents {
  const char* name;
  NSEventType down;
  NSEventType up;
  void (NSResponder::*press)(NSEvent*);
  void (NSResponder::*release)(NSEvent*);
  void (NSOpenGLView::*gl_press)(NSEvent*);
  void (NSOpenGLView::*gl_release)(NSEvent*);
};
const ButtonEvents kButtons[] = {
    {"left", NSEventTypeLeftMouseDown, NSEventTypeLeftMouseUp, &NSResponder::mouseDown,
     &NSResponder::mouseUp, nullptr, nullptr},
    {"right", NSEventTypeRightMouseDown, NSEventTypeRightMouseUp, nullptr, nullptr,
     &NSOpenGLView::rightMouseDown, &NSOpenGLView::rightMouseUp},
    {"middle", NSEventTypeOtherMouseDown, NSEventTypeOtherMouseUp, nullptr, nullptr,
     &NSOpenGLView::otherMouseDown, &NSOpenGLView::otherMouseUp},
};

void Press(NSOpenGLView* view, const ButtonEvents& button, const Json::Value& request, bool up) {
  NSEvent* event = MouseEvent(view, up ? button.up : button.down, request);
  if (button.press) {
    (view->*(up ? button.release : button.press))(event);
  } else {
    (view->*(up ? button.gl_release : button.gl_press))(event);
  }
}

void Mouse(const Json::Value& request, ControlReply reply) {
  std::string error;
  NSOpenGLView* view = ViewOf(request, nullptr, &error);
  if (view == nullptr) return reply.Error(error);
  if (!request["x"].isNumeric() || !request["y"].isNumeric()) {
    return reply.Error("\"x\" and \"y\" must be numbers");
  }
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  const std::string action = request.get("action", "click").asString();
  const std::string name = request.get("button", "left").asString();
  const ButtonEvents* button = nullptr;
  for (const ButtonEvents& entry : kButtons) {
    if (name == entry.name) button = &entry;
  }
  bool done = true;
  if (button == nullptr) {
    error = "unknown button \"" + name + "\"";
    done = false;
  } else if (action == "click") {
    Press(view, *button, request, false);
    Press(view, *button, request, true);
  } else if (action == "down" || action == "up") {
    Press(view, *button, request, action == "up");
  } else if (action == "move") {
    view->mouseMoved(MouseEvent(view, NSEventTypeMouseMoved, request));
  } else if (action == "exit") {
    view->mouseExited(MouseEvent(view, NSEventTypeMouseExited, request));
  } else if (action == "scroll") {
    NSEvent* event = MouseEvent(view, NSEventTypeScrollWheel, request);
    event->SetScrollDeltas(request["dx"].asInt64(), request["dy"].asInt64());
    if (!SetScrollPhase(event, request.get("phase", "").asString(), &error)) {
      done = false;
    } else if ((event = RunLocalEventMonitors(event)) != nullptr) {
      view->scrollWheel(event);
    }
  } else {
    error = "unknown mouse action \"" + action + "\"";
    done = false;
  }
  pool->release();
  if (!done) return reply.Error(error);
  reply.Ok();
}

NSEvent* KeyEvent(NSEventType type, uint16_t code, const std::u16string& characters,
                  NSEventModifierFlags modifiers) {
  NSEvent* event = NSEvent::eventWithType(type);
  event->SetKeyCode(code);
  event->SetCharacters(characters, characters);
  event->SetModifierFlags(modifiers);
  return event;
}

// A key goes to the view after AppKit asked it for its input context.
void SendKey(NSOpenGLView* view, NSEvent* event) {
  view->inputContext();
  if (event->type() == NSEventTypeFlagsChanged) {
    view->flagsChanged(event);
  } else if (event->type() == NSEventTypeKeyUp) {
    view->keyUp(event);
  } else {
    view->keyDown(event);
  }
}

void Type(const Json::Value& request, ControlReply reply) {
  std::string error;
  NSOpenGLView* view = ViewOf(request, nullptr, &error);
  if (view == nullptr) return reply.Error(error);
  if (!request["text"].isString()) return reply.Error("\"text\" must be a string");
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  for (char16_t unit : Utf16(request["text"].asString())) {
    const bool is_return = unit == u'\n';
    const std::u16string characters(1, is_return ? u'\r' : unit);
    const uint16_t code = is_return ? kReturnKeyCode : 0;
    SendKey(view, KeyEvent(NSEventTypeKeyDown, code, characters, 0));
    SendKey(view, KeyEvent(NSEventTypeKeyUp, code, characters, 0));
  }
  pool->release();
  reply.Ok();
}

void Key(const Json::Value& request, ControlReply reply) {
  std::string error;
  NSOpenGLView* view = ViewOf(request, nullptr, &error);
  if (view == nullptr) return reply.Error(error);
  const std::string action = request.get("action", "down").asString();
  NSEventType type = NSEventTypeKeyDown;
  if (action == "up") {
    type = NSEventTypeKeyUp;
  } else if (action == "flags") {
    type = NSEventTypeFlagsChanged;
  } else if (action != "down") {
    return reply.Error("unknown key action \"" + action + "\"");
  }
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  SendKey(view, KeyEvent(type, static_cast<uint16_t>(request["key_code"].asUInt()),
                         Utf16(request["characters"].asString()),
                         static_cast<NSEventModifierFlags>(request["modifiers"].asUInt64())));
  pool->release();
  reply.Ok();
}

void Scale(const Json::Value& request, ControlReply reply) {
  std::string error;
  NSWindow* window = nullptr;
  if (ViewOf(request, &window, &error) == nullptr) return reply.Error(error);
  if (!request["factor"].isNumeric()) return reply.Error("\"factor\" must be a number");
  window->SetBackingScaleFactor(request["factor"].asDouble());
  reply.Ok();
}

void Describe(const Json::Value& request, ControlReply reply) {
  std::string error;
  NSWindow* window = nullptr;
  NSOpenGLView* view = ViewOf(request, &window, &error);
  if (view == nullptr) return reply.Error(error);
  Json::Value fields(Json::objectValue);
  const NSRect frame = view->frame();
  for (double value : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}) {
    fields["frame"].append(value);
  }
  NSOpenGLContext* context = view->openGLContext();
  fields["drawable"].append(context->DrawableWidth());
  fields["drawable"].append(context->DrawableHeight());
  fields["flushes"] = static_cast<Json::UInt64>(context->Flushes());
  fields["scale"] = window->backingScaleFactor();
  fields["cursor"] = NSCursor::currentCursor()->Shape();
  fields["touch"] = view->acceptsTouchEvents() ? true : false;
  reply.Ok(fields);
}

[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("osr_view", Describe);
  ControlServer::Register("osr_scale", Scale);
  ControlServer::Register("osr_mouse", Mouse);
  ControlServer::Register("osr_type", Type);
  ControlServer::Register("osr_key", Key);
  return true;
}();

}  // namespace

}  // namespace platform
