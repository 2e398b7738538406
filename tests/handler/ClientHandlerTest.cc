// The client handler over real browsers: page-query routing, the router's
// life with the open browsers, notifications and process messages.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientHandlerStd.h"
#include "HandlerTestEnvironment.h"
#include "gtest/gtest.h"
#include "include/cef_process_message.h"
#include "testing/BrowserTestHooks.h"

namespace client {
namespace {

using handler_test::Eval;
using handler_test::PageUrl;
using handler_test::PumpPending;
using handler_test::PumpUntil;

// What the engine host's handlers saw, kept beyond their deletion.
struct EngineLog {
  // Counts of handler objects, not of queries. They tell how many times a router's handlers were
  // built and destroyed.
  int created = 0;
  int deleted = 0;
  std::vector<std::string> requests;
};

// Stands in for the engine host's handler: claims every query it is offered.
class FakeEngineHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  // Holding the log by shared pointer lets the destructor still write to it, and lets the test
  // read it after the handler is gone.
  explicit FakeEngineHandler(std::shared_ptr<EngineLog> log) : log_(log) { ++log_->created; }
  ~FakeEngineHandler() override { ++log_->deleted; }

  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int64, const CefString& request, bool,
               CefRefPtr<Callback> callback) override {
    log_->requests.push_back(request.ToString());
    // The prefix marks who answered: "hello" comes back as "engine:hello", so a reply from another
    // handler could not be mistaken for this one.
    callback->Success("engine:" + request.ToString());
    // Claims the query, so the router offers it to no further handler.
    return true;
  }

 private:
  std::shared_ptr<EngineLog> log_;
};

// Turns the notifications into short strings in order of arrival, which lets tests compare whole
// sequences. One delegate may serve several browsers at once, and their events then share the
// list.
class RecordingDelegate : public ClientHandler::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    // Holds the browser created last. A second one replaces the first, so callers keep their own
    // reference to the earlier one.
    this->browser = browser;
    events.push_back("created");
  }
  void OnBrowserClosing(CefRefPtr<CefBrowser>) override { events.push_back("closing"); }
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override {
    // Counted apart from the list because `Saw` cannot tell a second close from the first.
    ++closed;
    events.push_back("closed");
  }
  void OnSetAddress(const std::string& url) override { events.push_back("address " + url); }
  void OnSetTitle(const std::string& title) override { events.push_back("title " + title); }
  void OnSetFullscreen(bool) override { events.push_back("fullscreen"); }
  void OnAutoResize(const CefSize&) override { events.push_back("resize"); }
  void OnSetLoadingState(bool loading, bool, bool) override {
    // Only the loading flag is kept; the back and forward flags are dropped.
    events.push_back(loading ? "loading" : "loaded");
  }
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {
    events.push_back("regions");
  }
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {
    events.push_back("browse");
  }

  // Searches the whole history, so an event from an earlier browser of the same delegate also
  // matches.
  bool Saw(const std::string& event) const {
    for (const std::string& e : events)
      if (e == event) return true;
    return false;
  }

  CefRefPtr<CefBrowser> browser;
  std::vector<std::string> events;
  int closed = 0;
};

// The windowed handler with the engine host's handler replaced by the fake
// (or left out), and its notifications reachable from the tests.
class TestHandler : public ClientHandlerStd {
 public:
  TestHandler(Delegate* delegate, std::shared_ptr<EngineLog> engine)
      : ClientHandlerStd(delegate, std::string()), engine_(engine) {}

  using ClientHandler::NotifyAddress;
  using ClientHandler::NotifyLoadingState;

 protected:
  void CreateEngineQueryHandlers(MessageHandlerSet& handlers) override {
    // With no log nothing is added, which leaves the handler's built-in query handlers alone in
    // the set. The fake is not deleted here: the `deleted` count in the router test shows that it
    // goes when the router goes.
    if (engine_) handlers.insert(new FakeEngineHandler(engine_));
  }

 private:
  std::shared_ptr<EngineLog> engine_;
};

// `ask` files each reply under its request text, because the reply arrives after the call has
// returned and the test has to look it up later. A success becomes "ok:" plus the reply, a failure
// "failed:" plus the code.
const char kQueryPage[] =
    "<html><body><script>"
    "window.answers = {};"
    "function ask(text) {"
    "  window.cefQuery({request: text,"
    "    onSuccess: function(r) { window.answers[text] = 'ok:' + r; },"
    "    onFailure: function(c, m) { window.answers[text] = 'failed:' + c; }});"
    "}"
    "</script></body></html>";

// Opens, closes and queries real browsers. Each helper pumps the UI loop itself, so the tests read
// as if the calls were synchronous.
class ClientHandlerTest : public ::testing::Test {
 protected:
  CefRefPtr<CefBrowser> Open(CefRefPtr<ClientHandler> handler, RecordingDelegate* delegate,
                             const std::string& url) {
    // Remembering the count makes the wait below require at least one new event, even when the
    // delegate has already seen another browser.
    const size_t before = delegate->events.size();
    CefWindowInfo info;
    CefBrowserSettings settings;
    EXPECT_TRUE(
        CefBrowserHost::CreateBrowser(info, handler.get(), url, settings, nullptr, nullptr));
    // Needs the browser object as well as the end of loading, since scripts evaluated before that
    // might not find the page's functions.
    EXPECT_TRUE(PumpUntil([&] {
      return delegate->events.size() > before && delegate->Saw("created") && delegate->browser &&
             !delegate->browser->IsLoading() && delegate->Saw("loaded");
    }));
    return delegate->browser;
  }

  void Close(CefRefPtr<CefBrowser> browser, RecordingDelegate* delegate) {
    // Compares with the earlier count instead of 1, because a test may close several browsers on
    // one delegate.
    const int closed = delegate->closed;
    browser->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(PumpUntil([&] { return delegate->closed > closed; }));
  }

  // Sends each request from the page and waits for all answers.
  std::string Ask(CefRefPtr<CefBrowser> browser, const std::string& request) {
    // `ask` returns nothing, so the trailing 0 gives the evaluation a plain value to report.
    Eval(browser, "ask(" + Quoted(request) + "); 0");
    // Until the reply is there the lookup is undefined, which the fallback turns into an empty
    // string. Answers are filed by text, so a request repeated on the same page would find its old
    // answer at once.
    const std::string probe = "window.answers[" + Quoted(request) + "] || ''";
    std::string answer;
    EXPECT_TRUE(PumpUntil([&] {
      answer = Eval(browser, probe);
      // Values come back as JSON, so an empty string arrives as two quote characters. For the same
      // reason the expected answers in the tests carry quotes.
      return answer != "\"\"";
    }));
    return answer;
  }

  // Does no escaping: the text must not contain single quotes, backslashes or line breaks.
  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }
};

// The engine's handler claims whatever it is offered, so the requests that look like test requests
// are the interesting ones: they reach it only if the built-in handlers let them pass.
TEST_F(ClientHandlerTest, TestRequestsReachTheirHandlerAndTheEngineClaimsTheRest) {
  auto engine = std::make_shared<EngineLog>();
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, engine);
  CefRefPtr<CefBrowser> browser = Open(handler, &delegate, PageUrl("query.html", kQueryPage));

  struct Case {
    const char* request;
    const char* answer;
  };
  const Case cases[] = {
      // No prompt of the test runner is pending: a page's own "Prompt."
      // answers reach no test handler.
      {"Prompt.XYZ:1", "\"ok:engine:Prompt.XYZ:1\""},
      {"Prompt.FPS:null", "\"ok:engine:Prompt.FPS:null\""},
      // A test handler's request from a page that is not its test page.
      {"BindingTest:abc", "\"ok:engine:BindingTest:abc\""},
      {"hello", "\"ok:engine:hello\""},
      {"xPrompt.FPS:30", "\"ok:engine:xPrompt.FPS:30\""},  // prefix not at the start
      {"Prompt.FPS", "\"ok:engine:Prompt.FPS\""},          // no answer part
  };
  // Each answer is awaited before the next request is sent, which fixes the order checked below.
  for (const Case& c : cases) EXPECT_EQ(c.answer, Ask(browser, c.request)) << c.request;
  // Comparing the full list also shows that no request was delivered twice.
  EXPECT_EQ((std::vector<std::string>{"Prompt.XYZ:1", "Prompt.FPS:null", "BindingTest:abc",
                                      "hello", "xPrompt.FPS:30", "Prompt.FPS"}),
            engine->requests);

  Close(browser, &delegate);
}

// With no handler claiming them, queries must end in the page's failure callback rather than hang.
// "Unanswered" here means answered by the router's failure.
TEST_F(ClientHandlerTest, WithoutTheEngineRequestsOfOtherPagesGoUnanswered) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  CefRefPtr<CefBrowser> browser = Open(handler, &delegate, PageUrl("query.html", kQueryPage));

  for (const char* request : {"hello", "Prompt.DSF:null", "BindingTest:abc"}) {
    const std::string unclaimed = Ask(browser, request);
    // Only the start is compared, with the opening JSON quote, so the failure code itself is left
    // open.
    EXPECT_EQ(0U, unclaimed.find("\"failed:")) << request << " " << unclaimed;
  }

  Close(browser, &delegate);
}

// The engine counters stand for router lifetimes, since its handler is built with the router and
// deleted with it. The expected run is one creation for two browsers, no deletion at the first
// close, one at the second, and a second creation for the third browser.
TEST_F(ClientHandlerTest, RouterLivesWhileAnyBrowserIsOpenAndIsRebuiltForALaterOne) {
  auto engine = std::make_shared<EngineLog>();
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, engine);
  EXPECT_FALSE(handler->HasMessageRouter());

  CefRefPtr<CefBrowser> first = Open(handler, &delegate, PageUrl("query.html", kQueryPage));
  CefRefPtr<CefBrowser> second = Open(handler, &delegate, PageUrl("query.html", kQueryPage));
  EXPECT_EQ(2, handler->open_browsers());
  EXPECT_EQ(1, engine->created);  // one router for both browsers

  Close(first, &delegate);
  EXPECT_EQ(1, handler->open_browsers());
  EXPECT_TRUE(handler->HasMessageRouter());
  EXPECT_EQ(0, engine->deleted);
  // A query from the remaining browser shows that closing the first did not cut the router's link
  // to the second.
  EXPECT_EQ("\"ok:engine:still\"", Ask(second, "still"));

  Close(second, &delegate);
  EXPECT_EQ(0, handler->open_browsers());
  EXPECT_FALSE(handler->HasMessageRouter());
  EXPECT_EQ(1, engine->deleted);

  CefRefPtr<CefBrowser> third = Open(handler, &delegate, PageUrl("query.html", kQueryPage));
  EXPECT_TRUE(handler->HasMessageRouter());
  EXPECT_EQ(2, engine->created);
  // The rebuilt router has to work, not just exist, hence a full round trip through the page.
  EXPECT_EQ("\"ok:engine:again\"", Ask(third, "again"));
  Close(third, &delegate);
  EXPECT_EQ(2, engine->deleted);
}

TEST_F(ClientHandlerTest, LifeSpanEventsReachTheDelegateInOrder) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  CefRefPtr<CefBrowser> browser = Open(handler, &delegate, PageUrl("blank.html", "<html></html>"));
  // Without force the handler is asked first and lets the close go on.
  browser->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(PumpUntil([&] { return delegate.closed == 1; }));
  // Loading, address and title events fall between these at times that vary, so they are filtered
  // out before the order is compared.
  std::vector<std::string> life;
  for (const std::string& e : delegate.events)
    if (e == "created" || e == "closing" || e == "closed") life.push_back(e);
  EXPECT_EQ((std::vector<std::string>{"created", "closing", "closed"}), life);
  // Building the address again is fine: the same name gives the same path and merely rewrites the
  // file.
  EXPECT_TRUE(delegate.Saw("address " + PageUrl("blank.html", "<html></html>")));
}

// The name has to match in full. One extra character is enough for the message to be left to
// others, which the false result reports.
TEST_F(ClientHandlerTest, FocusMessageIsConsumedOthersAreNot) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  CefRefPtr<CefBrowser> browser = Open(handler, &delegate, PageUrl("blank.html", "<html></html>"));

  struct Case {
    const char* name;
    bool handled;
  };
  const Case cases[] = {
      {"ClientRenderer.FocusedNodeChanged", true},
      {"ClientRenderer.FocusedNodeChangedX", false},
      {"Other.Message", false},
  };
  for (const Case& c : cases) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(c.name);
    // The same argument is set on every message, so the results differ by name alone.
    message->GetArgumentList()->SetBool(0, true);
    EXPECT_EQ(c.handled, handler->OnProcessMessageReceived(browser, PID_RENDERER, message))
        << c.name;
  }
  Close(browser, &delegate);

  // Also without a router (after the last close).
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create("ClientRenderer.FocusedNodeChanged");
  // The local reference keeps the browser object usable as an argument although its window has
  // closed.
  EXPECT_TRUE(handler->OnProcessMessageReceived(browser, PID_RENDERER, message));
}

// The switch is given on the command line that the test environment passes to the framework at
// start.
TEST_F(ClientHandlerTest, CursorChangesAreDisabledByTheSwitch) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  CefRefPtr<CefBrowser> browser = Open(handler, &delegate, PageUrl("blank.html", "<html></html>"));
  EXPECT_TRUE(browser->GetHost()->IsMouseCursorChangeDisabled());
  Close(browser, &delegate);
}

TEST_F(ClientHandlerTest, NotificationsFromOtherThreadsArriveOnTheMainThreadWithTheirValues) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  std::string url = "http://one/";
  // Joining before any pumping guarantees that both notifications have been issued but that the
  // main thread has not yet run them.
  std::thread([&] {
    handler->NotifyAddress(url);
    handler->NotifyLoadingState(true, false, false);
  }).join();
  // Changing the caller's string while the notification is still queued shows that the queued task
  // has its own copy.
  url = "http://changed/";
  EXPECT_TRUE(delegate.events.empty());  // nothing delivered on the other thread
  ASSERT_TRUE(PumpUntil([&] { return delegate.events.size() == 2; }));
  EXPECT_EQ((std::vector<std::string>{"address http://one/", "loading"}), delegate.events);
}

// Two kinds of late notification are covered: one queued before the detach, and those which a real
// reload and close produce after it.
TEST_F(ClientHandlerTest, NotificationsAfterDetachAreDroppedAlsoQueuedOnes) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  CefRefPtr<CefBrowser> browser = Open(handler, &delegate, PageUrl("blank.html", "<html></html>"));

  // Sent from another thread so that it is queued. The detach on the main thread then overtakes
  // it, as nothing has been pumped in between.
  std::thread([&] { handler->NotifyAddress("http://queued/"); }).join();
  handler->DetachDelegate();
  const size_t seen = delegate.events.size();

  browser->Reload();  // loading-state and address changes follow
  // Waits for the load to begin, or the next wait could succeed before the reload has started. The
  // result is ignored because a short load may be over before it is noticed.
  PumpUntil([&] { return browser->IsLoading(); }, 2000);
  ASSERT_TRUE(PumpUntil([&] { return !browser->IsLoading(); }));
  PumpPending();
  const int id = browser->GetIdentifier();
  browser->GetHost()->CloseBrowser(true);
  // The detached delegate no longer counts closes, so the end of the browser is read from the list
  // of live identifiers instead.
  ASSERT_TRUE(PumpUntil([&] {
    for (int open : cef_testing::BrowserIds())
      if (open == id) return false;
    return true;
  }));
  // Gives stray tasks a last chance to run before the count is compared.
  PumpPending();
  EXPECT_EQ(seen, delegate.events.size());
  EXPECT_FALSE(delegate.Saw("address http://queued/"));
}

// Off the main thread the detach is queued like the notifications. The one issued before it is
// still delivered and the one after it is dropped.
TEST_F(ClientHandlerTest, DetachFromAnotherThreadTakesEffectInPostingOrder) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  std::thread([&] {
    handler->NotifyAddress("http://before/");
    handler->DetachDelegate();
    handler->NotifyAddress("http://after/");
  }).join();
  PumpPending();
  EXPECT_EQ((std::vector<std::string>{"address http://before/"}), delegate.events);
}

// Only an exact, case-sensitive match is dropped. A longer title that starts with the name, a
// lower-case spelling and an empty title go through.
TEST_F(ClientHandlerTest, ProductNameTitlesAreDropped) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  // "Vantir" is the bundle's localised product name.
  for (const char* title : {"Tavelle", "Tavelle Room", "tavelle", "Vantir", "Vantir Room", ""})
    handler->OnTitleChange(nullptr, title);
  EXPECT_EQ((std::vector<std::string>{"title Tavelle Room", "title tavelle", "title Vantir Room",
                                      "title "}),
            delegate.events);
}

// The two sources are remembered separately. After both are on, switching off the first leaves
// recording on, and only switching off the second ends it. The last step turns on the second
// source alone.
TEST_F(ClientHandlerTest, RecordingIsOnWhileAnySourceIsOn) {
  RecordingDelegate delegate;
  CefRefPtr<TestHandler> handler = new TestHandler(&delegate, nullptr);
  struct Step {
    bool on;
    bool first_source;
    bool recording;
  };
  const Step steps[] = {
      {false, true, false}, {true, true, true},    {true, false, true},
      {false, true, true},  {false, false, false}, {true, false, true},
  };
  EXPECT_FALSE(handler->IsRecording());
  for (const Step& step : steps) {
    handler->SetLocalRecordState(step.on, step.first_source);
    EXPECT_EQ(step.recording, handler->IsRecording())
        << "after on=" << step.on << " first=" << step.first_source;
  }
}

// Uses a raw pointer and manual counting, because a smart pointer would hold a reference of its
// own and shift the counts.
TEST_F(ClientHandlerTest, ReleaseDeletesOnlyAtTheLastReference) {
  struct Probe : ClientHandlerStd {
    Probe(Delegate* delegate, bool* deleted) : ClientHandlerStd(delegate, ""), deleted_(deleted) {}
    // The flag lives outside the object, so it can still be read once the object is gone.
    ~Probe() override { *deleted_ = true; }
    bool* deleted_;
  };
  RecordingDelegate delegate;
  bool deleted = false;
  Probe* handler = new Probe(&delegate, &deleted);
  handler->AddRef();
  handler->AddRef();
  // Two references are held here, so the first `Release` returns false and leaves one. The second
  // returns true and deletes the object, after which the pointer must not be used.
  EXPECT_FALSE(handler->HasOneRef());
  EXPECT_FALSE(handler->Release());
  EXPECT_TRUE(handler->HasOneRef());
  EXPECT_TRUE(handler->HasAtLeastOneRef());
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(handler->Release());
  EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace client
