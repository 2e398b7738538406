// What each request asks of the engine: its answer and the client calls it
// makes, one table row per request.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEngineCallback.h"
#include "RZTInterface.h"

namespace {

using rzt_test::FakeEngineCallback;

// Stands for any {"ok":false,"error":...} answer.
const char kError[] = "<error>";
// Stands for no answer at all.
const char kNone[] = "<none>";

// Sends one request string per table row to an engine and compares both the answer and the
// recorded client calls with what the row expects. A marker request follows the one under test, so
// that silence can be told apart from an answer that is merely late. The engine is destroyed
// before anything is compared, while the fake callback, which holds the record, lives on. Two
// tests stand outside the table: one for null and malformed text, and one for a flood, where the
// number and numbering of the events matter.
struct RequestCase {
  std::string request;
  std::string answer;
  std::vector<std::string> calls;
};

// Builds deeply nested objects, which std::string(n, c) cannot do because it repeats a single
// character. Repeating {"a": 1100 times opens 1100 objects, which the row then closes with 1100
// braces.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The isObject() test has to come before the indexing, since JsonCpp refuses a string key on a
// number, string or array. A missing "ok" reads as null, which does not equal false, so {} does
// not count as an error answer.
bool IsErrorAnswer(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  return reader.parse(text, value) && value.isObject() && value["ok"] == false &&
         value["error"].isString();
}

// Adds nothing to the gtest base but a name. The fake and the engine are locals of the test body,
// so no state passes from one row to the next.
class RequestLanguageTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestLanguageTest, AnswersAndCalls) {
  const RequestCase& c = GetParam();
  FakeEngineCallback fake;
  RZTInterface* engine = RZTInterface::Create(&fake, "test");
  ASSERT_NE(nullptr, engine);
  // Id 1 belongs to the request under test and id 2 to the marker, which keeps the marker's own
  // answer out of AnswersFor(1).
  engine->HandleQuery(c.request.c_str(), 1);
  // The engine works in order: once the marker is answered, the request is done.
  engine->HandleQuery("echo:marker", 2);
  ASSERT_TRUE(fake.WaitForAnswer(2));
  // Destroying the engine first means that an answer or call made during shutdown is in the record
  // too when it is compared.
  RZTInterface::Destroy(engine);

  const std::vector<std::string> answers = fake.AnswersFor(1);
  if (c.answer == kNone) {
    EXPECT_TRUE(answers.empty());
  } else {
    // Must be an ASSERT: answers[0] is read next. It also fails a request that is answered twice.
    ASSERT_EQ(1u, answers.size());
    if (c.answer == kError) {
      EXPECT_TRUE(IsErrorAnswer(answers[0])) << answers[0];
    } else {
      EXPECT_EQ(c.answer, answers[0]);
    }
  }
  // The whole list is compared, so order, number and argument text all count. For an error row the
  // empty list proves that nothing was called before the refusal.
  EXPECT_EQ(c.calls, fake.Calls());
  EXPECT_EQ(0, fake.Violations());
}

// Each row is request, answer, calls. An event takes its name from "name" only when that is a
// string: {"name":7} is raised as engineEvent, with its JSON text unchanged. The rows nested 900
// and 1100 deep lie on either side of the reader's limit. Numbers must fill their whole argument
// and fit, so 12x and 99999999999 are refused.
const RequestCase kRequests[] = {
    {"echo:hello", "hello", {}},
    {"echo:", "", {}},
    {"echo:a b\nc", "a b\nc", {}},
    {"echo-sync:now", "now", {}},
    {"silent:", kNone, {}},
    {"silent:anything", kNone, {}},
    {"event:{\"name\":\"classBegin\",\"n\":1}", "ok",
     {"DispatchStatusEventAsync classBegin {\"name\":\"classBegin\",\"n\":1}"}},
    {"event:{\"n\":1}", "ok", {"DispatchStatusEventAsync engineEvent {\"n\":1}"}},
    {"event:{\"name\":7}", "ok", {"DispatchStatusEventAsync engineEvent {\"name\":7}"}},
    {"event:[1,2]", "ok", {"DispatchStatusEventAsync engineEvent [1,2]"}},
    {"event:{\"name\":", kError, {}},
    {"event:", kError, {}},
    {"event:{} trailing", kError, {}},
    // The JSON reader throws past its nesting limit; that is bad JSON too.
    {"event:" + std::string(1100, '['), kError, {}},
    {"event:" + std::string(1100, '[') + std::string(1100, ']'), kError, {}},
    {"event:" + Repeat("{\"a\":", 1100) + "1" + std::string(1100, '}'), kError, {}},
    {"event:" + std::string(900, '[') + std::string(900, ']'), "ok",
     {"DispatchStatusEventAsync engineEvent " + std::string(900, '[') + std::string(900, ']')}},
    {"flood:0", "ok", {}},
    {"flood:-1", kError, {}},
    {"flood:", kError, {}},
    {"flood:12x", kError, {}},
    {"flood:99999999999", kError, {}},
    {"call:ToggleFullscreen 1 0 0", "{\"call\":\"ToggleFullscreen\",\"ok\":true}",
     {"ToggleFullscreen 1 0 0"}},
    {"call:ToggleFullscreen true false true", "{\"call\":\"ToggleFullscreen\",\"ok\":true}",
     {"ToggleFullscreen 1 0 1"}},
    {"call:SetWindowTitle Hello", "{\"call\":\"SetWindowTitle\",\"ok\":true}",
     {"SetWindowTitle Hello"}},
    {"call:SetWindowTitle Two  words ", "{\"call\":\"SetWindowTitle\",\"ok\":true}",
     {"SetWindowTitle Two  words "}},
    {"call:SetWindowTitle", "{\"call\":\"SetWindowTitle\",\"ok\":true}", {"SetWindowTitle "}},
    {"call:QuitApp", "{\"call\":\"QuitApp\",\"ok\":true}", {"QuitApp"}},
    {"call:Show 3", "{\"call\":\"Show\",\"ok\":true}", {"Show 3"}},
    {"call:Show -1", "{\"call\":\"Show\",\"ok\":true}", {"Show -1"}},
    {"call:SetCefWindowState 800 600 640 480 1 1 0 1", "{\"call\":\"SetCefWindowState\",\"ok\":true}",
     {"SetCefWindowState 800 600 640 480 1 1 0 1"}},
    {"call:StartAttentionDetection", "{\"call\":\"StartAttentionDetection\",\"ok\":true}",
     {"StartAttentionDetection"}},
    {"call:SetEnterClass 1", "{\"call\":\"SetEnterClass\",\"ok\":true}", {"SetEnterClass 1"}},
    {"call:ModifyZoom -0.5", "{\"call\":\"ModifyZoom\",\"ok\":true}", {"ModifyZoom -0.5"}},
    {"call:SwitchLanguage en-US 1", "{\"call\":\"SwitchLanguage\",\"ok\":true}",
     {"SwitchLanguage en-US 1"}},
    {"call:SetLocalRecordState 0 1", "{\"call\":\"SetLocalRecordState\",\"ok\":true}",
     {"SetLocalRecordState 0 1"}},
    {"call:GetFullscreenState", "{\"call\":\"GetFullscreenState\",\"ok\":true,\"result\":true}",
     {"GetFullscreenState"}},
    {"call:RunCefSucceed", "{\"call\":\"RunCefSucceed\",\"ok\":true}", {"RunCefSucceed"}},
    {"call:DispatchMessageSync OnRecvPipeMsg a b", "{\"call\":\"DispatchMessageSync\",\"ok\":true}",
     {"DispatchMessageSync OnRecvPipeMsg a b"}},
    {"call:DispatchStatusEventAsync tick {\"t\":1}",
     "{\"call\":\"DispatchStatusEventAsync\",\"ok\":true}",
     {"DispatchStatusEventAsync tick {\"t\":1}"}},
    // Bad names and arguments: refused before anything is called.
    {"call:", kError, {}},
    {"call:NoSuchOperation", kError, {}},
    {"call:quitapp", kError, {}},
    {"call:Show", kError, {}},
    {"call:Show x", kError, {}},
    {"call:Show 1 2", kError, {}},
    {"call:Show 99999999999", kError, {}},
    {"call:Show  3", kError, {}},
    {"call:ToggleFullscreen 1 0", kError, {}},
    {"call:ToggleFullscreen 1 0 yes", kError, {}},
    {"call:ModifyZoom nan", kError, {}},
    {"call:ModifyZoom 1e99", kError, {}},
    {"call:SetCefWindowState 800 600 640 480 1 1 1", kError, {}},
    {"call:QuitApp now", kError, {}},
    {"call:DispatchStatusEventAsync", kError, {}},
    // Anything else: a small JSON answer that carries the request.
    {"hello", "{\"ok\":true,\"request\":\"hello\"}", {}},
    {"", "{\"ok\":true,\"request\":\"\"}", {}},
    {"ECHO:x", "{\"ok\":true,\"request\":\"ECHO:x\"}", {}},
    {"KOVPRE.MinimizeWindow:", "{\"ok\":true,\"request\":\"KOVPRE.MinimizeWindow:\"}", {}},
    {"say \"hi\"", "{\"ok\":true,\"request\":\"say \\\"hi\\\"\"}", {}},
};

// Without a name generator the tests are numbered by row, the first being
// Requests/RequestLanguageTest.AnswersAndCalls/0, so a row inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Requests, RequestLanguageTest, ::testing::ValuesIn(kRequests));

TEST(RequestLanguageOddInput, NullAndBrokenTextAreAnswered) {
  FakeEngineCallback fake;
  RZTInterface* engine = RZTInterface::Create(&fake, nullptr);
  ASSERT_NE(nullptr, engine);
  engine->HandleQuery(nullptr, 1);
  // These bytes are not valid UTF-8. The space after \xfe is needed: a hex escape runs on through
  // every hex digit, and the b of "broken" is one.
  engine->HandleQuery("\xff\xfe broken", 2);
  engine->HandleQuery("event:{\"name\":\"\xff\"}", 3);
  ASSERT_TRUE(fake.WaitForAnswer(1));
  ASSERT_TRUE(fake.WaitForAnswer(2));
  ASSERT_TRUE(fake.WaitForAnswer(3));
  // A null request is answered exactly like the empty one in the table.
  EXPECT_EQ("{\"ok\":true,\"request\":\"\"}", fake.AnswersFor(1)[0]);
  RZTInterface::Destroy(engine);
}

TEST(RequestLanguageFlood, RaisesEachEventInOrderAfterTheAnswer) {
  FakeEngineCallback fake;
  RZTInterface* engine = RZTInterface::Create(&fake, "test");
  engine->HandleQuery("flood:500", 9);
  // Waits for the events and not for the answer, which would let the test read the list before the
  // flood had finished.
  ASSERT_TRUE(fake.WaitFor([&] { return fake.EventCount() == 500; }));
  EXPECT_EQ(std::vector<std::string>{"ok"}, fake.AnswersFor(9));
  const std::vector<std::string> events = fake.FloodEvents();
  ASSERT_EQ(500u, events.size());
  // seq counts from 0, so the last of 500 events carries 499.
  EXPECT_EQ("{\"count\":500,\"name\":\"flood\",\"seq\":0}", events.front());
  EXPECT_EQ("{\"count\":500,\"name\":\"flood\",\"seq\":499}", events.back());
  RZTInterface::Destroy(engine);
  // Shutting down must not raise further events.
  EXPECT_EQ(500u, fake.EventCount());
}

}  // namespace
