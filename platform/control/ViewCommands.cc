// "views": what a window's content shows, view by view, as a person reads
// it: tags, frames and texts.
#include "AppKit/NSImageView.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSString.h"

namespace platform {

namespace {

Json::Value DescribeView(NSView* view) {
  Json::Value entry(Json::objectValue);
  entry["tag"] = static_cast<Json::Int64>(view->tag());
  const NSRect frame = view->frame();
  entry["frame"] = Json::Value(Json::arrayValue);
  for (CGFloat value : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height})
    entry["frame"].append(value);
  entry["hidden"] = static_cast<bool>(view->isHidden());
  if (auto* text = dynamic_cast<NSTextView*>(view)) entry["text"] = text->string()->stdString();
  if (auto* image = dynamic_cast<NSImageView*>(view)) entry["image"] = image->image() != nullptr;
  return entry;
}

void ListViews(const Json::Value& request, ControlReply reply) {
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
  reply.Ok(fields);
}

[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("views", ListViews);
  return true;
}();

}  // namespace

}  // namespace platform
