/*
 * Starts the user interface and routes what the user and the system ask of it. createApplication
 * registers the menu actions, loads the menu for the configured language and opens the first
 * window, using the flags stored by initWithControls_andOsr. Tests menu items end in
 * testsItemSelected, which runs a numbered test on the key window's browser. URL events lose their
 * protocol prefix and go to the shared my_runner host under its lock.
 */
#include "ClientAppDelegate.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "ClientApplication.h"
#include "ConfigParserWrapper.h"
#include "LogExcerpt.h"
#include "MainContext.h"
#include "RootWindow.h"
#include "RootWindowManager.h"
#include "easylogging++.h"
#include "my_runner.h"
#include "test_runner.h"

namespace {

// Smallest width and height taken from "WindowDefaultSize".
constexpr int kMinDefaultSize = 11;

// The main-menu item holding the Tests menu.
constexpr NSInteger kTestsMenuTag = 8;

// Test items that only make sense with off-screen rendering.
const char* const kOffscreenOnlyActions[] = {"menuTestsSetFPS:", "menuTestsSetScaleFactor:"};

// Ties an action name, as a menu item carries it, to the method that handles it.
struct MenuAction {
  const char* name;
  void (ClientAppDelegate::*method)(id);
};

// A new Tests item needs an entry here, or RegisterMenuActions does not make its action known. The
// trailing colon belongs to the name, as with any selector that takes a sender.
const MenuAction kMenuActions[] = {
    {"menuTestsGetSource:", &ClientAppDelegate::menuTestsGetSource},
    {"menuTestsGetText:", &ClientAppDelegate::menuTestsGetText},
    {"menuTestsOtherTests:", &ClientAppDelegate::menuTestsOtherTests},
    {"menuTestsPluginInfo:", &ClientAppDelegate::menuTestsPluginInfo},
    {"menuTestsWindowNew:", &ClientAppDelegate::menuTestsWindowNew},
    {"menuTestsWindowPopup:", &ClientAppDelegate::menuTestsWindowPopup},
    {"menuTestsPrint:", &ClientAppDelegate::menuTestsPrint},
    {"menuTestsRequest:", &ClientAppDelegate::menuTestsRequest},
    {"menuTestsTracingBegin:", &ClientAppDelegate::menuTestsTracingBegin},
    {"menuTestsTracingEnd:", &ClientAppDelegate::menuTestsTracingEnd},
    {"menuTestsZoomIn:", &ClientAppDelegate::menuTestsZoomIn},
    {"menuTestsZoomOut:", &ClientAppDelegate::menuTestsZoomOut},
    {"menuTestsZoomReset:", &ClientAppDelegate::menuTestsZoomReset},
    {"menuTestsSetFPS:", &ClientAppDelegate::menuTestsSetFPS},
    {"menuTestsSetScaleFactor:", &ClientAppDelegate::menuTestsSetScaleFactor},
    {"menuTestsPrintToPdf:", &ClientAppDelegate::menuTestsPrintToPdf},
    {"menuTestsMuteAudio:", &ClientAppDelegate::menuTestsMuteAudio},
    {"menuTestsUnmuteAudio:", &ClientAppDelegate::menuTestsUnmuteAudio},
    {"orderFrontStandardAboutPanel:", &ClientAppDelegate::orderFrontStandardAboutPanel},
};

// Finds the items by action and not by title, so it works for the Chinese and the English menu
// alike. A missing menu, item or submenu ends it quietly, which also covers a menu that failed to
// load.
void RemoveOffscreenItems(NSMenu* main_menu) {
  NSMenuItem* tests_item = main_menu ? main_menu->itemWithTag(kTestsMenuTag) : nil;
  NSMenu* tests_menu = tests_item ? tests_item->submenu() : nil;
  if (!tests_menu) return;
  for (const char* action : kOffscreenOnlyActions) {
    // Looked up afresh for each action, since removing an item shifts the ones below it; a
    // negative index means there is no such item.
    const NSInteger index =
        tests_menu->indexOfItemWithActionName(NSString::stringWithUTF8String(action));
    if (index >= 0) tests_menu->removeItemAtIndex(index);
  }
}

// The browser of the key window's root window, or null.
CefRefPtr<CefBrowser> KeyWindowBrowser() {
  // With no key window this is nil, and that is what the lookup gets.
  NSWindow* key_window = NSApplication::sharedApplication()->keyWindow();
  scoped_refptr<client::RootWindow> root_window = client::RootWindow::GetForNSWindow(key_window);
  return root_window ? root_window->GetBrowser() : nullptr;
}

}  // namespace

// "1280,720" gives a rectangle of 1280 by 720, "1280" fails for lack of a comma and "10,720" fails
// because 10 is below 11. Text that is not a number becomes 0 in atoi and fails the same test.
// Anything after the digits is ignored, so "1280,720,5" still counts as 1280 by 720.
bool ClientAppDelegate::ParseWindowDefaultSize(const std::string& value, CefRect* bounds) {
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  const int width = atoi(value.substr(0, comma).c_str());
  const int height = atoi(value.substr(comma + 1).c_str());
  if (width < kMinDefaultSize || height < kMinDefaultSize) return false;
  *bounds = CefRect(0, 0, width, height);
  return true;
}

void ClientAppDelegate::RegisterMenuActions() {
  // The flag lets the registration run once even if several threads arrive together.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const MenuAction& action : kMenuActions)
      platform::RegisterAction<ClientAppDelegate>(action.name, action.method);
    // Quit reaches the application through the responder chain.
    platform::RegisterAction<ClientApplication>("terminate:", &ClientApplication::terminate);
  });
}

// Must come before createApplication, which reads both flags; returns the object so that the call
// can be chained.
ClientAppDelegate* ClientAppDelegate::initWithControls_andOsr(bool with_controls, bool with_osr) {
  with_controls_ = with_controls;
  with_osr_ = with_osr;
  return this;
}

// The order matters: actions are registered before the menu that names them is loaded, and
// off-screen items can be removed only after loading. The main context must already be
// initialized, because its window manager opens the window.
void ClientAppDelegate::createApplication(id) {
  RegisterMenuActions();
  const char* menu_name = ConfigParserWrapper::getInst().m_isChinese ? "MainMenuZh" : "MainMenuEn";
  // A failed load is logged and start-up goes on without this menu.
  if (!NSBundle::mainBundle()->loadNibNamed_owner_topLevelObjects(
          NSString::stringWithUTF8String(menu_name), this, nullptr)) {
    LOG(ERROR) << "Cannot load the menu " << menu_name;
  }
  NSApplication* app = NSApplication::sharedApplication();
  // ClientApplication finds this object through the delegate pointer when it quits or switches
  // accessibility.
  app->setDelegate(this);
  if (!with_osr_) RemoveOffscreenItems(app->mainMenu());

  client::RootWindowConfig window_config;
  window_config.with_controls = with_controls_;
  window_config.with_osr = with_osr_;
  std::string default_size;
  // The parser's result can be ignored: on a bad value it leaves the bounds at their defaults.
  if (ConfigParserWrapper::getInst().GetValue("WindowDefaultSize", default_size))
    ParseWindowDefaultSize(default_size, &window_config.bounds);
  client::MainContext::Get()->GetRootWindowManager()->CreateRootWindow(window_config);
}

// Reached from ClientApplication::terminate. It asks for the windows to be closed and does not
// stop the run loop itself.
void ClientAppDelegate::tryToTerminateApplication(NSApplication*) {
  client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(false);
}

// The menu action is registered for this class, so it has to be handed on to the application
// object.
void ClientAppDelegate::orderFrontStandardAboutPanel(id sender) {
  NSApplication::sharedApplication()->orderFrontStandardAboutPanel(sender);
}

void ClientAppDelegate::testsItemSelected(int command_id) {
  CefRefPtr<CefBrowser> browser = KeyWindowBrowser();
  if (browser) client::test_runner::RunTest(browser, command_id);
}

// Affects the key window's browser only; other windows keep their state.
void ClientAppDelegate::enableAccessibility(bool enable) {
  CefRefPtr<CefBrowser> browser = KeyWindowBrowser();
  if (!browser) return;
  browser->GetHost()->SetAccessibilityState(enable ? STATE_ENABLED : STATE_DISABLED);
}

// The ids run without a gap from 32700 here to 32717 for unmuting and are passed unchanged to
// RunTest, so they must agree with the ids it handles.
void ClientAppDelegate::menuTestsGetSource(id) { testsItemSelected(32700); }
void ClientAppDelegate::menuTestsGetText(id) { testsItemSelected(32701); }
void ClientAppDelegate::menuTestsOtherTests(id) { testsItemSelected(32702); }
void ClientAppDelegate::menuTestsPluginInfo(id) { testsItemSelected(32703); }
void ClientAppDelegate::menuTestsWindowNew(id) { testsItemSelected(32704); }
void ClientAppDelegate::menuTestsWindowPopup(id) { testsItemSelected(32705); }
void ClientAppDelegate::menuTestsPrint(id) { testsItemSelected(32706); }
void ClientAppDelegate::menuTestsRequest(id) { testsItemSelected(32707); }
void ClientAppDelegate::menuTestsTracingBegin(id) { testsItemSelected(32708); }
void ClientAppDelegate::menuTestsTracingEnd(id) { testsItemSelected(32709); }
void ClientAppDelegate::menuTestsZoomIn(id) { testsItemSelected(32710); }
void ClientAppDelegate::menuTestsZoomOut(id) { testsItemSelected(32711); }
void ClientAppDelegate::menuTestsZoomReset(id) { testsItemSelected(32712); }
void ClientAppDelegate::menuTestsSetFPS(id) { testsItemSelected(32713); }
void ClientAppDelegate::menuTestsSetScaleFactor(id) { testsItemSelected(32714); }
void ClientAppDelegate::menuTestsPrintToPdf(id) { testsItemSelected(32715); }
void ClientAppDelegate::menuTestsMuteAudio(id) { testsItemSelected(32716); }
void ClientAppDelegate::menuTestsUnmuteAudio(id) { testsItemSelected(32717); }

// Never delays the system; closing the windows first is the work of ClientApplication::terminate.
NSApplicationTerminateReply ClientAppDelegate::applicationShouldTerminate(NSApplication*) {
  return NSTerminateNow;
}

void ClientAppDelegate::handleURLEvent_withReplyEvent(NSAppleEventDescriptor* event,
                                                      NSAppleEventDescriptor*) {
  // The direct object of the event carries the address; if it is absent, the address is treated as
  // empty.
  NSAppleEventDescriptor* param = event->paramDescriptorForKeyword(keyDirectObject);
  NSString* url_string = param ? param->stringValue() : nil;
  std::string url = url_string ? url_string->UTF8String() : "";
  LOG(INFO) << "hand url event: " << client::LogExcerpt(url);

  std::string protocol;
  ConfigParserWrapper::getInst().GetValue("Protocol", protocol);
  if (url.size() < protocol.size()) return;
  url = url.substr(protocol.size());

  // Held while DealProtocolStr runs. The mutex is not recursive, so that call must not lock it
  // again.
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  client::my_runner* runner = client::my_runner::GetInstance(true);
  if (runner) runner->DealProtocolStr(url);
}
