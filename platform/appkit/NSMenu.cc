/*
 * Keeps an ordered list of retained items, each told which menu it is in, and searches it by tag,
 * title, submenu or action. Title and list changes are announced through MainMenuChanged so that
 * the menu bar can follow. Choosing an item by index is handed to ChooseMenuItem.
 */
#include "AppKit/NSMenu.h"

#include <string>

#include "AppKit/NSMenuItem.h"
#include "AppKitTesting.h"
#include "AssignRetained.h"
#include "MenuBar.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "PlatformLog.h"
#include "UserGestures.h"

NSMenu::~NSMenu() {
  platform::AssignRetained<NSString>(title_, nullptr);
  // Items that others still hold must not keep pointing at a destroyed menu.
  removeAllItems();
}

NSMenu* NSMenu::initWithTitle(NSString* title) {
  setTitle(title);
  return this;
}

NSString* NSMenu::title() const {
  return title_ != nullptr ? title_ : platform::MakeString(std::string());
}

void NSMenu::setTitle(NSString* title) {
  platform::AssignRetained(title_, title);
  platform::MainMenuChanged();
}

void NSMenu::addItem(NSMenuItem* item) { insertItem_atIndex(item, numberOfItems()); }

void NSMenu::insertItem_atIndex(NSMenuItem* item, NSInteger index) {
  // An index equal to the count is allowed and appends, which addItem relies on. An item already
  // in a menu, this one included, must be removed first.
  if (item == nullptr || index < 0 || index > numberOfItems() || item->menu() != nullptr) {
    platform::LogPlatformError("AppKit",
                               "insertItem: nil item, index out of range, or the item "
                               "is in another menu");
    return;
  }
  item->retain();
  item->SetMenu(this);
  items_.insert(items_.begin() + index, item);
  platform::MainMenuChanged();
}

void NSMenu::removeItem(NSMenuItem* item) {
  const NSInteger index = indexOfItem(item);
  // An item that is not in this menu is ignored without the error an invalid index logs.
  if (index >= 0) removeItemAtIndex(index);
}

void NSMenu::removeItemAtIndex(NSInteger index) {
  if (index < 0 || index >= numberOfItems()) {
    platform::LogPlatformError(
        "AppKit", "removeItemAtIndex: index " + std::to_string(index) + " out of range");
    return;
  }
  NSMenuItem* item = items_[index];
  // The item leaves the list and forgets this menu before the release, which may destroy it. If it
  // survives, it can be inserted elsewhere.
  items_.erase(items_.begin() + index);
  item->SetMenu(nullptr);
  item->release();
  platform::MainMenuChanged();
}

void NSMenu::removeAllItems() {
  std::vector<NSMenuItem*> items;
  // The list is emptied first, so whatever the announcement or a release sets off sees no items
  // and cannot disturb the loop below.
  items.swap(items_);
  if (!items.empty()) platform::MainMenuChanged();
  for (NSMenuItem* item : items) {
    item->SetMenu(nullptr);
    item->release();
  }
}

// Returning nil out of range lets itemWithTag pass on the -1 of a failed search.
NSMenuItem* NSMenu::itemAtIndex(NSInteger index) const {
  return index >= 0 && index < numberOfItems() ? items_[index] : nullptr;
}

NSArray* NSMenu::itemArray() const {
  return static_cast<NSArray*>(
      (new NSArray(std::vector<id>(items_.begin(), items_.end())))->autorelease());
}

NSMenuItem* NSMenu::itemWithTag(NSInteger tag) const {
  return itemAtIndex(indexOfItemWithTag(tag));
}

// The first match wins, so later items with the same tag are not found.
NSInteger NSMenu::indexOfItemWithTag(NSInteger tag) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->tag() == tag) return static_cast<NSInteger>(i);
  }
  return -1;
}

NSMenuItem* NSMenu::itemWithTitle(NSString* title) const {
  for (NSMenuItem* item : items_) {
    if (item->title()->isEqualToString(title)) return item;
  }
  return nullptr;
}

NSInteger NSMenu::indexOfItem(NSMenuItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == item) return static_cast<NSInteger>(i);
  }
  return -1;
}

NSInteger NSMenu::indexOfItemWithSubmenu(NSMenu* submenu) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Without the nil test, a search for nil would match the first item that has no submenu.
    if (submenu != nullptr && items_[i]->submenu() == submenu) return static_cast<NSInteger>(i);
  }
  return -1;
}

NSInteger NSMenu::indexOfItemWithActionName(NSString* action_name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    NSString* name = items_[i]->actionName();
    // Items without an action name are skipped.
    if (name != nullptr && name->isEqualToString(action_name)) return static_cast<NSInteger>(i);
  }
  return -1;
}

// An index out of range does nothing. If the choice fails, the reason written to error is logged.
void NSMenu::performActionForItemAtIndex(NSInteger index) {
  NSMenuItem* item = itemAtIndex(index);
  std::string error;
  if (item != nullptr && !platform::ChooseMenuItem(item, &error))
    platform::LogPlatformError("AppKit", "menu item: " + error);
}
