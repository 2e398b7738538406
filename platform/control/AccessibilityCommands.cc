// An assistive tool on a window: switching the application's enhanced
// interface on or off (with the window made key first, as a screen reader
// follows the focused window) and reading what the window's off-screen view
// offers as its accessibility tree.
//
//   {"cmd":"accessibility","id":N,"enable":B}: the tool starts (true) or
//     stops (false) for window N
//   {"cmd":"accessibility","id":N}: "ignored" (the view offers no tree yet)
//     and "nodes": every element under the view in order, each with
//     "depth" (1 for the view's children), "role", "title", "value" and
//     "description"
#include <json/json.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppKit/NSAccessibility.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSNumber.h"

namespace platform {

namespace {

// Trees come from pages; a reply stays readable.
constexpr size_t kMaxNodes = 20000;

std::string Text(NSAccessibilityElementProtocol* element, NSString* attribute) {
  auto* value = dynamic_cast<NSString*>(element->accessibilityAttributeValue(attribute));
  return value ? value->stdString() : std::string();
}

NSArray* Children(NSAccessibilityElementProtocol* element) {
  return dynamic_cast<NSArray*>(element->accessibilityAttributeValue(NSAccessibilityChildrenAttribute));
}

// Depth first over an explicit stack; an element met again is not entered.
Json::Value Nodes(NSAccessibilityElementProtocol* root) {
  Json::Value nodes(Json::arrayValue);
  std::vector<std::pair<id, int>> stack;
  std::set<NSAccessibilityElementProtocol*> seen = {root};
  auto push_children = [&stack](NSArray* kids, int depth) {
    if (!kids) return;
    for (NSUInteger i = kids->count(); i > 0; --i) stack.emplace_back(kids->objectAtIndex(i - 1), depth);
  };
  push_children(Children(root), 1);
  while (!stack.empty() && nodes.size() < kMaxNodes) {
    auto [object, depth] = stack.back();
    stack.pop_back();
    NSAccessibilityElementProtocol* element = NSAccessibilityElement(object);
    if (!element || !seen.insert(element).second) continue;
    Json::Value node(Json::objectValue);
    node["depth"] = depth;
    node["role"] = Text(element, NSAccessibilityRoleAttribute);
    node["title"] = Text(element, NSAccessibilityTitleAttribute);
    node["value"] = Text(element, NSAccessibilityValueAttribute);
    node["description"] = Text(element, NSAccessibilityDescriptionAttribute);
    nodes.append(node);
    push_children(Children(element), depth + 1);
  }
  return nodes;
}

void Accessibility(const Json::Value& request, ControlReply reply) {
  if (!request["id"].isIntegral()) return reply.Error("\"id\" must be a window number");
  NSWindow* window = WindowWithNumber(static_cast<NSInteger>(request["id"].asLargestInt()));
  if (window == nullptr) return reply.Error("no window " + request["id"].toStyledString());
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  if (request.isMember("enable")) {
    if (!request["enable"].isBool()) {
      pool->release();
      return reply.Error("\"enable\" must be true or false");
    }
    std::string error;
    if (!UserMakeKey(window, &error)) {
      pool->release();
      return reply.Error(error);
    }
    NSApplication::sharedApplication()->accessibilitySetValue_forAttribute(
        NSNumber::numberWithInt(request["enable"].asBool() ? 1 : 0),
        NSString::stringWithUTF8String("AXEnhancedUserInterface"));
    pool->release();
    return reply.Ok();
  }
  const std::vector<NSOpenGLView*> views = NSOpenGLView::InWindow(window);
  NSAccessibilityElementProtocol* root =
      views.empty() ? nullptr : NSAccessibilityElement(views.front());
  if (root == nullptr) {
    pool->release();
    return reply.Error("the window has no off-screen view");
  }
  Json::Value fields(Json::objectValue);
  fields["ignored"] = root->accessibilityIsIgnored() == YES;
  fields["nodes"] = Nodes(root);
  pool->release();
  reply.Ok(fields);
}

[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("accessibility", Accessibility);
  return true;
}();

}  // namespace

}  // namespace platform
