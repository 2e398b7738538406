// The accessibility interface elements answer for assistive tools: the old
// informal protocol as a mix-in any object can take (the views and the
// elements they offer), its attribute, role, action and notification names,
// and the functions around it. Main thread.
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSGeometry.h"
#include "Foundation/NSString.h"

class NSAccessibilityElementProtocol {
 public:
  virtual ~NSAccessibilityElementProtocol() = default;
  virtual BOOL accessibilityIsIgnored() { return YES; }
  virtual NSArray* accessibilityAttributeNames() { return NSArray::array(); }
  // nil for an attribute the element does not have.
  virtual id accessibilityAttributeValue(NSString* /*attribute*/) { return nil; }
  virtual NSArray* accessibilityActionNames() { return NSArray::array(); }
  virtual NSString* accessibilityActionDescription(NSString* action);
  virtual void accessibilityPerformAction(NSString* /*action*/) {}
  virtual id accessibilityFocusedUIElement() { return nil; }
  virtual id accessibilityHitTest(NSPoint /*point*/) { return nil; }
  virtual BOOL accessibilityNotifiesWhenDestroyed() { return NO; }
};

// The protocol of `element`, or null when it has none.
NSAccessibilityElementProtocol* NSAccessibilityElement(id element);

extern NSString* const NSAccessibilityRoleAttribute;
extern NSString* const NSAccessibilityRoleDescriptionAttribute;
extern NSString* const NSAccessibilityChildrenAttribute;
extern NSString* const NSAccessibilityValueAttribute;
extern NSString* const NSAccessibilityTitleAttribute;
extern NSString* const NSAccessibilityDescriptionAttribute;
extern NSString* const NSAccessibilityFocusedAttribute;
extern NSString* const NSAccessibilityParentAttribute;
extern NSString* const NSAccessibilityWindowAttribute;
extern NSString* const NSAccessibilityTopLevelUIElementAttribute;
extern NSString* const NSAccessibilityPositionAttribute;
extern NSString* const NSAccessibilitySizeAttribute;
extern NSString* const NSAccessibilityFocusedUIElementAttribute;

extern NSString* const NSAccessibilityGroupRole;

extern NSString* const NSAccessibilityPressAction;
extern NSString* const NSAccessibilityShowMenuAction;

extern NSString* const NSAccessibilityValueChangedNotification;
extern NSString* const NSAccessibilityFocusedUIElementChangedNotification;
extern NSString* const NSAccessibilityTitleChangedNotification;
extern NSString* const NSAccessibilityUIElementDestroyedNotification;

// Recorded in the platform journal as {"kind":"accessibility_notification",
// "name":...,"role":...,"title":...} (the element's role and title).
void NSAccessibilityPostNotification(id element, NSString* notification);
// `children` with each ignored element replaced by its own unignored children.
NSArray* NSAccessibilityUnignoredChildren(NSArray* children);
// `element`, or its nearest parent that is not ignored.
id NSAccessibilityUnignoredAncestor(id element);
NSString* NSAccessibilityRoleDescription(NSString* role, NSString* subrole);
NSString* NSAccessibilityRoleDescriptionForUIElement(id element);
NSString* NSAccessibilityActionDescription(NSString* action);
