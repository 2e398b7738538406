// What the OS is asked: alerts answered from the queue, URLs opened,
// applications launched, notifications and the dock badge.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "LoopTestSupport.h"
#include "PlatformJournal.h"
#include "ProcessRunner.h"
#include "WindowTestSupport.h"

namespace {

using platform_test::ReadFile;
using platform_test::TempDir;

// The journal and the queued alert answers belong to the whole process, so they are emptied before
// each test; otherwise the entry counts and answers would depend on which tests ran earlier.
class SystemServicesTest : public ::testing::Test {
 protected:
  SystemServicesTest() : pool_(new NSAutoreleasePool) {
    platform::PlatformJournal::Clear();
    platform::ClearAlertAnswers();
  }
  ~SystemServicesTest() override {
    // Answers that a test queued but did not use must not reach the next one. The pool goes last,
    // after the shared application has been reset.
    platform::ClearAlertAnswers();
    platform::ResetSharedApplicationForTesting();
    pool_->release();
  }

  // Returns a copy of the entries so far, so a test calls it after the last action it wants to
  // see.
  static Json::Value Journal() { return platform::PlatformJournal::Entries(); }

 private:
  NSAutoreleasePool* pool_;
};

NSString* Text(const char* text) { return NSString::stringWithUTF8String(text); }

// Buttons answer by the order they are added: "close" gives 1000 and "cancel" 1001. No message
// text is set, which is why the journal's "message" is expected to be empty.
NSAlert* MakeCloseAlert() {
  NSAlert* alert = static_cast<NSAlert*>((new NSAlert)->autorelease());
  alert->setInformativeText(Text("Are you sure to close \"Vantir\"?"));
  alert->addButtonWithTitle(Text("close"));
  alert->addButtonWithTitle(Text("cancel"));
  alert->setAlertStyle(NSAlertStyleInformational);
  return alert;
}

TEST_F(SystemServicesTest, AlertsTakeQueuedAnswersThenTheFirstButton) {
  // The thread is joined before the first alert runs, so the queue holds 1001, 1000, 1001 in that
  // order. It also shows that answers queued on another thread reach alerts run on this one.
  platform::QueueAlertAnswers({NSAlertSecondButtonReturn});
  std::thread([] { platform::QueueAlertAnswers({1000, 1001}); }).join();
  EXPECT_EQ(1001, MakeCloseAlert()->runModal());
  EXPECT_EQ(1000, MakeCloseAlert()->runModal());
  EXPECT_EQ(1001, MakeCloseAlert()->runModal());
  EXPECT_EQ(1000, MakeCloseAlert()->runModal());  // queue empty
  // An alert without buttons still answers 1000, as if it had a first one.
  EXPECT_EQ(1000, static_cast<NSAlert*>((new NSAlert)->autorelease())->runModal());

  const Json::Value entries = Journal();
  // One entry for each of the five runModal calls, in call order, whether the answer came from the
  // queue or was the default.
  ASSERT_EQ(5U, entries.size());
  const Json::Value& first = entries[0];
  EXPECT_EQ("alert", first["kind"].asString());
  EXPECT_EQ("", first["message"].asString());
  EXPECT_EQ("Are you sure to close \"Vantir\"?", first["informative"].asString());
  EXPECT_EQ(1, first["style"].asInt());
  ASSERT_EQ(2U, first["buttons"].size());
  EXPECT_EQ("cancel", first["buttons"][1].asString());
  EXPECT_EQ(1001, first["answer"].asInt());
  EXPECT_EQ(0U, entries[4]["buttons"].size());
}

TEST_F(SystemServicesTest, OpenURLOnlyRecords) {
  NSWorkspace* workspace = NSWorkspace::sharedWorkspace();
  EXPECT_TRUE(workspace->openURL(NSURL::URLWithString(Text("https://example.test/a?b=1&c=2"))));
  // A nil URL is refused and leaves no entry, so the journal below holds just the first call.
  EXPECT_FALSE(workspace->openURL(nil));
  const Json::Value entries = Journal();
  ASSERT_EQ(1U, entries.size());
  EXPECT_EQ("open_url", entries[0]["kind"].asString());
  EXPECT_EQ("https://example.test/a?b=1&c=2", entries[0]["url"].asString());
}

// A bundle whose executable is the launch probe.
std::string MakeProbeBundle(const std::string& folder) {
  // The folders are made from the outside in, because mkdir does not create missing parents. The
  // executable has the bundle's name without ".app", and the space in it checks that the launch
  // copes with such paths.
  const std::string bundle = folder + "/Probe Tool.app";
  const std::string macos = bundle + "/Contents/MacOS";
  mkdir(bundle.c_str(), 0755);
  mkdir((bundle + "/Contents").c_str(), 0755);
  mkdir(macos.c_str(), 0755);
  const std::string executable = macos + "/Probe Tool";
  // Only the bytes are copied, so the execute permission has to be set afterwards or the program
  // could not be started.
  platform_test::WriteFile(executable, ReadFile(LAUNCH_PROBE));
  chmod(executable.c_str(), 0755);
  return bundle;
}

TEST_F(SystemServicesTest, LaunchStartsTheBundlesProgramWithItsArgumentsAsGiven) {
  TempDir folder("launch test");
  const std::string bundle = MakeProbeBundle(folder.path());
  const std::string out = folder.path() + "/args.txt";
  // The first argument tells the probe where to write. The others hold a space, both kinds of
  // quotes, characters a shell would expand, and nothing at all, so splitting, unquoting or
  // dropping an argument would show in the output.
  const std::vector<std::string> args = {out, "two words", "it's \"quoted\"", "$HOME;`x`", ""};

  NSMutableArray* list = NSMutableArray::array();
  for (const std::string& arg : args) list->addObject(platform::MakeString(arg));
  NSDictionary* configuration =
      NSDictionary::dictionaryWithObject_forKey(list, NSWorkspaceLaunchConfigurationArguments);
  // Starts as null so that the check after the launch proves a success leaves it alone.
  NSError* error = nullptr;
  NSRunningApplication* app =
      NSWorkspace::sharedWorkspace()->launchApplicationAtURL_options_configuration_error(
          NSURL::fileURLWithPath(platform::MakeString(bundle)), NSWorkspaceLaunchDefault,
          configuration, &error);
  ASSERT_NE(nullptr, app);
  EXPECT_EQ(nullptr, error);
  EXPECT_GT(app->processIdentifier(), 0);

  // The number of arguments after the output path, then each on its own line; the last newline but
  // one ends "$HOME;`x`" and the final one belongs to the empty argument. "$HOME" must come
  // through unexpanded.
  const std::string expected = "4\ntwo words\nit's \"quoted\"\n$HOME;`x`\n\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The probe runs on its own after the launch call returns. Until its file exists ReadFile gives
  // empty text, and comparing the whole content keeps a half-written file from ending the wait.
  // After 20 seconds the check below reports the difference.
  while (ReadFile(out) != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(expected, ReadFile(out));

  const Json::Value entries = Journal();
  ASSERT_EQ(1U, entries.size());
  EXPECT_EQ("launch", entries[0]["kind"].asString());
  EXPECT_EQ(bundle, entries[0]["path"].asString());
  // The journal keeps the full list, the output path included, so index 2 is the quoted text.
  ASSERT_EQ(args.size(), entries[0]["args"].size());
  EXPECT_EQ("it's \"quoted\"", entries[0]["args"][2].asString());
}

TEST_F(SystemServicesTest, LaunchOfSomethingWithoutAProgramFailsWithAnError) {
  TempDir folder("launch test");
  NSError* error = nullptr;
  EXPECT_EQ(nullptr,
            NSWorkspace::sharedWorkspace()->launchApplicationAtURL_options_configuration_error(
                NSURL::fileURLWithPath(platform::MakeString(folder.path() + "/None.app")),
                NSWorkspaceLaunchDefault, nullptr, &error));
  ASSERT_NE(nullptr, error);
  // The bundle's path does not exist inside the fresh folder, which gives the file system's own
  // error code.
  EXPECT_EQ(ENOENT, error->code());
  // error still holds the first failure here, so the EINVAL below shows that the second call
  // replaced it. An https address names no local program.
  EXPECT_EQ(nullptr,
            NSWorkspace::sharedWorkspace()->launchApplicationAtURL_options_configuration_error(
                NSURL::URLWithString(Text("https://example.test/")), NSWorkspaceLaunchDefault,
                nullptr, &error));
  EXPECT_EQ(EINVAL, error->code());
}

// Counts deliveries, so the test can tell a notification that reached the delegate from one that
// was only recorded.
class CountingCenterDelegate : public NSUserNotificationCenterDelegate {
 public:
  void userNotificationCenter_didDeliverNotification(NSUserNotificationCenter*,
                                                     NSUserNotification*) override {
    ++delivered;
  }
  int delivered = 0;
};

TEST_F(SystemServicesTest, NotificationsAndTheBadgeAreRecorded) {
  NSUserNotificationCenter* center = NSUserNotificationCenter::defaultUserNotificationCenter();
  CountingCenterDelegate delegate;
  center->setDelegate(&delegate);
  NSUserNotification* note =
      static_cast<NSUserNotification*>((new NSUserNotification)->autorelease());
  note->setTitle(Text("Notice"));
  note->setInformativeText(Text("the class starts"));
  center->scheduleNotification(note);
  // The delegate is a local variable, so it is detached before it goes out of scope. Nothing runs
  // between scheduling and the count below, so the delivery has to happen within
  // scheduleNotification itself.
  center->setDelegate(nullptr);
  EXPECT_EQ(1, delegate.delivered);

  NSDockTile* tile = NSApplication::sharedApplication()->dockTile();
  tile->setBadgeLabel(Text(" "));
  // Clearing the badge is recorded too, as an entry with a null label; with the notification and
  // the " " label that makes three.
  tile->setBadgeLabel(nil);
  EXPECT_EQ(nullptr, tile->badgeLabel());

  const Json::Value entries = Journal();
  ASSERT_EQ(3U, entries.size());
  EXPECT_EQ("notification", entries[0]["kind"].asString());
  EXPECT_EQ("Notice", entries[0]["title"].asString());
  // The subtitle was never set, and the journal keeps that as null, not as empty text.
  EXPECT_TRUE(entries[0]["subtitle"].isNull());
  EXPECT_EQ("the class starts", entries[0]["text"].asString());
  EXPECT_EQ("badge", entries[1]["kind"].asString());
  EXPECT_EQ(" ", entries[1]["label"].asString());
  EXPECT_TRUE(entries[2]["label"].isNull());
}

// Keeps the names in the order they arrive, so a test can check order and repetition together.
class HideObserver : public NSObject {
 public:
  void noted(NSNotification* notification) { names.push_back(notification->name()->stdString()); }
  std::vector<std::string> names;
};

TEST_F(SystemServicesTest, HidingTheApplicationIsPostedToObservers) {
  HideObserver observer;
  NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
  center->addObserver_selector_name_object(&observer, &HideObserver::noted,
                                           NSApplicationDidHideNotification, nil);
  center->addObserver_selector_name_object(&observer, &HideObserver::noted,
                                           NSApplicationDidUnhideNotification, nil);
  NSApplication* app = NSApplication::sharedApplication();
  app->hide(nil);
  app->hide(nil);  // already hidden: nothing
  app->unhide(nil);
  // From here on nothing may reach the observer, so the hide that follows adds no name. Of the
  // four calls, only the first hide and the unhide are seen.
  center->removeObserver(&observer);
  app->hide(nil);
  EXPECT_EQ((std::vector<std::string>{"NSApplicationDidHideNotification",
                                      "NSApplicationDidUnhideNotification"}),
            observer.names);
}

TEST(NSURLTest, TextThatIsNoURLIsRefused) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  // A null scheme in a valid case means the text is accepted as a relative address. The refused
  // texts are empty or hold a space, a quote, a raw non-ASCII byte or a percent sign without two
  // hex digits; "%20" is a proper escape and passes.
  const struct {
    const char* text;
    bool valid;
    const char* scheme;
  } cases[] = {
      {"http://a.test/p?q=1#f", true, "http"}, {"mailto:x@y.test", true, "mailto"},
      {"a.test/path", true, nullptr},          {"", false, nullptr},
      {"http://a b.test/", false, nullptr},    {"http://a.test/%zz", false, nullptr},
      {"http://a.test/\"", false, nullptr},    {"http://\xc3\xa4.test/", false, nullptr},
      {"http://a.test/%20", true, "http"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NSURL* url = NSURL::URLWithString(NSString::stringWithUTF8String(c.text));
    ASSERT_EQ(c.valid, url != nullptr);
    // The assertion above has already shown that null was expected for this case.
    if (url == nullptr) continue;
    EXPECT_EQ(c.text, url->absoluteString()->stdString());
    if (c.scheme == nullptr) {
      EXPECT_EQ(nullptr, url->scheme());
    } else {
      EXPECT_EQ(c.scheme, url->scheme()->stdString());
    }
  }
  NSURL* file = NSURL::fileURLWithPath(NSString::stringWithUTF8String("/A b/C.app"));
  // The space is escaped in the address but comes back as a plain space from path().
  EXPECT_EQ("file:///A%20b/C.app", file->absoluteString()->stdString());
  EXPECT_EQ("/A b/C.app", file->path()->stdString());
  EXPECT_TRUE(file->isFileURL());
  // host() leaves out both the user before '@' and the port.
  EXPECT_EQ("a.test", NSURL::URLWithString(NSString::stringWithUTF8String("http://u@a.test:8080/x"))
                          ->host()
                          ->stdString());
  pool->release();
}

}  // namespace
