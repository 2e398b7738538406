// The browser's accessibility follows the system's VoiceOver switch once a
// page has loaded, and an assistive tool's request through the delegate.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "AppKit/NSWindow.h"
#include "ClientAppDelegate.h"
#include "PlatformJournal.h"
#include "WindowTestEnvironment.h"

namespace window_test {
namespace {

// Plants a VoiceOver setting in a preferences file under HOME, opens a real window and reads from
// the platform journal which accessibility states were reported. The journal is shared by the
// whole program, so a case clears it just before the action it judges. One case bypasses the file
// and calls the application delegate directly, which depends on the key window instead.
std::string PreferencesFile() {
  const std::string folder = std::string(getenv("HOME")) + "/Library/Preferences";
  mkdir((std::string(getenv("HOME")) + "/Library").c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  return folder + "/com.apple.universalaccess.plist";
}

// The value goes in as raw XML: "<true/>" gives a boolean, "<string>yes</string>" a value of the
// wrong type, and "" a key with no value after it.
void SetVoiceOver(const char* value_element) {
  std::ofstream(PreferencesFile()) << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
                                      "<key>voiceOverOnOffKey</key>"
                                   << value_element << "</dict></plist>\n";
}

// The accessibility states the system was told of, in order.
std::vector<std::string> AccessibilityStates() {
  std::vector<std::string> states;
  for (const auto& entry : platform::PlatformJournal::Entries())
    if (entry["kind"].asString() == "accessibility") states.push_back(entry["state"].asString());
  return states;
}

class AccessibilityTest : public WindowTest {
 protected:
  // Without the removal the next test would start with this one's VoiceOver setting.
  void TearDown() override {
    unlink(PreferencesFile().c_str());
    WindowTest::TearDown();
  }
};

TEST_F(AccessibilityTest, VoiceOverOnTurnsItOnWhenThePageHasLoaded) {
  SetVoiceOver("<true/>");
  platform::PlatformJournal::Clear();
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  EXPECT_TRUE(PumpUntil([] { return !AccessibilityStates().empty(); }));
  EXPECT_EQ("enabled", AccessibilityStates().at(0));
}

TEST_F(AccessibilityTest, VoiceOverOffOrMissingLeavesItAlone) {
  for (const char* value : {"<false/>", "<string>yes</string>", ""}) {
    SetVoiceOver(value);
    platform::PlatformJournal::Clear();
    scoped_refptr<client::RootWindowMac> root = Open();
    ASSERT_TRUE(root);
    CefRefPtr<CefBrowser> browser = root->GetBrowser();
    ASSERT_TRUE(PumpUntil([&] { return !browser->IsLoading(); }));
    // An absence is checked next, so work queued by the load end must get its chance to report a
    // state first.
    PumpPending();
    EXPECT_TRUE(AccessibilityStates().empty()) << value;
    CloseAndWait(root.get());
  }
}

TEST_F(AccessibilityTest, AssistiveToolRequestsReachTheKeyWindowsBrowser) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  // The delegate's request goes to the key window's browser, so the window has to be key before
  // the first call.
  root->window()->makeKeyAndOrderFront(nullptr);
  ClientAppDelegate* delegate = (new ClientAppDelegate)->initWithControls_andOsr(true, false);
  platform::PlatformJournal::Clear();
  delegate->enableAccessibility(true);
  delegate->enableAccessibility(false);
  EXPECT_EQ((std::vector<std::string>{"enabled", "disabled"}), AccessibilityStates());

  // Without a key window nothing is asked.
  root->window()->orderOut(nullptr);
  platform::PlatformJournal::Clear();
  delegate->enableAccessibility(true);
  EXPECT_TRUE(AccessibilityStates().empty());
  delegate->release();
}

}  // namespace
}  // namespace window_test
