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
//   {"cmd":"accessibility","id":N,"through":"atk"}: "nodes" as the system's
//     accessibility interface offers them from the view's widget, each with
//     "depth", "role" (the interface's role name), "name", "description"
//     and "value"
#include <atk/atk.h>
#include <gtk/gtk.h>
#include <json/json.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppKit/NSAccessibility.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKit/NativeWidget.h"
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

std::string AtkText(const gchar* text) { return text ? text : ""; }

std::string AtkValue(AtkObject* object) {
  AtkAttributeSet* attributes = atk_object_get_attributes(object);
  std::string value;
  for (GSList* item = attributes; item; item = item->next) {
    auto* attribute = static_cast<AtkAttribute*>(item->data);
    if (g_strcmp0(attribute->name, "value") == 0) value = AtkText(attribute->value);
  }
  atk_attribute_set_free(attributes);
  return value;
}

// What a screen reader walks: the widget's accessible objects, depth first.
Json::Value AtkNodes(AtkObject* root) {
  Json::Value nodes(Json::arrayValue);
  std::vector<std::pair<AtkObject*, int>> stack;  // each holds a reference
  // Visited objects are held to the end: a freed one's address could come
  // back as another object's.
  std::vector<AtkObject*> held;
  std::set<AtkObject*> seen = {root};
  auto push_children = [&stack](AtkObject* parent, int depth) {
    for (gint i = atk_object_get_n_accessible_children(parent); i > 0; --i) {
      if (AtkObject* kid = atk_object_ref_accessible_child(parent, i - 1)) {
        stack.emplace_back(kid, depth);
      }
    }
  };
  push_children(root, 1);
  while (!stack.empty()) {
    auto [object, depth] = stack.back();
    stack.pop_back();
    if (nodes.size() < kMaxNodes && seen.insert(object).second) {
      Json::Value node(Json::objectValue);
      node["depth"] = depth;
      node["role"] = AtkText(atk_role_get_name(atk_object_get_role(object)));
      node["name"] = AtkText(atk_object_get_name(object));
      node["description"] = AtkText(atk_object_get_description(object));
      node["value"] = AtkValue(object);
      nodes.append(node);
      push_children(object, depth + 1);
    }
    held.push_back(object);
  }
  for (AtkObject* object : held) g_object_unref(object);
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
  if (request["through"].isString() && request["through"].asString() == "atk") {
    GtkWidget* widget = NativeWidgetForView(views.front());
    AtkObject* accessible = widget ? gtk_widget_get_accessible(widget) : nullptr;
    fields["nodes"] = accessible ? AtkNodes(accessible) : Json::Value(Json::arrayValue);
  } else {
    fields["nodes"] = Nodes(root);
  }
  pool->release();
  reply.Ok(fields);
}

[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("accessibility", Accessibility);
  return true;
}();

}  // namespace

}  // namespace platform
