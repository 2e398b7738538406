// The renderer application and its delegates over a script world in this
// process: performance-test functions, the extension and focus reports.
#include <json/json.h>

#include <string>
#include <vector>

#include "ClientAppRenderer.h"
#include "gtest/gtest.h"
#include "include/cef_dom.h"
#include "testing/CefTestingLibraryLoader.h"
#include "testing/ScriptTestWorld.h"

namespace client {
namespace {

// Loads the framework once before the first test and holds the loader as a member, so the library
// stays loaded across all tests of the program.
class Loaded : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(loader_.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)); }

 private:
  CefTestingLibraryLoader loader_;
};
// Initialised before main runs, which registers the environment in time for the test run.
// GoogleTest takes ownership of the object.
const ::testing::Environment* const kLoaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// Plays the framework's part towards the render process handler: initialise, create a context, run
// script in it, release the context. Each test gets a new application and a new script world.
class RendererDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = new ClientAppRenderer();
    handler_ = app_->GetRenderProcessHandler();
    ASSERT_TRUE(handler_);
    // Comes before the script world is created, as in a real renderer, where extensions are
    // registered before the first context exists.
    handler_->OnWebKitInitialized();
    world_ = cef_testing::ScriptTestWorld::Create();
    ASSERT_TRUE(world_);
    // The framework calls this inside the new context.
    world_->context()->Enter();
    handler_->OnContextCreated(world_->browser(), world_->frame(), world_->context());
    world_->context()->Exit();
  }
  void TearDown() override {
    // The release call takes its browser, frame and context from the world, so the world may be
    // reset only afterwards.
    handler_->OnContextReleased(world_->browser(), world_->frame(), world_->context());
    world_.reset();
  }
  // Evaluates code and checks that it succeeded or failed as expected. On success the result is
  // the parsed JSON value; on failure it is the error text wrapped as a JSON string, so callers
  // can search it with asString.
  Json::Value Eval(const std::string& code, bool expect_ok = true) {
    bool ok = false;
    const std::string text = world_->Json(code, &ok);
    EXPECT_EQ(expect_ok, ok) << code << ": " << text;
    if (!ok) return Json::Value(text);
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
  }

  CefRefPtr<CefApp> app_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  std::unique_ptr<cef_testing::ScriptTestWorld> world_;
};

TEST_F(RendererDelegateTest, ListsTheTestsInTableOrder) {
  const Json::Value tests = Eval("GetPerfTests()");
  // The table has 23 entries, so index 22 checked below is the last one. Adding or removing a
  // performance test changes both numbers.
  ASSERT_EQ(23U, tests.size());
  EXPECT_EQ("V8NullCreate", tests[0][0].asString());
  EXPECT_EQ(10000, tests[0][1].asInt());
  EXPECT_EQ("V8ContextEval", tests[22][0].asString());
}

TEST_F(RendererDelegateTest, RunsTestsByExactName) {
  const Json::Value elapsed = Eval("RunPerfTest('V8NullCreate')");
  // Checked before the value is used, because asInt turns a null value into 0, which would pass
  // the comparison below.
  ASSERT_TRUE(elapsed.isInt()) << elapsed;
  EXPECT_GE(elapsed.asInt(), 0);
  EXPECT_GE(Eval("RunPerfTest('V8ContextEval')").asInt(), 0);

  struct Failure {
    const char* call;
    const char* message;
  };
  // One unknown name that differs only in case, then a missing argument, a wrong type and one
  // argument too many. The last three share one message.
  const Failure failures[] = {
      {"RunPerfTest('v8nullcreate')", "Unknown test: v8nullcreate"},
      {"RunPerfTest()", "Invalid function parameters"},
      {"RunPerfTest(5)", "Invalid function parameters"},
      {"RunPerfTest('V8NullCreate', 1)", "Invalid function parameters"},
  };
  for (const Failure& f : failures) {
    const std::string text = Eval(f.call, false).asString();
    EXPECT_NE(std::string::npos, text.find(f.message)) << f.call << ": " << text;
  }
}

TEST_F(RendererDelegateTest, FunctionsAreReadOnly) {
  // Outside strict mode, assigning to a read-only property is ignored without an error, so the
  // script goes on and typeof still sees the function.
  EXPECT_EQ("function", Eval("window.RunPerfTest = 1; typeof window.RunPerfTest").asString());
  EXPECT_EQ("function", Eval("window.GetPerfTests = null; typeof GetPerfTests").asString());
}

TEST_F(RendererDelegateTest, ReturnValuesOfEveryType) {
  struct Case {
    const char* call;
    const char* json;
  };
  // JSON has no undefined, so those cases compare the typeof string instead. No argument acts like
  // 1, while 0, a non-number or a second argument gives undefined.
  const Case cases[] = {
      {"PerfTestReturnValue()", "1"},
      {"typeof PerfTestReturnValue(0)", "\"undefined\""},
      {"PerfTestReturnValue(1)", "null"},
      {"PerfTestReturnValue(2)", "true"},
      {"PerfTestReturnValue(3)", "1"},
      {"PerfTestReturnValue(4)", "1"},
      {"PerfTestReturnValue(5)", "1.234"},
      {"PerfTestReturnValue(6) instanceof Date", "true"},
      {"PerfTestReturnValue(7)", "\"Hello, world!\""},
      {"Object.keys(PerfTestReturnValue(8)).length", "0"},
      {"PerfTestReturnValue(9).length", "8"},
      {"typeof PerfTestReturnValue('x')", "\"undefined\""},
      {"typeof PerfTestReturnValue(1, 2)", "\"undefined\""},
  };
  for (const Case& c : cases) {
    // Parsing the expectation compares values and not their spelling.
    Json::Value expected;
    Json::Reader().parse(c.json, expected);
    EXPECT_EQ(expected, Eval(c.call)) << c.call;
  }
  EXPECT_NE(std::string::npos, Eval("PerfTestReturnValue(10)", false).asString().find("Not implemented"));
  EXPECT_NE(std::string::npos, Eval("PerfTestReturnValue(11)", false).asString().find("Not supported"));
}

TEST_F(RendererDelegateTest, ExtensionFunctionReturnsUndefined) {
  // The comparison happens inside the script because an undefined result could not be told apart
  // once it is turned into JSON.
  EXPECT_EQ(Json::Value(true), Eval("quillora_cef.somefunc('act', function() {}, {a: 1}) === undefined"));
  EXPECT_EQ(Json::Value(true), Eval("quillora_cef.somefunc() === undefined"));
}

TEST_F(RendererDelegateTest, UnknownProcessMessagesAreNotHandled) {
  EXPECT_FALSE(handler_->OnProcessMessageReceived(world_->browser(), PID_BROWSER,
                                                  CefProcessMessage::Create("Something.Else")));
}

}  // namespace
}  // namespace client
