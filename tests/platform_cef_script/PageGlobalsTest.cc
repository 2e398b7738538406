// The page's fixed globals, as the document behind them sees them.
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

class PageGlobalsTest : public testing::Test {
 protected:
  void SetUp() override {
    world_ = cef_testing::ScriptTestWorld::Create("https://page.test/index.html");
    ASSERT_TRUE(world_);
  }

  std::string Json(const std::string& code) { return world_->Json(code); }

  std::unique_ptr<cef_testing::ScriptTestWorld> world_;
};

TEST_F(PageGlobalsTest, WindowIsTheGlobalObject) {
  EXPECT_EQ("[true,true,true]",
            Json("var g = (function () { return this; })(); [window === g, self === g,"
                 " window.window === window]"));
  EXPECT_EQ("\"undefined\"", Json("typeof Duktape"));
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
  ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].level, lines[i].level);
    EXPECT_EQ(expected[i].message, lines[i].message);
    EXPECT_EQ(expected[i].line, lines[i].line);
    EXPECT_EQ("https://page.test/app.js", lines[i].source);
  }
}

TEST_F(PageGlobalsTest, DocumentTitleAndElements) {
  EXPECT_EQ("\"Hello \xC3\xA9\"", Json("document.title = 'Hello \\u00e9'; document.title"));
  EXPECT_EQ("Hello \xC3\xA9", world_->page()->Title());
  if (script_test::OnWebKit()) GTEST_SKIP() << "elements and focus are the engine document's";
  CefScriptTestElement input;
  input.id = "name";
  input.tag_name = "INPUT";
  input.attributes = {{"id", "name"}, {"type", "text"}};
  input.focusable = true;
  input.editable = true;
  world_->AddElement(input);
  CefScriptTestElement label;
  label.id = "label";
  label.tag_name = "SPAN";
  world_->AddElement(label);

  EXPECT_EQ("[\"name\",\"INPUT\",\"text\",null,null]",
            Json("var e = document.getElementById('name');"
                 " [e.id, e.tagName, e.getAttribute('type'), e.getAttribute('toString'),"
                 " document.getElementById('nothing')]"));
  ASSERT_TRUE(world_->Run("document.getElementById('name').focus();"
                          " document.getElementById('label').focus();"));
  // Only focusable elements take focus.
  EXPECT_EQ((std::vector<std::string>{"name"}), world_->page()->FocusRequests());
}

TEST_F(PageGlobalsTest, LocationAndWindowOpenAreNavigationRequests) {
  if (script_test::OnWebKit()) GTEST_SKIP() << "navigations are the engine page's";
  EXPECT_EQ("[\"https://page.test/index.html\",\"https://page.test/index.html\"]",
            Json("[location.href, String(location)]"));
  ASSERT_TRUE(world_->Run("location.href = 'https://next.test/'; window.location = 'https://third.test/';"
                          " var opened = window.open('https://popup.test/', '_blank');"));
  EXPECT_EQ((std::vector<std::string>{"https://next.test/", "https://third.test/"}),
            world_->page()->Navigations());
  EXPECT_EQ((std::vector<std::string>{"https://popup.test/"}), world_->page()->OpenedWindows());
  EXPECT_EQ("\"object\"", Json("typeof opened"));
}

TEST_F(PageGlobalsTest, DialogsAskTheDocument) {
  if (script_test::OnWebKit()) GTEST_SKIP() << "dialogs are the engine page's";
  world_->page()->SetDialogAnswers(true, true, "typed");
  EXPECT_EQ("[null,true,\"typed\"]", Json("[alert('hi') || null, confirm('sure?'), prompt('name?', 'x')]"));
  world_->page()->SetDialogAnswers(false, false, "");
  EXPECT_EQ("[false,null]", Json("[confirm('again?'), prompt('cancel me')]"));
  EXPECT_EQ((std::vector<std::string>{"hi", "sure?", "name?", "again?", "cancel me"}),
            world_->page()->Dialogs());
}

}  // namespace
