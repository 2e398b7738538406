// URL events: kept until a handler exists, then handed over from the loop.
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Foundation.h"
#include "FoundationTesting.h"
#include "LoopTestSupport.h"
#include "gtest/gtest.h"

namespace {

using platform_test::RunLoopUntil;

// Keeps a record of what reached it. The three flags start true and are and-ed with each new
// result, so one wrong delivery leaves its flag false for good. They are also true when nothing
// was delivered, so the tests wait for a number of urls before reading them.
class UrlHandler : public NSObject {
 public:
  void handleURLEvent_withReplyEvent(NSAppleEventDescriptor* event, NSAppleEventDescriptor* reply) {
    NSAppleEventDescriptor* direct = event->paramDescriptorForKeyword(keyDirectObject);
    // A missing direct object or a null string is noted as "(none)". The delivery still counts in
    // urls, and no null pointer gets into a std::string.
    urls.push_back(direct && direct->stringValue() ? direct->stringValue()->UTF8String()
                                                   : "(none)");
    on_main = on_main && NSThread::isMainThread();
    had_reply = had_reply && reply != nullptr;
    right_kind =
        right_kind && event->eventClass() == kInternetEventClass && event->eventID() == kAEGetURL;
  }
  std::vector<std::string> urls;
  bool on_main = true;
  bool had_reply = true;
  bool right_kind = true;
};

class AppleEventTest : public ::testing::Test {
 protected:
  AppleEventTest() : handler_(new UrlHandler) {}
  // The manager is shared by the whole process, so a registration left behind would carry over
  // into the next test. It is removed before the fixture gives up its reference to the handler.
  ~AppleEventTest() override {
    manager_->removeEventHandlerForEventClass_andEventID(kInternetEventClass, kAEGetURL);
    handler_->release();
  }
  void Register() {
    manager_->setEventHandler_andSelector_forEventClass_andEventID(
        handler_, &UrlHandler::handleURLEvent_withReplyEvent, kInternetEventClass, kAEGetURL);
  }
  // Gives the loop 0.05 seconds, for checks that nothing more arrives. RunLoopUntil serves for
  // what must arrive.
  void Settle() {
    platform::MainRunLoop::Get().RunInMode(platform::kDefaultRunLoopMode, 0.05, false);
  }

  NSAppleEventManager* manager_ = NSAppleEventManager::sharedAppleEventManager();
  UrlHandler* handler_;
};

TEST(FourCharCodeTest, CodesMatchThePlatformValues) {
  // Class and ID have the same value, so a call that swaps the two would pass these tests
  // unnoticed.
  EXPECT_EQ(0x4755524CU, kInternetEventClass);
  EXPECT_EQ(0x4755524CU, kAEGetURL);
  EXPECT_EQ(0x2D2D2D2DU, keyDirectObject);
}

TEST_F(AppleEventTest, EventsBeforeRegistrationAreKeptAndHandedOverInOrderFromTheLoop) {
  platform::DeliverURLEvent("kov://first");
  platform::DeliverURLEvent("kov://second");
  // The loop runs once with no handler set, so the events have to survive that and not just the
  // time until the next run.
  Settle();
  Register();
  EXPECT_TRUE(handler_->urls.empty()) << "handed over inside the registration call";
  ASSERT_TRUE(RunLoopUntil([&] { return handler_->urls.size() == 2; }));
  EXPECT_EQ((std::vector<std::string>{"kov://first", "kov://second"}), handler_->urls);
  EXPECT_TRUE(handler_->on_main);
  EXPECT_TRUE(handler_->had_reply);
  EXPECT_TRUE(handler_->right_kind);
}

TEST_F(AppleEventTest, EventsAfterRegistrationFromAnyThreadReachTheHandlerOnTheMainThread) {
  Register();
  // The sending thread has ended before the loop runs, so on_main stays true only if the event was
  // carried over to this thread.
  std::thread([] { platform::DeliverURLEvent("kov://urlpath=x&token=y&z"); }).join();
  ASSERT_TRUE(RunLoopUntil([&] { return handler_->urls.size() == 1; }));
  EXPECT_EQ("kov://urlpath=x&token=y&z", handler_->urls[0]);
  EXPECT_TRUE(handler_->on_main);

  // Once removed, events wait again for the next handler.
  manager_->removeEventHandlerForEventClass_andEventID(kInternetEventClass, kAEGetURL);
  platform::DeliverURLEvent("kov://later");
  Settle();
  EXPECT_EQ(1U, handler_->urls.size());
  Register();
  ASSERT_TRUE(RunLoopUntil([&] { return handler_->urls.size() == 2; }));
  EXPECT_EQ("kov://later", handler_->urls[1]);
}

TEST_F(AppleEventTest, BadRegistrationsAndUrlsAreRefused) {
  class WrongSignature : public NSObject {
   public:
    void handle(id) {}
  };
  manager_->setEventHandler_andSelector_forEventClass_andEventID(handler_, &WrongSignature::handle,
                                                                 kInternetEventClass, kAEGetURL);
  manager_->setEventHandler_andSelector_forEventClass_andEventID(
      nil, &UrlHandler::handleURLEvent_withReplyEvent, kInternetEventClass, kAEGetURL);
  Register();
  // Sent ahead of the good URL: as events keep their order, this one would be first in the list if
  // it were let through.
  platform::DeliverURLEvent("\xff\xfe");  // not UTF-8: dropped
  platform::DeliverURLEvent("kov://ok");
  ASSERT_TRUE(RunLoopUntil([&] { return handler_->urls.size() == 1; }));
  // The wait above ends at the first URL. This leaves time for an unwanted second one before the
  // whole list is compared.
  Settle();
  EXPECT_EQ(std::vector<std::string>{"kov://ok"}, handler_->urls);
}

}  // namespace
