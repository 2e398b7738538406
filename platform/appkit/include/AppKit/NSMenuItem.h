// A menu entry: title, key equivalent, tag, the action (by name, and the
// selector it resolved to), its target (not retained) and a submenu.
#pragma once

#include "Foundation/NSObject.h"

class NSMenu;
class NSString;

typedef NSUInteger NSEventModifierFlags;
enum : NSEventModifierFlags {
  NSEventModifierFlagShift = 1 << 17,
  NSEventModifierFlagControl = 1 << 18,
  NSEventModifierFlagOption = 1 << 19,
  NSEventModifierFlagCommand = 1 << 20,
};

class NSMenuItem : public NSObject {
 public:
  NSMenuItem() = default;
  ~NSMenuItem() override;

  static NSMenuItem* separatorItem();  // autoreleased
  // For `new NSMenuItem`; returns this.
  NSMenuItem* initWithTitle_action_keyEquivalent(NSString* title, SEL action,
                                                 NSString* key_equivalent);

  NSString* title() const;  // "" when never set
  void setTitle(NSString* title);
  NSInteger tag() const { return tag_; }
  void setTag(NSInteger tag) { tag_ = tag; }
  NSString* keyEquivalent() const;
  void setKeyEquivalent(NSString* key);
  NSEventModifierFlags keyEquivalentModifierMask() const { return modifiers_; }
  void setKeyEquivalentModifierMask(NSEventModifierFlags mask) { modifiers_ = mask; }
  BOOL isEnabled() const { return enabled_; }
  void setEnabled(BOOL flag);
  BOOL isSeparatorItem() const { return separator_; }

  SEL action() const { return action_; }
  void setAction(SEL action) { action_ = action; }
  // The action's name as menu files give it, e.g. "menuTestsGetSource:";
  // nil when the item has none.
  NSString* actionName() const { return action_name_; }
  void setActionName(NSString* name);
  id target() const { return target_; }
  void setTarget(id target) { target_ = target; }

  NSMenu* submenu() const { return submenu_; }
  void setSubmenu(NSMenu* menu);
  BOOL hasSubmenu() const { return submenu_ != nullptr; }
  NSMenu* menu() const { return menu_; }  // the menu holding the item

  void SetMenu(NSMenu* menu) { menu_ = menu; }

 private:
  NSString* title_ = nullptr;
  NSString* key_equivalent_ = nullptr;
  NSString* action_name_ = nullptr;
  SEL action_;
  id target_ = nullptr;
  NSMenu* submenu_ = nullptr;
  NSMenu* menu_ = nullptr;
  NSInteger tag_ = 0;
  NSEventModifierFlags modifiers_ = NSEventModifierFlagCommand;
  bool enabled_ = true;
  bool separator_ = false;
};
