// The framework's trace recorder with threads recording while traces end
// and begin again.
#include "framework/services/TraceRecorder.h"

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

using cef_framework::TraceRecorder;

// The clock trace times are read from.
long long NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A thread that was about to record when one trace ended must not bring
// its event, timed before the next Begin, into the next trace.
TEST(TraceRecorderTest, ATraceHoldsOnlyEventsOfItsOwnSpan) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> recorders;
  // Many threads: some wait for the lock, or are put aside, each with an
  // event timed while the trace ends.
  for (int i = 0; i < 16; ++i)
    recorders.emplace_back([&stop] {
      while (!stop) {
        TraceRecorder::Instant("test", "tick");
        std::this_thread::yield();
      }
    });
  size_t outside = 0;
  size_t recorded = 0;
  // No assertion leaves the loop: the threads are stopped first.
  bool ok = true;
  for (int round = 0; round < 500 && ok && outside == 0; ++round) {
    const long long begin = NowMicros();
    ok = TraceRecorder::Begin();
    if (!ok) break;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    std::string json;
    ok = TraceRecorder::End(&json);
    const long long end = NowMicros();
    Json::Value trace;
    ok = ok && Json::Reader().parse(json, trace);
    for (const Json::Value& event : trace["traceEvents"]) {
      const long long ts = event["ts"].asInt64();
      if (ts < begin || ts > end) ++outside;
      ++recorded;
    }
  }
  stop = true;
  for (std::thread& recorder : recorders) recorder.join();
  ASSERT_TRUE(ok);
  EXPECT_LT(0u, recorded);
  EXPECT_EQ(0u, outside);
}

TEST(TraceRecorderTest, EndsOnlyWhatBegan) {
  std::string json;
  EXPECT_FALSE(TraceRecorder::End(&json));
  ASSERT_TRUE(TraceRecorder::Begin());
  EXPECT_FALSE(TraceRecorder::Begin());
  TraceRecorder::Instant("test", "one");
  ASSERT_TRUE(TraceRecorder::End(&json));
  EXPECT_FALSE(TraceRecorder::IsTracing());
  TraceRecorder::Instant("test", "after the end");
  Json::Value trace;
  ASSERT_TRUE(Json::Reader().parse(json, trace));
  ASSERT_EQ(1u, trace["traceEvents"].size()) << json;
  EXPECT_EQ("one", trace["traceEvents"][0]["name"].asString());
  EXPECT_EQ("test", trace["traceEvents"][0]["cat"].asString());
}

}  // namespace
