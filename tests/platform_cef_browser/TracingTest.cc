// Tracing writes the framework's own events (posted tasks, loads, process
// messages) in the Trace Event JSON format, only those between its begin and
// its end.
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"
#include "include/cef_task.h"
#include "include/cef_trace.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

// Event "ts" values are compared directly with this, so the trace must use the same steady clock
// in microseconds.
long long NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Tests poll calls_ to learn that the trace is complete, then compare path_ with the path they
// asked for.
class TraceDone : public CefEndTracingCallback {
 public:
  void OnEndTracingComplete(const CefString& tracing_file) override {
    path_ = tracing_file.ToString();
    ++calls_;
  }
  std::string path_;
  int calls_ = 0;
  IMPLEMENT_REFCOUNTING(TraceDone);
};

// The task does no work; posting it is what makes the trace event.
void Nothing() {}

Json::Value ReadTrace(const std::string& path) {
  std::ifstream in(path);
  Json::Value trace;
  Json::CharReaderBuilder builder;
  std::string errors;
  // An unreadable or malformed file gives a null value, whose "traceEvents" is not an array, so
  // the tests fail at their first check of it.
  if (!Json::parseFromStream(builder, in, &trace, &errors)) return Json::Value();
  return trace;
}

class TracingTest : public testing::Test {
 protected:
  void SetUp() override {
    client_ = TestClient::OpenAndLoad(browser_test::WritePage("trace_a.html", "<p>a"));
    ASSERT_TRUE(client_);
  }
  void TearDown() override {
    // gtest runs TearDown even when SetUp failed, and client_ is null then.
    if (client_) {
      EXPECT_TRUE(client_->CloseAndWait());
    }
  }

  // A load, a process message and a posted task.
  void MakeEvents() {
    client_->browser_->GetMainFrame()->LoadURL(browser_test::WritePage("trace_b.html", "<p>b"));
    // The load has to finish here for "Load finished" to fall inside the trace.
    ASSERT_TRUE(client_->WaitForNextLoad());
    ASSERT_TRUE(client_->browser_->SendProcessMessage(PID_RENDERER,
                                                      CefProcessMessage::Create("echo")));
    ASSERT_TRUE(client_->WaitForMessage("echo-reply"));
    ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&Nothing)));
  }

  CefRefPtr<TestClient> client_;
};

TEST_F(TracingTest, TheTraceHoldsTheFrameworksEventsFromBetweenBeginAndEnd) {
  // These events come before begin, so any that reached the file would fail the lower time check.
  // The wrapper is needed because an ASSERT inside MakeEvents leaves only that method.
  ASSERT_NO_FATAL_FAILURE(MakeEvents());
  const long long begin = NowMicros();
  ASSERT_TRUE(CefBeginTracing("", nullptr));
  EXPECT_FALSE(CefBeginTracing("", nullptr)) << "tracing runs already";
  ASSERT_NO_FATAL_FAILURE(MakeEvents());
  CefRefPtr<TraceDone> done(new TraceDone);
  const std::string path = browser_test::PageDir() + "/trace.json";
  // Taken right before tracing ends. Work put between these two lines could be traced with a time
  // past end and fail the upper check.
  const long long end = NowMicros();
  ASSERT_TRUE(CefEndTracing(path, done));
  // Events after the end are not written.
  ASSERT_NO_FATAL_FAILURE(MakeEvents());
  // The callback may already have run while MakeEvents pumped the loop; the counter covers both
  // cases.
  ASSERT_TRUE(browser_test::WaitUntil([&] { return done->calls_ == 1; }));
  EXPECT_EQ(path, done->path_);
  EXPECT_FALSE(CefEndTracing("", nullptr)) << "tracing has ended";

  const Json::Value trace = ReadTrace(path);
  ASSERT_TRUE(trace["traceEvents"].isArray()) << trace;
  std::set<std::string> names;
  for (const Json::Value& event : trace["traceEvents"]) {
    for (const char* key : {"name", "cat", "ph"}) ASSERT_TRUE(event[key].isString()) << event;
    // The types are checked first because asInt64 below needs a number.
    for (const char* key : {"ts", "pid", "tid"}) ASSERT_TRUE(event[key].isIntegral()) << event;
    EXPECT_GE(event["ts"].asInt64(), begin) << event;
    EXPECT_LE(event["ts"].asInt64(), end) << event;
    names.insert(event["name"].asString());
  }
  // The set holds each name once, so a count of 1 means the event occurred at least once.
  for (const char* name : {"Load started", "Load finished", "ProcessMessage echo", "PostTask IO"})
    EXPECT_EQ(1u, names.count(name)) << name;
}

// Ending without a file (a cancelled save dialog) stops tracing, writes
// nothing, and the next trace starts empty.
TEST_F(TracingTest, EndingWithoutAFileStopsTracing) {
  ASSERT_TRUE(CefBeginTracing("", nullptr));
  ASSERT_NO_FATAL_FAILURE(MakeEvents());
  EXPECT_TRUE(CefEndTracing("", nullptr));
  // The call before has already stopped tracing although it wrote no file, so there is nothing
  // left to end.
  EXPECT_FALSE(CefEndTracing("", nullptr));

  // Taken after the first trace ended, so an event left over from it would have a smaller "ts" and
  // fail the loop below.
  const long long begin = NowMicros();
  ASSERT_TRUE(CefBeginTracing("", nullptr));
  CefRefPtr<TraceDone> done(new TraceDone);
  const std::string path = browser_test::PageDir() + "/empty_trace.json";
  ASSERT_TRUE(CefEndTracing(path, done));
  ASSERT_TRUE(browser_test::WaitUntil([&] { return done->calls_ == 1; }));
  const Json::Value trace = ReadTrace(path);
  ASSERT_TRUE(trace["traceEvents"].isArray()) << trace;
  // The list may hold events of the second trace; only their times are checked.
  for (const Json::Value& event : trace["traceEvents"]) EXPECT_GE(event["ts"].asInt64(), begin);
}

}  // namespace
