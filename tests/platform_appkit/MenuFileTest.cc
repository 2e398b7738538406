// Menus loaded from resource files in place of interface files: actions
// reach the owner, items are found and removed, and run as a user's choice.
#include "WindowTestSupport.h"

namespace {

using platform_test::WindowTest;

// Target for the menu actions. Each call adds one entry, null for the action that takes no sender,
// so the list gives both the number of calls and their senders.
class MenuOwner : public NSObject {
 public:
  void menuTestsGetSource(id sender) { senders.push_back(sender); }
  void menuTestsSetFPS(id sender) { senders.push_back(sender); }
  void menuTestsSetScaleFactor() { senders.push_back(nullptr); }
  std::vector<id> senders;
};

// Runs during static initialisation, before a test loads a menu. The names are the action strings
// looked up for the items, colon included, even for the method without a parameter.
const bool g_actions = [] {
  platform::RegisterAction<MenuOwner>("menuTestsGetSource:", &MenuOwner::menuTestsGetSource);
  platform::RegisterAction<MenuOwner>("menuTestsSetFPS:", &MenuOwner::menuTestsSetFPS);
  platform::RegisterAction<MenuOwner>("menuTestsSetScaleFactor:",
                                      &MenuOwner::menuTestsSetScaleFactor);
  return true;
}();

NSString* Text(const char* text) { return NSString::stringWithUTF8String(text); }

class MenuFileTest : public WindowTest {
 protected:
  // The shared application must exist first, because the tests read the main menu through NSApp.
  MenuFileTest() { NSApplication::sharedApplication(); }

  // Loads TestMenu with this fixture's owner and returns the installed main menu, after checking
  // that it is the first top-level object. It uses EXPECT because gtest's ASSERT macros need a
  // function that returns void, so callers still check for null.
  NSMenu* LoadMainMenu() {
    NSArray* top = nullptr;
    EXPECT_TRUE(NSBundle::mainBundle()->loadNibNamed_owner_topLevelObjects(Text("TestMenu"),
                                                                           &owner_, &top));
    EXPECT_NE(nullptr, top);
    EXPECT_EQ(static_cast<id>(NSApp->mainMenu()), top != nullptr ? top->firstObject() : nullptr);
    return NSApp->mainMenu();
  }

  MenuOwner owner_;
};

TEST_F(MenuFileTest, MainMenuIsInstalledAndItemsCarryWhatTheFileSays) {
  NSMenu* menu = LoadMainMenu();
  ASSERT_NE(nullptr, menu);
  ASSERT_EQ(3, menu->numberOfItems());
  NSMenuItem* tests = menu->itemWithTag(8);
  ASSERT_NE(nullptr, tests);
  // Tag and position are separate: the item tagged 8 sits at index 2.
  EXPECT_EQ(2, menu->indexOfItemWithTag(8));
  ASSERT_TRUE(tests->hasSubmenu());
  EXPECT_EQ("Tests", tests->submenu()->title()->stdString());

  NSMenu* probe = menu->itemAtIndex(0)->submenu();
  EXPECT_TRUE(probe->itemAtIndex(1)->isSeparatorItem());
  NSMenuItem* close = menu->itemAtIndex(1)->submenu()->itemAtIndex(0);
  EXPECT_EQ("w", close->keyEquivalent()->stdString());
  EXPECT_EQ(NSEventModifierFlagCommand | NSEventModifierFlagShift,
            close->keyEquivalentModifierMask());
  EXPECT_EQ(nullptr, close->target());  // first responder

  NSMenuItem* source = tests->submenu()->itemWithTag(32700);
  ASSERT_NE(nullptr, source);
  EXPECT_EQ("menuTestsGetSource:", source->actionName()->stdString());
  EXPECT_EQ(static_cast<id>(&owner_), source->target());
  EXPECT_EQ(nullptr, tests->submenu()->itemAtIndex(3)->target());  // nobody answers
  EXPECT_FALSE(tests->submenu()->itemWithTag(5)->isEnabled());
}

TEST_F(MenuFileTest, ItemsAreRemovedByTheirActionName) {
  NSMenu* tests = LoadMainMenu()->itemWithTag(8)->submenu();
  for (const char* action : {"menuTestsSetFPS:", "menuTestsSetScaleFactor:"}) {
    // Looked up again for each action, since removing an item shifts the ones after it.
    const NSInteger index = tests->indexOfItemWithActionName(Text(action));
    ASSERT_GE(index, 0) << action;
    tests->removeItemAtIndex(index);
    EXPECT_EQ(-1, tests->indexOfItemWithActionName(Text(action)));
  }
  // Five items at the start less the two just removed. The out-of-range removal below changes
  // nothing, and removing the item tagged 32700 leaves two.
  EXPECT_EQ(3, tests->numberOfItems());
  tests->removeItemAtIndex(10);  // logged, nothing removed
  tests->removeItem(tests->itemWithTag(32700));
  EXPECT_EQ(2, tests->numberOfItems());
  EXPECT_EQ(nullptr, tests->itemWithTag(32700));
}

TEST_F(MenuFileTest, RunningItemsSendsTheActionWithTheItemAsSender) {
  NSMenu* tests = LoadMainMenu()->itemWithTag(8)->submenu();
  // Item 0 passes itself as sender, item 2 calls the method without a parameter and records null,
  // and item 4 is disabled and calls nothing: two entries in all.
  tests->performActionForItemAtIndex(0);
  tests->performActionForItemAtIndex(2);  // takes no sender
  tests->performActionForItemAtIndex(4);  // disabled
  ASSERT_EQ(2U, owner_.senders.size());
  EXPECT_EQ(static_cast<id>(tests->itemAtIndex(0)), owner_.senders[0]);
  EXPECT_EQ(nullptr, owner_.senders[1]);

  std::string error;
  // PerformMenuItem gives its reason through the error string, with separate texts for an item
  // without a target and for a disabled one.
  EXPECT_FALSE(platform::PerformMenuItem(tests->itemAtIndex(3), &error));
  EXPECT_EQ("nothing answers the action of \"Nobody\"", error);
  EXPECT_FALSE(platform::PerformMenuItem(tests->itemAtIndex(4), &error));
  EXPECT_EQ("the menu item \"Later\" is disabled", error);

  // The search starts at the main menu and must go down into submenus, because the item tagged
  // 32700 lies inside the one tagged 8.
  NSMenuItem* found = platform::FindMenuItem(NSApp->mainMenu(),
                                             [](NSMenuItem* item) { return item->tag() == 32700; });
  EXPECT_EQ(tests->itemAtIndex(0), found);
}

TEST_F(MenuFileTest, FirstResponderActionsReachTheKeyWindowThenTheApplication) {
  NSMenu* menu = LoadMainMenu();
  NSWindow* window = MakeWindow();
  // The close item has no target of its own, so its action goes to the key window; without this
  // line it would not reach the window under test.
  window->makeKeyAndOrderFront(nil);
  std::string error;
  ASSERT_TRUE(platform::PerformMenuItem(menu->itemAtIndex(1)->submenu()->itemAtIndex(0), &error))
      << error;
  // The close action took the window out of the application's list, so the next action finds no
  // such window and has to reach the application itself.
  EXPECT_FALSE(NSApp->windows()->containsObject(window));

  ASSERT_TRUE(platform::PerformMenuItem(menu->itemAtIndex(0)->submenu()->itemAtIndex(0), &error))
      << error;
  ASSERT_NE(nullptr, NSApp->keyWindow());
  EXPECT_EQ("About", NSApp->keyWindow()->title()->stdString());
}

TEST_F(MenuFileTest, FilesThatAreNoMenusLoadNothing) {
  for (const char* name : {"Broken", "Pieces", "Missing", "../TestMenu", ""}) {
    SCOPED_TRACE(name);
    // A non-null start value, never followed as a pointer, so that the null check shows a failed
    // load clears the result.
    NSArray* top = reinterpret_cast<NSArray*>(&owner_);
    EXPECT_FALSE(
        NSBundle::mainBundle()->loadNibNamed_owner_topLevelObjects(Text(name), &owner_, &top));
    EXPECT_EQ(nullptr, top);
  }
  // None of the failed loads may install a main menu.
  EXPECT_EQ(nullptr, NSApp->mainMenu());
  // A wrong member is skipped with a log line; the rest loads, not as the main menu.
  NSArray* top = nullptr;
  // The name is given with its extension here, while LoadMainMenu leaves it out; both forms must
  // load.
  ASSERT_TRUE(NSBundle::mainBundle()->loadNibNamed_owner_topLevelObjects(Text("Context.nib"),
                                                                         &owner_, &top));
  NSMenu* context = dynamic_cast<NSMenu*>(top->firstObject());
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(0, context->itemAtIndex(0)->tag());
  EXPECT_EQ(static_cast<id>(&owner_), context->itemAtIndex(0)->target());
  EXPECT_EQ(nullptr, NSApp->mainMenu());
}

}  // namespace
