// "views": what a window's content shows, view by view, as a person reads
// it: classes, tags, frames and texts, and the browser holding the focus.
#include "ViewFocusProvider.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <typeinfo>

#include "AppKit/NSImageView.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSString.h"

namespace platform {

namespace {

// Guards g_focus_provider, which any thread may replace while the main thread reads it.
std::mutex g_focus_lock;
ViewFocusProvider g_focus_provider;

std::string ClassName(NSView* view) {
  int status = 0;
  // typeid on the dereferenced pointer gives the object's dynamic class, not NSView. The demangled
  // name is malloc'ed, hence the free below; when demangling fails the mangled name is used
  // instead.
  char* name = abi::__cxa_demangle(typeid(*view).name(), nullptr, nullptr, &status);
  const std::string text = status == 0 && name ? name : typeid(*view).name();
  std::free(name);
  return text;
}

Json::Value FocusAmong(const std::vector<NSView*>& views) {
  ViewFocusProvider provider;
  {
    std::lock_guard<std::mutex> guard(g_focus_lock);
    // The provider is copied under the lock and called after it is released, so it may itself call
    // SetViewFocusProvider without a deadlock, and a replacement on another thread cannot destroy
    // it during the call.
    provider = g_focus_provider;
  }
  if (!provider) return Json::Value();
  return provider(std::vector<const void*>(views.begin(), views.end()));
}

Json::Value DescribeView(NSView* view) {
  Json::Value entry(Json::objectValue);
  entry["class"] = ClassName(view);
  entry["tag"] = static_cast<Json::Int64>(view->tag());
  const NSRect frame = view->frame();
  entry["frame"] = Json::Value(Json::arrayValue);
  for (CGFloat value : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height})
    entry["frame"].append(value);
  entry["hidden"] = static_cast<bool>(view->isHidden());
  // "text" and "image" appear only for views of those classes or their subclasses; "image" says
  // whether one is set, not what it shows.
  if (auto* text = dynamic_cast<NSTextView*>(view)) entry["text"] = text->string()->stdString();
  if (auto* image = dynamic_cast<NSImageView*>(view)) entry["image"] = image->image() != nullptr;
  return entry;
}

void ListViews(const Json::Value& request, ControlReply reply) {
  // A missing id reads as null, which is not integral, so it gets this same reply.
  if (!request["id"].isIntegral()) {
    reply.Error("views needs an integer \"id\"");
    return;
  }
  NSWindow* window = WindowWithNumber(static_cast<NSInteger>(request["id"].asLargestInt()));
  if (window == nullptr || window->contentView() == nullptr) {
    reply.Error("no window with that id");
    return;
  }
  std::vector<NSView*> views;
  window->contentView()->CollectViews(&views);
  Json::Value list(Json::arrayValue);
  for (NSView* view : views) list.append(DescribeView(view));
  Json::Value fields(Json::objectValue);
  fields["views"] = list;
  fields["focus"] = FocusAmong(views);
  reply.Ok(fields);
}

// The variable exists for its initializer, which registers the command during static
// initialization. It stands after the lock and the provider, so both are constructed before the
// command can be found.
[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("views", ListViews);
  return true;
}();

}  // namespace

void SetViewFocusProvider(ViewFocusProvider provider) {
  std::lock_guard<std::mutex> guard(g_focus_lock);
  g_focus_provider = std::move(provider);
}

}  // namespace platform
