// The message router's two sides, joined in the test process through a test
// browser whose messages travel over the main run loop (copied, as between
// processes).
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScriptTestSupport.h"
#include "common/BrowserEntryTable.h"
#include "include/wrapper/cef_message_router.h"
#include "wrapper/FrameworkLibrary.h"

namespace {

using cef_testing::RunMainLoopUntil;
typedef CefMessageRouterBrowserSide::Callback Callback;

// Every world that asks needs this script run in it once. `answers` grows in arrival order, with
// ['ok', response] or ['fail', code, message] entries that AnswerAt reads back. `ask` returns the
// id that cefQueryCancel takes, and `!!persistent` turns a left-out argument into a real boolean,
// because cefQuery throws on other kinds such as 'yes'.
const char kPageHelpers[] =
    "var answers = [];\n"
    "function ask(text, persistent) {\n"
    "  return cefQuery({request: text, persistent: !!persistent,\n"
    "    onSuccess: function (response) { answers.push(['ok', response]); },\n"
    "    onFailure: function (code, message) { answers.push(['fail', code, message]); }});\n"
    "}\n";

// Records what the router offers it and leaves the decision to `body`. Tests read the recorded
// fields directly, and answer through `last_callback` whenever they like.
class TestHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  typedef std::function<bool(const std::string& request, CefRefPtr<Callback> callback)> Body;

  TestHandler(std::vector<std::string>* log, const std::string& name, Body body)
      : log_(log), name_(name), body_(std::move(body)) {}

  // Everything is recorded before the body runs, so a declined query shows up as well. A handler
  // without a body declines. The last_ fields are overwritten by each query, so a test that needs
  // an earlier callback has to copy it before asking again.
  bool OnQuery(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame, int64 query_id,
               const CefString& request, bool persistent,
               CefRefPtr<Callback> callback) override {
    if (log_) log_->push_back(name_);
    requests.push_back(request.ToString());
    frame_ids.push_back(frame->GetIdentifier());
    last_query_id = query_id;
    last_persistent = persistent;
    last_callback = callback;
    return body_ ? body_(request.ToString(), callback) : false;
  }

  void OnQueryCanceled(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                       int64 query_id) override {
    canceled.push_back(query_id);
  }

  std::vector<std::string> requests;
  std::vector<int64> frame_ids;
  std::vector<int64> canceled;
  int64 last_query_id = 0;
  bool last_persistent = false;
  // Holding this reference after OnQuery returns is what lets tests answer later, or try to answer
  // a query that has already ended.
  CefRefPtr<Callback> last_callback;

 private:
  // Not owned, and may be null. The fixture passes the same log to all its handlers, so their
  // names appear in the order in which they were offered a query.
  std::vector<std::string>* log_;
  std::string name_;
  Body body_;
};

// Takes the query without answering it, so it stays pending until the test uses the callback or
// something cancels it.
bool Claim(const std::string&, CefRefPtr<Callback>) { return true; }

class MessageRouterTest : public testing::Test {
 protected:
  void SetUp() override {
    // The router's messages are the browser area's; a framework without
    // them yet cannot carry a query.
    const CefFrameworkEntryTable* framework = cef_wrapper::FrameworkTable();
    if (!framework || !framework->browser || !framework->browser->create_process_message) {
      // Skipping leaves SetUp here with browser_ still null, and TearDown runs all the same, which
      // is why it checks browser_ first.
      GTEST_SKIP() << "this framework does not make process messages yet";
    }
    world_ = cef_testing::ScriptTestWorld::Create("https://page.test/", 7);
    ASSERT_TRUE(world_);
    browser_ = world_->browser();
    // Both sides need matching configurations, as the page function names and the message names
    // come from them. The defaults give cefQuery and cefQueryCancel, which the page helpers and
    // the tests use by name.
    browser_router_ = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig());
    renderer_router_ = CefMessageRouterRendererSide::Create(CefMessageRouterConfig());
    ASSERT_TRUE(browser_router_ && renderer_router_);
    // Each side gets the other's messages later, on the main loop.
    CefRefPtr<CefMessageRouterBrowserSide> browser_side = browser_router_;
    // The sinks and the tasks they post hold their own references to the routers, so a message in
    // flight can't outlive its receiver. The browser is captured as a plain pointer, since a
    // counted one inside its own sink would make it keep itself alive.
    CefRefPtr<CefMessageRouterRendererSide> renderer_side = renderer_router_;
    cef_testing::ScriptTestBrowser* browser = browser_.get();
    // The sink is chosen by the process a message is going to, while the router is told the
    // process it came from, so the two constants are opposite. Posting, rather than calling
    // straight through, makes the two sides run at different times, as they would in separate
    // processes.
    browser_->SetSink(PID_BROWSER, [=](CefRefPtr<CefProcessMessage> message) {
      cef_testing::PostToMainLoop([=] {
        browser_side->OnProcessMessageReceived(browser, PID_RENDERER, message);
      });
    });
    browser_->SetSink(PID_RENDERER, [=](CefRefPtr<CefProcessMessage> message) {
      cef_testing::PostToMainLoop([=] {
        renderer_side->OnProcessMessageReceived(browser, PID_BROWSER, message);
      });
    });
    // This puts cefQuery into the page, so it has to come before the first `ask`.
    renderer_router_->OnContextCreated(browser_, world_->frame(), world_->context());
    ASSERT_TRUE(world_->Run(kPageHelpers));
  }

  void TearDown() override {
    if (!browser_) return;
    // Let messages in flight land while everything still exists.
    int idle = 0;
    // The condition is false twenty times and true on the twenty-first check, which turns the loop
    // long enough for posted messages to arrive. Tests use the same wait to show that nothing more
    // comes.
    RunMainLoopUntil([&] { return ++idle > 20; });
    // Clearing the sinks drops the references to both routers that the browser holds through them.
    browser_->SetSink(PID_BROWSER, nullptr);
    browser_->SetSink(PID_RENDERER, nullptr);
  }

  // Adds a handler owned by the fixture.
  TestHandler* AddHandler(const std::string& name, TestHandler::Body body, bool first = false) {
    // The router is given the bare pointer, so the fixture must keep the handler alive. Storing
    // unique_ptrs means a growing vector moves the pointers and not the handlers, and addresses
    // returned earlier stay good.
    handlers_.push_back(std::make_unique<TestHandler>(&log_, name, std::move(body)));
    EXPECT_TRUE(browser_router_->AddHandler(handlers_.back().get(), first));
    return handlers_.back().get();
  }

  // Asks from the main frame only; tests of other frames run `ask` as a script in that frame's
  // world. Returns the page's id for the query, or 0 after a failed call.
  int Ask(const std::string& text, bool persistent = false) {
    CefRefPtr<CefV8Value> id;
    CefRefPtr<CefV8Exception> exception;
    CefRefPtr<CefV8Value> ask = world_->context()->GetGlobal()->GetValue("ask");
    id = ask->ExecuteFunctionWithContext(
        world_->context(), nullptr,
        {CefV8Value::CreateString(text), CefV8Value::CreateBool(persistent)});
    EXPECT_TRUE(id && id->IsInt());
    return id ? id->GetIntValue() : 0;
  }

  int AnswerCount() { return std::stoi(world_->Json("answers.length")); }

  bool WaitForAnswers(int count) {
    // More answers than `count` pass too, so a test that must rule out extra ones runs the loop on
    // and then checks AnswerCount.
    return RunMainLoopUntil([&] { return AnswerCount() >= count; });
  }

  // Answer `index` as the page got it: ok/fail, then the response, or the
  // code and message.
  std::vector<std::string> AnswerAt(int index) {
    CefRefPtr<CefV8Value> answer =
        world_->context()->GetGlobal()->GetValue("answers")->GetValue(index);
    std::vector<std::string> parts;
    for (int i = 0; answer && i < answer->GetArrayLength(); ++i) {
      CefRefPtr<CefV8Value> part = answer->GetValue(i);
      // Numbers become decimal text so that one vector can hold a whole answer: a failure reads
      // {"fail", "42", "done"}.
      parts.push_back(part->IsString() ? part->GetStringValue().ToString()
                                       : std::to_string(part->GetIntValue()));
    }
    return parts;
  }

  // Waits until the browser side holds `count` queries.
  bool WaitForPending(int count, TestHandler* handler = nullptr) {
    // An exact match lets tests wait for the count to fall as well as rise, for example to 0 after
    // a cancel. The null browser counts queries of all browsers, and a null handler those of all
    // handlers.
    return RunMainLoopUntil(
        [&] { return browser_router_->GetPendingCount(nullptr, handler) == count; });
  }

  std::unique_ptr<cef_testing::ScriptTestWorld> world_;
  CefRefPtr<cef_testing::ScriptTestBrowser> browser_;
  CefRefPtr<CefMessageRouterBrowserSide> browser_router_;
  CefRefPtr<CefMessageRouterRendererSide> renderer_router_;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<TestHandler>> handlers_;
};

TEST_F(MessageRouterTest, TextTravelsBothWaysExactly) {
  AddHandler("echo", [](const std::string& request, CefRefPtr<Callback> callback) {
    callback->Success("answer to: " + request);
    return true;
  });
  // The literal is split after \x9F because the following "e" is a hex digit and would be read as
  // part of the escape. The text mixes both kinds of line end, quotes, and characters of two and
  // four UTF-8 bytes, so a lossy conversion in either direction would show.
  const std::string text = "line one\nline two\r\nGr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 \"q\"";
  Ask(text);
  ASSERT_TRUE(WaitForAnswers(1));
  ASSERT_EQ(1u, handlers_[0]->requests.size());
  EXPECT_EQ(text, handlers_[0]->requests[0]);
  // 1 is the main frame's identifier.
  EXPECT_EQ(1, handlers_[0]->frame_ids[0]);
  EXPECT_FALSE(handlers_[0]->last_persistent);
  EXPECT_EQ((std::vector<std::string>{"ok", "answer to: " + text}), AnswerAt(0));
  // An answered query must be forgotten by both sides, not just delivered.
  EXPECT_EQ(0, browser_router_->GetPendingCount(nullptr, nullptr));
  EXPECT_EQ(0, renderer_router_->GetPendingCount(browser_, world_->context()));
}

TEST_F(MessageRouterTest, HandlersAreOfferedInOrderUntilOneClaims) {
  AddHandler("declines", nullptr);
  // Stands behind a handler that declines, so it is reached only if the router goes on after a
  // refusal.
  TestHandler* claims = AddHandler("claims", &Claim);
  TestHandler* never = AddHandler("never", &Claim);
  AddHandler("front", nullptr, true);
  // A handler that is already registered is refused, so it can't be offered the same query twice.
  EXPECT_FALSE(browser_router_->AddHandler(never, false));
  Ask("who?");
  ASSERT_TRUE(WaitForPending(1));
  // "front" was added last, yet comes first because of its flag. The log stops at "claims", so the
  // handler behind it is never asked.
  EXPECT_EQ((std::vector<std::string>{"front", "declines", "claims"}), log_);
  EXPECT_TRUE(never->requests.empty());
  EXPECT_EQ(1, browser_router_->GetPendingCount(browser_, claims));
  EXPECT_EQ(0, browser_router_->GetPendingCount(browser_, never));
  // The renderer side keeps its own count; the null context takes in all contexts of the browser.
  EXPECT_EQ(1, renderer_router_->GetPendingCount(browser_, nullptr));
}

TEST_F(MessageRouterTest, QueriesNoHandlerClaimsFail) {
  AddHandler("declines", nullptr);
  Ask("anyone?");
  ASSERT_TRUE(WaitForAnswers(1));
  const std::vector<std::string> answer = AnswerAt(0);
  ASSERT_EQ(3u, answer.size());
  EXPECT_EQ("fail", answer[0]);
  // The router itself answers with -1 when nobody takes the query. The message's wording is left
  // open and only has to be there.
  EXPECT_EQ("-1", answer[1]);
  EXPECT_FALSE(answer[2].empty());
}

TEST_F(MessageRouterTest, OneAnswerUnlessPersistent) {
  TestHandler* handler = AddHandler("claims", &Claim);
  Ask("once");
  ASSERT_TRUE(WaitForPending(1));
  CefRefPtr<Callback> once = handler->last_callback;
  // The first answer uses up an ordinary query, so the second success and the failure after it
  // must be dropped.
  once->Success("first");
  once->Success("second");
  once->Failure(5, "late");
  ASSERT_TRUE(WaitForAnswers(1));

  Ask("many", true);
  // `requests` counts both queries of this test, so 2 means that the persistent one has arrived.
  ASSERT_TRUE(RunMainLoopUntil([&] { return handler->requests.size() == 2; }));
  EXPECT_TRUE(handler->last_persistent);
  CefRefPtr<Callback> many = handler->last_callback;
  many->Success("a");
  many->Success("b");
  // Two answers have been given and the query is still held: successes do not end a persistent
  // query, but the failure below does.
  EXPECT_EQ(1, browser_router_->GetPendingCount(nullptr, handler));
  many->Failure(42, "done");
  many->Success("ignored");
  // One answer from the first query, then "a", "b" and the failure from the second, make four.
  ASSERT_TRUE(WaitForAnswers(4));
  int idle = 0;
  // Running on gives a dropped answer the chance to turn up wrongly before the exact count is
  // checked.
  RunMainLoopUntil([&] { return ++idle > 20; });

  ASSERT_EQ(4, AnswerCount());
  EXPECT_EQ((std::vector<std::string>{"ok", "first"}), AnswerAt(0));
  EXPECT_EQ((std::vector<std::string>{"ok", "a"}), AnswerAt(1));
  EXPECT_EQ((std::vector<std::string>{"ok", "b"}), AnswerAt(2));
  EXPECT_EQ((std::vector<std::string>{"fail", "42", "done"}), AnswerAt(3));
  EXPECT_EQ(0, browser_router_->GetPendingCount(nullptr, nullptr));
  EXPECT_EQ(0, renderer_router_->GetPendingCount(browser_, nullptr));
}

TEST_F(MessageRouterTest, CallbacksAnswerFromAnyThread) {
  TestHandler* handler = AddHandler("claims", &Claim);
  Ask("from a worker");
  ASSERT_TRUE(WaitForPending(1));
  CefRefPtr<Callback> callback = handler->last_callback;
  // Success is called off the main thread and the worker is finished before the wait begins. The
  // page can therefore only get the answer if the router brings it back to the main loop.
  std::thread worker([callback] { callback->Success("worker's answer"); });
  worker.join();
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ((std::vector<std::string>{"ok", "worker's answer"}), AnswerAt(0));
}

TEST_F(MessageRouterTest, PageCancelEndsTheQuery) {
  TestHandler* handler = AddHandler("claims", &Claim);
  const int id = Ask("cancel me");
  ASSERT_TRUE(WaitForPending(1));
  EXPECT_EQ("true", world_->Json("cefQueryCancel(" + std::to_string(id) + ")"));
  // The first cancel already removed the id on the renderer side, so the same id is now unknown
  // and the call gives false.
  EXPECT_EQ("false", world_->Json("cefQueryCancel(" + std::to_string(id) + ")"));
  // The browser side learns of the cancel through a message, so its count falls only once the loop
  // has run.
  ASSERT_TRUE(WaitForPending(0));
  // Compared with the id the handler was given, not with the one `ask` returned to the page.
  EXPECT_EQ((std::vector<int64>{handler->last_query_id}), handler->canceled);
  handler->last_callback->Success("too late");
  int idle = 0;
  RunMainLoopUntil([&] { return ++idle > 20; });
  // A query the page cancels itself gets neither onSuccess nor onFailure.
  EXPECT_EQ(0, AnswerCount());
}

TEST_F(MessageRouterTest, BrowserEventsCancelPendingQueries) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*event)(CefMessageRouterBrowserSide* router, CefRefPtr<CefBrowser> browser);
  };
  const Case cases[] = {
      {"before close",
       [](CefMessageRouterBrowserSide* router, CefRefPtr<CefBrowser> browser) {
         router->OnBeforeClose(browser);
       }},
      {"renderer terminated",
       [](CefMessageRouterBrowserSide* router, CefRefPtr<CefBrowser> browser) {
         router->OnRenderProcessTerminated(browser);
       }},
      {"main frame navigates",
       [](CefMessageRouterBrowserSide* router, CefRefPtr<CefBrowser> browser) {
         router->OnBeforeBrowse(browser, browser->GetMainFrame());
       }},
      {"canceled by the program",
       [](CefMessageRouterBrowserSide* router, CefRefPtr<CefBrowser> browser) {
         // The null handler cancels the browser's queries whichever handler holds them.
         router->CancelPending(browser, nullptr);
       }},
  };
  TestHandler* handler = AddHandler("claims", &Claim);
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Cleared so that the count of 2 below covers this case alone; the handler is shared by all
    // cases.
    handler->canceled.clear();
    Ask("one");
    // One ordinary and one persistent query, since each event has to end both kinds.
    Ask("two", true);
    ASSERT_TRUE(WaitForPending(2));
    entry.event(browser_router_.get(), browser_);
    // Checked without running the loop: the browser side must have dropped the queries and told
    // the handler by the time the event returns.
    EXPECT_EQ(0, browser_router_->GetPendingCount(nullptr, nullptr));
    EXPECT_EQ(2u, handler->canceled.size());
    // The callbacks of canceled queries do nothing.
    handler->last_callback->Success("too late");
  }
  // Four cases with two queries each make eight queries, but only the last case may produce
  // answers, which leaves two. The loop runs first so that a wrongly sent answer would be counted.
  int idle = 0;
  RunMainLoopUntil([&] { return ++idle > 20; });
  // Only the program's own cancel tells the page.
  ASSERT_EQ(2, AnswerCount());
  EXPECT_EQ("fail", AnswerAt(0)[0]);
  EXPECT_EQ("-1", AnswerAt(0)[1]);
}

TEST_F(MessageRouterTest, SubFramesHaveTheirOwnQueries) {
  auto child = world_->CreateSubFrame(2, "child", "https://page.test/child.html");
  // The child has a context of its own, so it needs its own cefQuery and its own `answers` before
  // it can ask.
  renderer_router_->OnContextCreated(browser_, child->frame(), child->context());
  ASSERT_TRUE(child->Run(kPageHelpers));
  TestHandler* handler = AddHandler("claims", &Claim);

  // The child asks first, which gives the frame ids 2 and then 1, and leaves `last_callback` with
  // the main frame's query.
  ASSERT_TRUE(child->Run("ask('from the child')"));
  Ask("from the main frame");
  ASSERT_TRUE(WaitForPending(2));
  EXPECT_EQ((std::vector<int64>{2, 1}), handler->frame_ids);
  // A sub-frame navigating cancels its queries only.
  browser_router_->OnBeforeBrowse(browser_, child->frame());
  EXPECT_EQ(1, browser_router_->GetPendingCount(nullptr, nullptr));
  EXPECT_EQ(1u, handler->canceled.size());

  // The main frame's callback must still work after the child's query was canceled, and its answer
  // must not reach the child's list.
  handler->last_callback->Success("main frame answer");
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ((std::vector<std::string>{"ok", "main frame answer"}), AnswerAt(0));
  EXPECT_EQ("0", child->Json("answers.length"));
}

TEST_F(MessageRouterTest, ReleasedContextsCancelAndDropLateAnswers) {
  TestHandler* handler = AddHandler("claims", &Claim);
  Ask("pending when the page goes");
  ASSERT_TRUE(WaitForPending(1));
  CefRefPtr<Callback> callback = handler->last_callback;
  // The answer is on its way while the context goes.
  callback->Success("nobody listens");
  // The loop has not run since the answer was given, so its message is still waiting when the
  // context is released. The router is told before Dispose, while the context still exists.
  renderer_router_->OnContextReleased(browser_, world_->frame(), world_->context());
  world_->Dispose();
  int idle = 0;
  // The late answer is delivered here, to a renderer side that no longer has a query for it.
  RunMainLoopUntil([&] { return ++idle > 20; });
  EXPECT_EQ(0, renderer_router_->GetPendingCount(browser_, nullptr));

  // A query still pending when its context goes is canceled in the browser.
  auto next = world_->CreateSubFrame(3, "next", "https://page.test/next.html");
  renderer_router_->OnContextCreated(browser_, next->frame(), next->context());
  ASSERT_TRUE(next->Run(kPageHelpers));
  // Run in the new frame's world, because Ask uses world_, which has been disposed of.
  ASSERT_TRUE(next->Run("ask('also pending')"));
  ASSERT_TRUE(WaitForPending(1));
  renderer_router_->OnContextReleased(browser_, next->frame(), next->context());
  ASSERT_TRUE(WaitForPending(0));
  // Just one id, the second query's: the first had been answered before its context went, so it
  // does not count as canceled.
  EXPECT_EQ((std::vector<int64>{handler->last_query_id}), handler->canceled);
}

TEST_F(MessageRouterTest, RemovedHandlersFailTheirQueries) {
  TestHandler* handler = AddHandler("claims", &Claim);
  Ask("orphan");
  ASSERT_TRUE(WaitForPending(1));
  EXPECT_TRUE(browser_router_->RemoveHandler(handler));
  // The first call took the handler out, so there is nothing left to remove.
  EXPECT_FALSE(browser_router_->RemoveHandler(handler));
  // Removal cancels at once on the browser side, while the page's failure travels as a message and
  // has to be waited for.
  EXPECT_EQ(1u, handler->canceled.size());
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ("-1", AnswerAt(0)[1]);
}

TEST_F(MessageRouterTest, BadCallsThrowInThePage) {
  // Each call breaks one rule: no argument, an argument that is not an object, no request, a
  // request that is not a string, a callback that is not a function, a persistent flag that is not
  // a boolean, and a cancel id that is not a number.
  const char* const calls[] = {
      "cefQuery()",
      "cefQuery('text')",
      "cefQuery({})",
      "cefQuery({request: 1})",
      "cefQuery({request: 'x', onSuccess: 'not a function'})",
      "cefQuery({request: 'x', persistent: 'yes'})",
      "cefQueryCancel('x')",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    // The script's value is that of the block that finished last, so a call that is accepted shows
    // up as 'returned' instead of passing unnoticed.
    EXPECT_EQ("\"thrown\"",
              world_->Json(std::string("try { ") + call + "; 'returned' } catch (e) { 'thrown' }"));
  }
  // The functions stay in place.
  EXPECT_EQ("\"function\"", world_->Json("cefQuery = null; typeof cefQuery"));
}

TEST_F(MessageRouterTest, OtherMessagesAreNotTheRouters) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("ClientRenderer.Other");
  ASSERT_TRUE(message);
  // False means the message was not taken, which leaves it for other receivers.
  EXPECT_FALSE(renderer_router_->OnProcessMessageReceived(browser_, PID_BROWSER, message));
  EXPECT_FALSE(browser_router_->OnProcessMessageReceived(browser_, PID_RENDERER, message));
  // Router messages of the wrong shape are the router's, and dropped.
  CefRefPtr<CefProcessMessage> malformed = CefProcessMessage::Create("cefQueryMsg");
  // This message bears the router's own name but carries no arguments. True shows that the router
  // took it, and the zero count below that no query came of it.
  EXPECT_TRUE(browser_router_->OnProcessMessageReceived(browser_, PID_RENDERER, malformed));
  EXPECT_EQ(0, browser_router_->GetPendingCount(nullptr, nullptr));
}

}  // namespace
