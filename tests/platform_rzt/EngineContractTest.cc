// The promises the client builds on: threads of answers and events, one
// answer per query id, and silence once Destroy has returned, also while the
// engine is raising events as fast as it can.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FakeEngineCallback.h"
#include "RZTInterface.h"

namespace {

using rzt_test::FakeEngineCallback;

TEST(EngineContractTest, OnlyEchoSyncAnswersOnTheCallingThread) {
  FakeEngineCallback fake;
  RZTInterface* engine = RZTInterface::Create(&fake, "test");
  ASSERT_NE(nullptr, engine);
  const std::thread::id host = std::this_thread::get_id();

  // Every request under the host lock, as the page bridge sends them.
  const char* requests[] = {"echo-sync:inline", "echo:later", "event:{\"name\":\"e\"}",
                            "call:DispatchMessageSync OnRecvPipeMsg x", "flood:50", "other"};
  int64_t id = 1;
  for (const char* request : requests) {
    // AsHost marks this thread while the call runs, so an event raised on it before HandleQuery
    // returns is counted in Violations.
    fake.AsHost([&] { engine->HandleQuery(request, id); });
    if (id == 1) {
      // Answered before HandleQuery returned.
      ASSERT_EQ(1u, fake.AnswersFor(1).size());
    }
    ++id;
  }
  // Six requests give six answers. The 52 events are 50 from the flood, one from `event:` and one
  // from the DispatchMessageSync call.
  ASSERT_TRUE(fake.WaitFor([&] { return fake.Answers().size() == 6 && fake.EventCount() == 52; }));
  RZTInterface::Destroy(engine);

  for (const FakeEngineCallback::Answer& answer : fake.Answers()) {
    if (answer.id == 1) {
      EXPECT_EQ(host, answer.thread);
    } else {
      EXPECT_NE(host, answer.thread) << "query " << answer.id;
    }
  }
  for (std::thread::id thread : fake.EventThreads()) EXPECT_NE(host, thread);
  EXPECT_EQ(0, fake.Violations());
}

TEST(EngineContractTest, EachQueryIdIsAnsweredAtMostOnce) {
  FakeEngineCallback fake;
  RZTInterface* engine = RZTInterface::Create(&fake, "test");
  // A reused id: only the first request gets through.
  engine->HandleQuery("echo:first", 5);
  engine->HandleQuery("echo:second", 5);
  ASSERT_TRUE(fake.WaitForAnswer(5));
  // The id stays used after its answer has arrived, also for a request that would be answered on
  // the calling thread.
  engine->HandleQuery("echo-sync:third", 5);
  // Answering another query by id: once, then refused.
  engine->HandleQuery("silent:", 7);
  engine->HandleQuery("call:Result 7 by call", 8);
  engine->HandleQuery("call:Result 7 again", 9);
  // Sent last, so with requests handled in order its answer shows that the ones before it are
  // finished.
  engine->HandleQuery("echo:marker", 10);
  ASSERT_TRUE(fake.WaitForAnswer(10));
  RZTInterface::Destroy(engine);

  EXPECT_EQ(std::vector<std::string>{"first"}, fake.AnswersFor(5));
  EXPECT_EQ(std::vector<std::string>{"by call"}, fake.AnswersFor(7));
  ASSERT_EQ(1u, fake.AnswersFor(9).size());
  EXPECT_NE(std::string::npos, fake.AnswersFor(9)[0].find("\"ok\":false"));
}

TEST(EngineContractTest, NothingAfterDestroyEvenDuringAFlood) {
  FakeEngineCallback fake;
  RZTInterface* engine = RZTInterface::Create(&fake, "test");
  // Large enough to be still running when Destroy is called; the check against 5000000 below
  // confirms that it was cut short.
  engine->HandleQuery("flood:5000000", 1);
  engine->HandleQuery("echo:queued behind the flood", 2);
  ASSERT_TRUE(fake.WaitFor([&] { return fake.EventCount() > 1000; }));

  fake.AsHost([&] { RZTInterface::Destroy(engine); });
  // Set only after Destroy has returned, because callbacks that begin while it is still stopping
  // the engine are allowed.
  fake.MarkEngineGone();
  EXPECT_EQ(nullptr, engine);
  EXPECT_EQ(0, fake.Active());
  const size_t events_at_destroy = fake.EventCount();
  // Gives a stray callback time to show up before the counts are compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  EXPECT_EQ(events_at_destroy, fake.EventCount());
  EXPECT_LT(events_at_destroy, 5000000u);
  EXPECT_EQ(0, fake.LateCalls());
  EXPECT_TRUE(fake.AnswersFor(2).empty()) << "queued work must be dropped";
}

TEST(EngineContractTest, DestroyWaitsForACallbackThatBlocksInsideTheHost) {
  FakeEngineCallback fake;
  fake.TakeHostLockOnEvents(true);
  RZTInterface* engine = RZTInterface::Create(&fake, "test");
  engine->HandleQuery("flood:5000000", 1);
  ASSERT_TRUE(fake.WaitFor([&] { return fake.EventCount() > 100; }));

  // Another thread of the host keeps an event waiting well past any grace
  // a stop might allow, while the host destroys the engine.
  const auto blocked_for = std::chrono::milliseconds(700);
  std::atomic<bool> holding{false};
  std::atomic<bool> released{false};
  std::thread busy_host([&] {
    std::lock_guard<std::mutex> host(fake.host_lock());
    holding = true;
    std::this_thread::sleep_for(blocked_for);
    // Set while the lock is still held, so the waiting event cannot get through before `released`
    // is true.
    released = true;
  });
  // Destroy has to begin with an event already stuck on the host lock. This is no ASSERT, since
  // returning early would destroy a joinable std::thread and end the program.
  EXPECT_TRUE(fake.WaitFor([&] { return holding && fake.WaitingForHostLock() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  // Called without the host lock, which the stuck event needs before it can finish.
  RZTInterface::Destroy(engine);
  const auto waited = std::chrono::steady_clock::now() - start;
  fake.MarkEngineGone();

  EXPECT_TRUE(released) << "Destroy returned while a callback was still inside the host";
  EXPECT_EQ(0, fake.Active());
  // The clock starts some time after the lock was taken, so only half of the 700 ms, 350 ms, is
  // required.
  EXPECT_GE(waited, blocked_for / 2);
  const size_t events = fake.EventCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(events, fake.EventCount());
  EXPECT_EQ(0, fake.LateCalls());
  EXPECT_EQ(nullptr, engine);
  busy_host.join();
}

TEST(EngineContractTest, DestroyFromInsideItsOwnCallbackEndsTheEngine) {
  FakeEngineCallback fake;
  RZTInterface* engine = RZTInterface::Create(&fake, "test");
  std::atomic<bool> destroyed{false};
  // Runs on the engine's thread. Taking the host lock makes it wait until the HandleQuery call
  // below has returned, so the engine is not destroyed while the host is still inside it.
  fake.set_on_quit([&] {
    std::lock_guard<std::mutex> host(fake.host_lock());
    RZTInterface::Destroy(engine);
    destroyed = true;
  });
  fake.AsHost([&] { engine->HandleQuery("call:QuitApp", 1); });
  // `destroyed` turns true while QuitApp is still running, so Active must also drop to 0 before
  // the engine is marked as gone.
  ASSERT_TRUE(fake.WaitFor([&] { return destroyed && fake.Active() == 0; }));
  fake.MarkEngineGone();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(nullptr, engine);
  EXPECT_TRUE(fake.AnswersFor(1).empty()) << "the answer would come after Destroy";
  EXPECT_EQ(0, fake.LateCalls());
}

TEST(EngineContractTest, DestroyWithoutWorkAndWithoutEngine) {
  FakeEngineCallback fake;
  // Without a callback table there is no engine, and Destroy accepts a null pointer.
  EXPECT_EQ(nullptr, RZTInterface::Create(nullptr, "test"));
  RZTInterface* none = nullptr;
  RZTInterface::Destroy(none);
  EXPECT_EQ(nullptr, none);

  // Engines side by side keep their own threads and answers.
  FakeEngineCallback other;
  RZTInterface* first = RZTInterface::Create(&fake, "a");
  RZTInterface* second = RZTInterface::Create(&other, "b");
  // Both engines use id 1, which shows that used ids are kept per engine.
  first->HandleQuery("echo:one", 1);
  second->HandleQuery("echo:two", 1);
  ASSERT_TRUE(fake.WaitForAnswer(1));
  ASSERT_TRUE(other.WaitForAnswer(1));
  RZTInterface::Destroy(first);
  RZTInterface::Destroy(second);
  EXPECT_EQ(std::vector<std::string>{"one"}, fake.AnswersFor(1));
  EXPECT_EQ(std::vector<std::string>{"two"}, other.AnswersFor(1));
}

}  // namespace
