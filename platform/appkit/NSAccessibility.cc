/*
 * Defines the accessibility strings and the functions that query objects through them. An object
 * takes part by implementing NSAccessibilityElementProtocol, which a dynamic_cast finds; one that
 * does not is treated as unignored and stays in the results. The searches for unignored elements
 * go down through children or up through parents, and both remember what they have seen, so
 * circular links end the walk. Notifications go to the journal first and then to the accessible
 * objects.
 */
#include "AppKit/NSAccessibility.h"

#include <json/json.h>

#include <cctype>
#include <set>
#include <vector>

#include "AccessibleArea.h"
#include "PlatformJournal.h"

using platform::MakeConstantString;
using platform::MakeString;

NSString* const NSAccessibilityRoleAttribute = MakeConstantString("AXRole");
NSString* const NSAccessibilityRoleDescriptionAttribute = MakeConstantString("AXRoleDescription");
NSString* const NSAccessibilityChildrenAttribute = MakeConstantString("AXChildren");
NSString* const NSAccessibilityValueAttribute = MakeConstantString("AXValue");
NSString* const NSAccessibilityTitleAttribute = MakeConstantString("AXTitle");
NSString* const NSAccessibilityDescriptionAttribute = MakeConstantString("AXDescription");
NSString* const NSAccessibilityFocusedAttribute = MakeConstantString("AXFocused");
NSString* const NSAccessibilityParentAttribute = MakeConstantString("AXParent");
NSString* const NSAccessibilityWindowAttribute = MakeConstantString("AXWindow");
NSString* const NSAccessibilityTopLevelUIElementAttribute = MakeConstantString("AXTopLevelUIElement");
NSString* const NSAccessibilityPositionAttribute = MakeConstantString("AXPosition");
NSString* const NSAccessibilitySizeAttribute = MakeConstantString("AXSize");
NSString* const NSAccessibilityFocusedUIElementAttribute = MakeConstantString("AXFocusedUIElement");
// Role and action names start with "AX", which NSAccessibilityRoleDescription strips to form their
// descriptions.
NSString* const NSAccessibilityGroupRole = MakeConstantString("AXGroup");
NSString* const NSAccessibilityPressAction = MakeConstantString("AXPress");
NSString* const NSAccessibilityShowMenuAction = MakeConstantString("AXShowMenu");
NSString* const NSAccessibilityValueChangedNotification = MakeConstantString("AXValueChanged");
NSString* const NSAccessibilityFocusedUIElementChangedNotification =
    MakeConstantString("AXFocusedUIElementChanged");
NSString* const NSAccessibilityTitleChangedNotification = MakeConstantString("AXTitleChanged");
NSString* const NSAccessibilityUIElementDestroyedNotification =
    MakeConstantString("AXUIElementDestroyed");

namespace {

// A null element, a missing value and a value that is not a string all give "".
std::string StringAttribute(NSAccessibilityElementProtocol* element, NSString* attribute) {
  auto* value = element ? dynamic_cast<NSString*>(element->accessibilityAttributeValue(attribute))
                        : nullptr;
  return value ? value->stdString() : std::string();
}

// Ignored elements nest; the walk is iterative and visits each once.
void AppendUnignored(id start, std::vector<id>& out) {
  std::vector<id> stack = {start};
  std::set<id> seen;
  while (!stack.empty()) {
    id element = stack.back();
    stack.pop_back();
    // Skips nulls and elements met before, so a cycle of ignored elements cannot loop forever.
    if (!element || !seen.insert(element).second) continue;
    NSAccessibilityElementProtocol* protocol = NSAccessibilityElement(element);
    if (!protocol || !protocol->accessibilityIsIgnored()) {
      out.push_back(element);
      continue;
    }
    // An ignored element is replaced by its children; without a child list it drops out.
    auto* kids = dynamic_cast<NSArray*>(protocol->accessibilityAttributeValue(
        NSAccessibilityChildrenAttribute));
    if (!kids) continue;
    // Pushed last to first so that the first child is popped first. An ignored group with children
    // A and B pushes B, then A, and the output reads A, B.
    for (NSUInteger i = kids->count(); i > 0; --i) stack.push_back(kids->objectAtIndex(i - 1));
  }
}

}  // namespace

// The default for elements that do not override it.
NSString* NSAccessibilityElementProtocol::accessibilityActionDescription(NSString* action) {
  return NSAccessibilityActionDescription(action);
}

NSAccessibilityElementProtocol* NSAccessibilityElement(id element) {
  return dynamic_cast<NSAccessibilityElementProtocol*>(element);
}

void NSAccessibilityPostNotification(id element, NSString* notification) {
  NSAccessibilityElementProtocol* protocol = NSAccessibilityElement(element);
  Json::Value entry(Json::objectValue);
  entry["kind"] = "accessibility_notification";
  entry["name"] = notification ? notification->stdString() : std::string();
  // An element outside the protocol is still recorded, with an empty role and title.
  entry["role"] = StringAttribute(protocol, NSAccessibilityRoleAttribute);
  entry["title"] = StringAttribute(protocol, NSAccessibilityTitleAttribute);
  platform::PlatformJournal::Record(entry);
  platform::NotifyAccessibleObjects(element, notification);
}

NSArray* NSAccessibilityUnignoredChildren(NSArray* children) {
  std::vector<id> out;
  if (children) {
    // Each child starts a walk with its own `seen` set, so the order of `children` is kept, but an
    // element reached from two of them appears twice. A null `children` gives an empty array, not
    // nil.
    for (NSUInteger i = 0; i < children->count(); ++i) AppendUnignored(children->objectAtIndex(i), out);
  }
  return static_cast<NSArray*>((new NSArray(out))->autorelease());
}

id NSAccessibilityUnignoredAncestor(id element) {
  std::set<id> seen;
  // The search starts at the element itself, so an unignored element is its own answer. Nil means
  // the parents ran out or formed a loop.
  while (element && seen.insert(element).second) {
    NSAccessibilityElementProtocol* protocol = NSAccessibilityElement(element);
    if (!protocol || !protocol->accessibilityIsIgnored()) return element;
    element = protocol->accessibilityAttributeValue(NSAccessibilityParentAttribute);
  }
  return nil;
}

// Descriptions are the names without their prefix, in lower case: stable
// texts the tests can compare.
NSString* NSAccessibilityRoleDescription(NSString* role, NSString* /*subrole*/) {
  std::string text = role ? role->stdString() : std::string();
  // Only a leading "AX" goes: "AXShowMenu" becomes "showmenu", and a null role becomes "".
  if (text.rfind("AX", 0) == 0) text = text.substr(2);
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return MakeString(text);
}

// An element without the protocol, or whose role is not a string, gets an empty description.
NSString* NSAccessibilityRoleDescriptionForUIElement(id element) {
  NSAccessibilityElementProtocol* protocol = NSAccessibilityElement(element);
  auto* role = protocol ? dynamic_cast<NSString*>(
                              protocol->accessibilityAttributeValue(NSAccessibilityRoleAttribute))
                        : nullptr;
  return NSAccessibilityRoleDescription(role, nil);
}

// Action names follow the same pattern as roles, so "AXPress" becomes "press".
NSString* NSAccessibilityActionDescription(NSString* action) {
  return NSAccessibilityRoleDescription(action, nil);
}
