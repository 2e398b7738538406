// "windows": every window's state; "window": what a user does to one.
#include <mutex>
#include <string>
#include <vector>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSString.h"
#include "WindowBrowserProvider.h"

namespace platform {

namespace {

struct Provider {
  std::mutex lock;
  WindowBrowserProvider provider;
};

// Created on first use and never destroyed, so SetWindowBrowserProvider works from another file's
// static initializer and from threads still running at exit.
Provider& GetProvider() {
  static Provider* provider = new Provider;
  return *provider;
}

// Asks the provider which browser the window shows; null when there is no provider or no content
// view. The provider is copied out and called without the lock, since it may call back into
// SetWindowBrowserProvider, which takes the same non-recursive mutex.
Json::Value BrowserOf(NSWindow* window) {
  WindowBrowserProvider provider;
  {
    std::lock_guard<std::mutex> guard(GetProvider().lock);
    provider = GetProvider().provider;
  }
  if (!provider || window->contentView() == nullptr) return Json::Value();
  std::vector<NSView*> views;
  window->contentView()->CollectViews(&views);
  return provider(std::vector<const void*>(views.begin(), views.end()));
}

// Builds the state that both commands report, so "window" answers with the same fields as
// "windows".
Json::Value Describe(NSWindow* window) {
  Json::Value entry(Json::objectValue);
  entry["id"] = static_cast<Json::Int64>(window->windowNumber());
  entry["title"] = window->title()->stdString();
  const NSRect frame = window->frame();
  entry["frame"] = Json::Value(Json::arrayValue);
  // The order is part of the reply's format: x, y, width, height.
  for (CGFloat value : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height})
    entry["frame"].append(value);
  entry["visible"] = window->isVisible();
  entry["key"] = window->isKeyWindow();
  entry["miniaturized"] = window->isMiniaturized();
  entry["zoomed"] = window->isZoomed();
  entry["fullscreen"] = window->IsFullScreen();
  entry["style_mask"] = static_cast<Json::UInt64>(window->styleMask());
  const Json::Value browser = BrowserOf(window);
  // The three browser fields are present in every entry, null when the provider gave no object.
  // The isObject test comes first because jsoncpp does not allow a lookup by name on a value such
  // as a string or number.
  entry["browser"] = browser.isObject() ? browser["browser"] : Json::Value();
  entry["url"] = browser.isObject() ? browser["url"] : Json::Value();
  entry["loading"] = browser.isObject() ? browser["loading"] : Json::Value();
  return entry;
}

void ListWindows(const Json::Value&, ControlReply reply) {
  Json::Value windows(Json::arrayValue);
  // A copy: the provider is outside code and may change the list.
  const std::vector<NSWindow*> all = AllWindows();
  for (NSWindow* window : all) windows.append(Describe(window));
  Json::Value fields(Json::objectValue);
  fields["windows"] = windows;
  reply.Ok(fields);
}

// Only the types are checked here; whether the size is acceptable is left to UserResize, which
// gets the same error string to fill.
bool Resize(NSWindow* window, const Json::Value& request, std::string* error) {
  const Json::Value& width = request["width"];
  const Json::Value& height = request["height"];
  if (!width.isNumeric() || !height.isNumeric()) {
    *error = "resize needs a numeric \"width\" and \"height\"";
    return false;
  }
  return UserResize(window, NSMakeSize(width.asDouble(), height.asDouble()), error);
}

// One action of the "window" command. When run returns false, the text it left in error is sent to
// the client, so a new action must set it on each failure.
struct WindowAction {
  const char* name;
  bool (*run)(NSWindow* window, const Json::Value& request, std::string* error);
};

// Fits a gesture that needs no request fields to the signature of WindowAction::run. The gesture
// is a template argument, so each instantiation is an ordinary function whose address can go in a
// constexpr table; a capturing lambda would not convert to that pointer.
template <bool (*Gesture)(NSWindow*, std::string*)>
bool Plain(NSWindow* window, const Json::Value&, std::string* error) {
  return Gesture(window, error);
}

// The names are what clients send, compared exactly and with case. A new action needs only a row
// here.
constexpr WindowAction kActions[] = {
    {"close", Plain<UserClickCloseButton>},
    {"miniaturize", Plain<UserClickMiniaturizeButton>},
    {"deminiaturize", Plain<UserDeminiaturize>},
    {"zoom", Plain<UserClickZoomButton>},
    {"fullscreen", Plain<UserToggleFullScreen>},
    {"key", Plain<UserMakeKey>},
    {"resize", Resize},
};

// Finds the window by number, runs the first table entry whose name matches, and replies once on
// each path: an error, the window's new state, or "closed".
void ActOnWindow(const Json::Value& request, ControlReply reply) {
  if (!request["id"].isIntegral()) {
    reply.Error("window needs an integer \"id\"");
    return;
  }
  const NSInteger number = static_cast<NSInteger>(request["id"].asLargestInt());
  NSWindow* window = WindowWithNumber(number);
  if (window == nullptr) {
    reply.Error("no window with id " + std::to_string(number));
    return;
  }
  const std::string action = request["action"].isString() ? request["action"].asString() : "";
  for (const WindowAction& entry : kActions) {
    if (action != entry.name) continue;
    std::string error;
    if (!entry.run(window, request, &error)) {
      reply.Error(error);
      return;
    }
    // The window may have closed and gone.
    Json::Value fields(Json::objectValue);
    // Looked up again by number because the earlier pointer may dangle by now. After a "close"
    // that succeeds at once, the lookup gives null and the reply carries "closed" instead of
    // "window".
    NSWindow* after = WindowWithNumber(number);
    if (after != nullptr) {
      fields["window"] = Describe(after);
    } else {
      fields["closed"] = true;
    }
    reply.Ok(fields);
    return;
  }
  reply.Error("unknown window action \"" + action + "\"");
}

// Runs during static initialization, so both commands are registered without a call from
// elsewhere.
[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("windows", ListWindows);
  ControlServer::Register("window", ActOnWindow);
  return true;
}();

}  // namespace

void SetWindowBrowserProvider(WindowBrowserProvider provider) {
  // The old provider is destroyed while the lock is held, so nothing it captured may call back
  // into this function from its destructor.
  std::lock_guard<std::mutex> guard(GetProvider().lock);
  GetProvider().provider = std::move(provider);
}

}  // namespace platform
