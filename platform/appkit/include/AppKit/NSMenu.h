// Menus: an ordered list of items (retained). Menus are loaded from
// resource files in place of interface files (see MenuFile.h).
#pragma once

#include <vector>

#include "Foundation/NSObject.h"

class NSArray;
class NSMenuItem;
class NSString;

class NSMenu : public NSObject {
 public:
  NSMenu() = default;
  ~NSMenu() override;

  // For `new NSMenu`; returns this.
  NSMenu* initWithTitle(NSString* title);
  NSString* title() const;  // "" when never set
  void setTitle(NSString* title);

  void addItem(NSMenuItem* item);
  void insertItem_atIndex(NSMenuItem* item, NSInteger index);
  void removeItem(NSMenuItem* item);
  void removeItemAtIndex(NSInteger index);  // out of range: logged, nothing removed
  void removeAllItems();

  NSInteger numberOfItems() const { return static_cast<NSInteger>(items_.size()); }
  NSMenuItem* itemAtIndex(NSInteger index) const;  // nil out of range
  NSArray* itemArray() const;                      // autoreleased
  // These look at this menu's own items only; -1 or nil when absent.
  NSMenuItem* itemWithTag(NSInteger tag) const;
  NSInteger indexOfItemWithTag(NSInteger tag) const;
  NSMenuItem* itemWithTitle(NSString* title) const;
  NSInteger indexOfItem(NSMenuItem* item) const;
  NSInteger indexOfItemWithSubmenu(NSMenu* submenu) const;
  NSInteger indexOfItemWithActionName(NSString* action_name) const;

  // Sends the item's action to its target, or through the responder chain
  // (the key window, its delegate, NSApp, NSApp's delegate) when it has
  // none, with the item as sender. Nothing for disabled items.
  void performActionForItemAtIndex(NSInteger index);

 private:
  NSString* title_ = nullptr;
  std::vector<NSMenuItem*> items_;
};
