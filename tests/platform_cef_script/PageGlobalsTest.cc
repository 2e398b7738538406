// The page's fixed globals, as the document behind them sees them.
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

// Runs script in a page world and compares the outcome with what native code can read back: JSON
// text from Json, the recorded console lines and the page's title. SetUp makes a new world for
// each test, so globals, console lines and a title set by one test don't reach the next.
class PageGlobalsTest : public testing::Test {
 protected:
  void SetUp() override {
    world_ = cef_testing::ScriptTestWorld::Create("https://page.test/index.html");
    // A fatal failure here keeps the test body from running, so the tests can use world_ without a
    // null check.
    ASSERT_TRUE(world_);
  }

  std::string Json(const std::string& code) { return world_->Json(code); }

  std::unique_ptr<cef_testing::ScriptTestWorld> world_;
};

TEST_F(PageGlobalsTest, WindowIsTheGlobalObject) {
  EXPECT_EQ("[true,true,true]",
            Json("var g = (function () { return this; })(); [window === g, self === g,"
                 " window.window === window]"));
  // The assignment must neither throw nor replace the global object.
  EXPECT_EQ("true", Json("window = 1; typeof window === 'object'"));
}

TEST_F(PageGlobalsTest, ConsoleLinesCarryLevelTextSourceAndLine) {
  ASSERT_TRUE(world_->Run("console.log('a', 1, {b: 2});\nconsole.info('i');\nconsole.warn('w');\n"
                          "console.error('e');\nconsole.debug('d \\u00e9\\nnext');",
                          "https://page.test/app.js", 20));
  struct Expected {
    cef_log_severity_t level;
    const char* message;
    int line;
  };
  const Expected expected[] = {
      {LOGSEVERITY_INFO, "a 1 [object Object]", 20}, {LOGSEVERITY_INFO, "i", 21},
      {LOGSEVERITY_WARNING, "w", 22},                {LOGSEVERITY_ERROR, "e", 23},
      {LOGSEVERITY_DEBUG, "d \xC3\xA9\nnext", 24},
  };
  const std::vector<CefScriptTestConsoleLine> lines = world_->ConsoleLines();
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].level, lines[i].level);
    EXPECT_EQ(expected[i].message, lines[i].message);
    EXPECT_EQ(expected[i].line, lines[i].line);
    EXPECT_EQ("https://page.test/app.js", lines[i].source);
  }
}

TEST_F(PageGlobalsTest, DocumentTitleIsThePages) {
  EXPECT_EQ("\"Hello \xC3\xA9\"", Json("document.title = 'Hello \\u00e9'; document.title"));
  EXPECT_EQ("Hello \xC3\xA9", world_->page()->Title());
}

}  // namespace
