/*
 * Checks the application delegate from two sides: the menu and first window it makes, run on the
 * real framework for each pairing of language and offscreen setting, and its parsing of a window
 * size, which needs no framework. The menu test makes a real window, so it has to close it and
 * pump until the loop is told to quit before its context goes out of scope. The language is set
 * through the shared ConfigParserWrapper anew in each run.
 */
#include <string>
#include <vector>

#include "AppKit/AppKit.h"
#include "BrowserTestEnvironment.h"
#include "ClientAppDelegate.h"
#include "ConfigParserWrapper.h"
#include "Foundation/NSAutoreleasePool.h"
#include "MainContext.h"
#include "ManagerContext.h"
#include "RootWindowManager.h"
#include "gtest/gtest.h"

namespace browser_test {
namespace {

struct MenuCase {
  bool chinese;
  bool with_osr;
  const char* menu_title;
  const char* tests_title;
};

class ClientAppDelegateMenuTest : public BrowserTest,
                                  public ::testing::WithParamInterface<MenuCase> {};

// Items without an action are left out, so the result can be shorter than the menu. Submenus
// aren't entered.
std::vector<std::string> ActionNames(NSMenu* menu) {
  std::vector<std::string> names;
  for (NSInteger i = 0; i < menu->numberOfItems(); ++i) {
    NSString* action = menu->itemAtIndex(i)->actionName();
    if (action) names.push_back(action->UTF8String());
  }
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

TEST_P(ClientAppDelegateMenuTest, LoadsTheLanguagesMenuAndKeepsOffscreenItemsOnlyWithOffscreen) {
  const MenuCase& c = GetParam();
  NSAutoreleasePool pool;
  // Just enough context for the first window to be made.
  test_support::ManagerContext context(true);
  NSApplication* app = NSApplication::sharedApplication();
  // Has to be set before createApplication, which loads the menu for this language.
  ConfigParserWrapper::getInst().m_isChinese = c.chinese;
  ClientAppDelegate* delegate = (new ClientAppDelegate)->initWithControls_andOsr(true, c.with_osr);

  delegate->createApplication(nullptr);

  ASSERT_NE(nullptr, app->mainMenu());
  EXPECT_EQ(std::string(c.menu_title), app->mainMenu()->title()->UTF8String());
  // Looked up by tag because the title depends on the language.
  NSMenuItem* tests_item = app->mainMenu()->itemWithTag(8);
  ASSERT_NE(nullptr, tests_item);
  ASSERT_NE(nullptr, tests_item->submenu());
  EXPECT_EQ(std::string(c.tests_title), tests_item->submenu()->title()->UTF8String());

  const std::vector<std::string> actions = ActionNames(tests_item->submenu());
  // Without offscreen rendering the two items checked next are missing: 18 - 2 = 16.
  EXPECT_EQ(c.with_osr ? 18U : 16U, actions.size());
  EXPECT_EQ(c.with_osr, Contains(actions, "menuTestsSetFPS:"));
  EXPECT_EQ(c.with_osr, Contains(actions, "menuTestsSetScaleFactor:"));
  EXPECT_TRUE(Contains(actions, "menuTestsUnmuteAudio:"));
  EXPECT_EQ(delegate, app->delegate());

  // No key window: a test item does nothing.
  tests_item->submenu()->performActionForItemAtIndex(0);

  // The first window is real: it goes before the manager does.
  // Closed before its browser exists, as a quit at start-up does.
  client::RootWindowManager* manager = context.GetRootWindowManager();
  // Read before closing, so that the wait below ends only on a quit that comes after this point.
  const int quits = loop_.quit_count();
  manager->CloseAllWindows(true);
  EXPECT_TRUE(PumpUntil([&] { return loop_.quit_count() > quits; }));

  // The shared application outlives this test, so it must let go of the delegate before the
  // release below.
  app->setDelegate(nullptr);
  app->setMainMenu(nullptr);
  delegate->release();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ClientAppDelegateMenuTest,
    ::testing::Values(MenuCase{false, false, "Main Menu", "Tests"},
                      MenuCase{false, true, "Main Menu", "Tests"},
                      MenuCase{true, false, "主菜单", "测试"},
                      MenuCase{true, true, "主菜单", "测试"}));

struct SizeCase {
  const char* value;
  bool applies;
  int width;
  int height;
};

class WindowDefaultSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Both numbers must be above 10: "11,11" is accepted, "10,720" is not. Text after the digits is
// ignored, so "1024px" counts as 1024. An accepted size is placed at the origin 0,0.
TEST_P(WindowDefaultSizeTest, RequestsBoundsOnlyForTwoLargeEnoughNumbers) {
  const SizeCase& c = GetParam();
  // Four distinct non-zero values, so that a refused size such as "1280,10" would show if it had
  // written even its good half.
  const CefRect untouched(1, 2, 3, 4);
  CefRect bounds = untouched;
  EXPECT_EQ(c.applies, ClientAppDelegate::ParseWindowDefaultSize(c.value, &bounds));
  EXPECT_EQ(c.applies ? CefRect(0, 0, c.width, c.height) : untouched, bounds);
}

INSTANTIATE_TEST_SUITE_P(Values, WindowDefaultSizeTest,
                         ::testing::Values(SizeCase{"1280,720", true, 1280, 720},
                                           SizeCase{"11,11", true, 11, 11},
                                           SizeCase{"1024px,768 ", true, 1024, 768},
                                           SizeCase{"10,720", false, 0, 0},
                                           SizeCase{"1280,10", false, 0, 0},
                                           SizeCase{"1280", false, 0, 0},
                                           SizeCase{"", false, 0, 0},
                                           SizeCase{"wide,tall", false, 0, 0}));

}  // namespace
}  // namespace browser_test
