/*
 * Answers assistive-tool queries for one node by translating attribute names into reads of that
 * node and actions into mouse clicks. Child elements are fetched through the child nodes, which
 * create them on demand, while parent and window queries travel upwards through the stored parent.
 * The node pointer is borrowed and may be cleared at any time between queries, so methods that
 * read the node check it first.
 */
#include "OsrAXNodeObject.h"

#include <vector>

#include "Foundation/NSNumber.h"
#include "OsrAccessibilityHelper.h"

using platform::MakeString;

OsrAXNodeObject* OsrAXNodeObject::elementWithNode(client::OsrAXNode* node, id parent,
                                                  bool parent_is_view) {
  // The caller gets an autoreleased element and must retain it to keep it, as the node does when
  // it stores its element.
  return static_cast<OsrAXNodeObject*>(
      (new OsrAXNodeObject(node, parent, parent_is_view))->autorelease());
}

OsrAXNodeObject::OsrAXNodeObject(client::OsrAXNode* node, id parent, bool parent_is_view)
    : node_(node), parent_(parent), parent_is_view_(parent_is_view) {
  // A parent element is retained so that upward queries still have a target after the parent's
  // node is gone. The flag is stored because the destructor must make the same choice to keep
  // retain and release balanced.
  if (parent_ && !parent_is_view_) parent_->retain();
}

OsrAXNodeObject::~OsrAXNodeObject() {
  if (parent_ && !parent_is_view_) parent_->release();
}

BOOL OsrAXNodeObject::isEqual(id other) const {
  // A nil argument or an object of another class fails the cast and compares unequal; two elements
  // made for the same node compare equal.
  auto* element = dynamic_cast<const OsrAXNodeObject*>(other);
  return element && element->node_ == node_;
}

NSArray* OsrAXNodeObject::accessibilityAttributeNames() {
  // Built on first use and never released, so the same array serves all elements for the life of
  // the process.
  static NSArray* const names = static_cast<NSArray*>(
      (new NSArray({NSAccessibilityRoleAttribute, NSAccessibilityRoleDescriptionAttribute,
                    NSAccessibilityChildrenAttribute, NSAccessibilityValueAttribute,
                    NSAccessibilityTitleAttribute, NSAccessibilityDescriptionAttribute,
                    NSAccessibilityFocusedAttribute, NSAccessibilityParentAttribute,
                    NSAccessibilityWindowAttribute, NSAccessibilityTopLevelUIElementAttribute,
                    NSAccessibilityPositionAttribute, NSAccessibilitySizeAttribute})));
  return names;
}

NSArray* OsrAXNodeObject::getKids() {
  if (!node_ || node_->ChildIds().empty()) return nil;
  std::vector<id> kids;
  for (size_t i = 0; i < node_->ChildIds().size(); ++i) {
    // An id in the child list may have no node in the tree, because it has not arrived or was
    // destroyed; such children are left out. Passing node_ as parent links a newly made child
    // element to this one.
    if (client::OsrAXNode* child = node_->ChildAtIndex(static_cast<int>(i))) {
      if (id element = child->GetNativeAccessibleObject(node_)) kids.push_back(element);
    }
  }
  // The vector holds borrowed pointers; the array retains its members, so the children stay valid
  // for as long as the caller keeps the array.
  return static_cast<NSArray*>((new NSArray(kids))->autorelease());
}

id OsrAXNodeObject::accessibilityAttributeValue(NSString* attribute) {
  if (!node_ || !attribute) return nil;
  if (attribute->isEqual(NSAccessibilityRoleAttribute)) return MakeString(node_->AxRole());
  if (attribute->isEqual(NSAccessibilityRoleDescriptionAttribute)) {
    return NSAccessibilityRoleDescription(MakeString(node_->AxRole()), nil);
  }
  if (attribute->isEqual(NSAccessibilityFocusedAttribute)) {
    return NSNumber::numberWithBool(node_->IsFocused() ? YES : NO);
  }
  if (attribute->isEqual(NSAccessibilityParentAttribute)) {
    return NSAccessibilityUnignoredAncestor(parent_);
  }
  if (attribute->isEqual(NSAccessibilityChildrenAttribute)) {
    return NSAccessibilityUnignoredChildren(getKids());
  }
  // The element does not know its window, so it asks its parent, which does the same until the
  // view answers. An ancestor element whose node was cleared ends the chain with nil.
  if (attribute->isEqual(NSAccessibilityWindowAttribute) ||
      attribute->isEqual(NSAccessibilityTopLevelUIElementAttribute)) {
    NSAccessibilityElementProtocol* parent = NSAccessibilityElement(parent_);
    return parent ? parent->accessibilityAttributeValue(attribute) : nil;
  }
  if (attribute->isEqual(NSAccessibilityDescriptionAttribute)) {
    return MakeString(node_->AxDescription());
  }
  if (attribute->isEqual(NSAccessibilityValueAttribute)) return MakeString(node_->AxValue());
  if (attribute->isEqual(NSAccessibilityTitleAttribute)) return MakeString(node_->AxName());
  return nil;
}

NSArray* OsrAXNodeObject::accessibilityActionNames() {
  return NSArray::arrayWithObjects({NSAccessibilityPressAction});
}

void OsrAXNodeObject::accessibilityPerformAction(NSString* action) {
  // A tool may still hold the element after its node is gone; the action is then dropped.
  if (!node_ || !action) return;
  if (action->isEqual(NSAccessibilityPressAction)) {
    node_->DoMouseClick(0);
  } else if (action->isEqual(NSAccessibilityShowMenuAction)) {
    node_->DoMouseClick(2);
  }
}

id OsrAXNodeObject::accessibilityHitTest(NSPoint) { return NSAccessibilityUnignoredAncestor(this); }

id OsrAXNodeObject::accessibilityFocusedUIElement() {
  return NSAccessibilityUnignoredAncestor(this);
}
