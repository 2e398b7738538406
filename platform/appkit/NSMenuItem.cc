/*
 * Keeps the state of one menu entry. Changes to the title, the enabled state or the submenu also
 * call platform::MainMenuChanged, while the key equivalent and the action name are stored without
 * that call.
 */
#include "AppKit/NSMenuItem.h"

#include "AppKit/NSMenu.h"
#include "AssignRetained.h"
#include "Foundation/NSString.h"
#include "MenuBar.h"

NSMenuItem::~NSMenuItem() {
  platform::AssignRetained<NSString>(title_, nullptr);
  platform::AssignRetained<NSString>(key_equivalent_, nullptr);
  platform::AssignRetained<NSString>(action_name_, nullptr);
  platform::AssignRetained<NSMenu>(submenu_, nullptr);
}

NSMenuItem* NSMenuItem::separatorItem() {
  // The item is returned autoreleased, so a caller that keeps it must retain it.
  NSMenuItem* item = new NSMenuItem;
  item->separator_ = true;
  item->enabled_ = false;
  return static_cast<NSMenuItem*>(item->autorelease());
}

NSMenuItem* NSMenuItem::initWithTitle_action_keyEquivalent(NSString* title, SEL action,
                                                           NSString* key_equivalent) {
  // Going through the setter means that even a fresh item reports a change.
  setTitle(title);
  action_ = action;
  setKeyEquivalent(key_equivalent);
  return this;
}

NSString* NSMenuItem::title() const {
  // An unset title reads as an empty string object instead of null.
  return title_ != nullptr ? title_ : platform::MakeString(std::string());
}

void NSMenuItem::setTitle(NSString* title) {
  platform::AssignRetained(title_, title);
  platform::MainMenuChanged();
}

void NSMenuItem::setEnabled(BOOL flag) {
  // The cast makes every nonzero flag equal to true, so setting the same state again reports
  // nothing.
  if (enabled_ == static_cast<bool>(flag)) return;
  enabled_ = flag;
  platform::MainMenuChanged();
}

NSString* NSMenuItem::keyEquivalent() const {
  return key_equivalent_ != nullptr ? key_equivalent_ : platform::MakeString(std::string());
}

void NSMenuItem::setKeyEquivalent(NSString* key) { platform::AssignRetained(key_equivalent_, key); }

void NSMenuItem::setActionName(NSString* name) { platform::AssignRetained(action_name_, name); }

void NSMenuItem::setSubmenu(NSMenu* menu) {
  platform::AssignRetained(submenu_, menu);
  platform::MainMenuChanged();
}
