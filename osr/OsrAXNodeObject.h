// The platform element of one accessibility node: what assistive tools ask
// (role, title, value, children, actions). It outlives its node when others
// still hold it, and then answers nothing. Main thread.
#pragma once

#include "AppKit/NSAccessibility.h"
#include "Foundation/NSObject.h"

namespace client {
class OsrAXNode;
}

class OsrAXNodeObject : public NSObject, public NSAccessibilityElementProtocol {
 public:
  // `parent` is the parent node's element, or the view for the root (the
  // view is not retained: it owns the tree).
  static OsrAXNodeObject* elementWithNode(client::OsrAXNode* node, id parent, bool parent_is_view);
  ~OsrAXNodeObject() override;

  // The node went away: from now on the element answers nil.
  void ClearNode() { node_ = nullptr; }
  client::OsrAXNode* node() const { return node_; }

  BOOL isEqual(id other) const override;
  BOOL accessibilityIsIgnored() override { return NO; }
  BOOL accessibilityNotifiesWhenDestroyed() override { return YES; }
  NSArray* accessibilityAttributeNames() override;
  id accessibilityAttributeValue(NSString* attribute) override;
  NSArray* accessibilityActionNames() override;
  void accessibilityPerformAction(NSString* action) override;
  id accessibilityHitTest(NSPoint point) override;
  id accessibilityFocusedUIElement() override;

 private:
  OsrAXNodeObject(client::OsrAXNode* node, id parent, bool parent_is_view);
  NSArray* getKids();

  client::OsrAXNode* node_;
  id parent_;
  bool parent_is_view_;
};
