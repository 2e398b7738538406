// Frames: every frame's document runs its scripts in a context of its own,
// with the same frame identifiers on both sides; nesting ends.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"
#include "testing/BrowserTestHooks.h"

namespace {

using browser_test::WritePage;

// Loads pages with nested frames and evaluates scripts in chosen frames, comparing the answers
// with what the browser process knows of the same frames. Pages mark their own window, so an
// answer shows which document a script ran in. Eval turns the outcome into one string: JSON text
// for a value, or a marked text for an exception or a missing answer. A frame is named to Eval by
// its element id, and an empty name means the main frame.
std::string Eval(int browser, const std::string& script, const std::string& frame = "") {
  const cef_testing::EvalResult result = cef_testing::Evaluate(browser, script, frame);
  if (!result.answered) return "<no answer>";
  return result.ok ? result.text : "<exception> " + result.text;
}

class FramesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The library reads a value that the inline script before it sets. "lib in child" therefore
    // proves both the order of the scripts and the shared context.
    WritePage("frames-lib.js", "window.fromLib = 'lib in ' + window.ran;");
    WritePage("frames-grandchild.html", "<script>window.ran = 'grandchild';</script>");
    WritePage("frames-child.html",
              "<script>window.ran = 'child';</script><script src='frames-lib.js'></script>"
              "<iframe id=inner src='frames-grandchild.html'></iframe>");
    // The grandchild page is used twice, once inside "outer" and once directly in the main page,
    // giving two frames with the same address but separate contexts.
    url_ = WritePage("frames-main.html",
                     "<title>Frames</title><script>window.ran = 'main';</script>"
                     "<iframe id=outer name=outerName src='frames-child.html'></iframe>"
                     "<iframe id=second src='frames-grandchild.html'></iframe>");
    client_ = TestClient::OpenAndLoad(url_);
    ASSERT_TRUE(client_);
  }
  void TearDown() override {
    if (client_) {
      EXPECT_TRUE(client_->CloseAndWait());
    }
  }

  std::string url_;
  CefRefPtr<TestClient> client_;
};

TEST_F(FramesTest, EveryFrameRunsItsScriptsInItsOwnContext) {
  const int id = client_->id();
  EXPECT_EQ(Eval(id, "window.ran"), "\"main\"");
  // The lookup uses the iframe's id "outer", while the browser process knows this frame by its
  // name attribute, "outerName".
  EXPECT_EQ(Eval(id, "window.ran", "outer"), "\"child\"");
  EXPECT_EQ(Eval(id, "window.fromLib", "outer"), "\"lib in child\"");
  EXPECT_EQ(Eval(id, "window.ran", "inner"), "\"grandchild\"");
  EXPECT_EQ(Eval(id, "window.ran", "second"), "\"grandchild\"");
  // The render-process handler saw each context before the page's scripts.
  EXPECT_EQ(Eval(id, "window.helperMark"), "\"frame:main\"");
  EXPECT_EQ(Eval(id, "window.helperMark", "outer"), "\"frame:outerName\"");
  // This iframe has no name attribute, so its id serves as the frame's name.
  EXPECT_EQ(Eval(id, "window.helperMark", "inner"), "\"frame:inner\"");
  // Finding the marker at position 0 means the text starts with it: an unknown frame is reported
  // as an exception, not as a missing answer.
  EXPECT_EQ(Eval(id, "1", "no-such-frame").rfind("<exception>", 0), 0u);
}

TEST_F(FramesTest, FramesHaveTheSameIdentifiersOnBothSides) {
  CefRefPtr<CefBrowser> browser = client_->browser_;
  // The main frame, "outerName", "inner" and the second grandchild.
  EXPECT_EQ(browser->GetFrameCount(), 4u);
  CefRefPtr<CefFrame> outer = browser->GetFrame(CefString("outerName"));
  CefRefPtr<CefFrame> inner = browser->GetFrame(CefString("inner"));
  ASSERT_TRUE(outer && inner);
  EXPECT_FALSE(outer->IsMain());
  EXPECT_EQ(inner->GetParent()->GetIdentifier(), outer->GetIdentifier());
  EXPECT_EQ(outer->GetParent()->GetIdentifier(), browser->GetMainFrame()->GetIdentifier());
  EXPECT_EQ(outer->GetURL().ToString(), browser_test::FileUrl("frames-child.html"));
  EXPECT_EQ(browser->GetFrame(outer->GetIdentifier())->GetName().ToString(), "outerName");
  // The helper stored the identifier as a string, so its JSON form has quotes around the digits.
  EXPECT_EQ(Eval(client_->id(), "window.helperFrameId", "outer"),
            "\"" + std::to_string(outer->GetIdentifier()) + "\"");
  EXPECT_EQ(Eval(client_->id(), "window.helperBrowserId"),
            "\"" + std::to_string(client_->id()) + "\"");
  // Sub-frames finish before the frame that holds them.
  EXPECT_LT(client_->IndexOf("end:inner:200"), client_->IndexOf("end:outerName:200"));
  EXPECT_LT(client_->IndexOf("end:outerName:200"), client_->IndexOf("end:main:200"));
}

TEST_F(FramesTest, EvaluationGivesJsonOrTheException) {
  const int id = client_->id();
  // The newline comes back as an escape, while the accented letter comes back as plain UTF-8
  // bytes.
  EXPECT_EQ(Eval(id, "({a: [1, 'x\\n\\u00e9'], b: null, c: true})"),
            "{\"a\":[1,\"x\\n\xC3\xA9\"],\"b\":null,\"c\":true}");
  // JSON has no undefined, so it is answered as null.
  EXPECT_EQ(Eval(id, "undefined"), "null");
  const std::string thrown = Eval(id, "throw new Error('boom')");
  EXPECT_EQ(thrown.rfind("<exception>", 0), 0u);
  EXPECT_NE(thrown.find("boom"), std::string::npos);
}

TEST_F(FramesTest, ScriptFromTheBrowserRunsInTheFrame) {
  CefRefPtr<CefFrame> outer = client_->browser_->GetFrame(CefString("outerName"));
  ASSERT_TRUE(outer);
  outer->ExecuteJavaScript("console.log('executed in ' + window.ran)", "injected.js", 1);
  // ExecuteJavaScript gives no result, so the console message is the sign that the script ran, and
  // its text names the frame it ran in.
  EXPECT_TRUE(client_->WaitFor("console:" + std::to_string(LOGSEVERITY_INFO) +
                               ":executed in child"));
}

TEST_F(FramesTest, AnUncaughtExceptionIsReportedAndTheFrameGoesOn) {
  client_->browser_->GetMainFrame()->ExecuteJavaScript(
      "window.before = 1; missing_function(); window.after = 1;", "thrower.js", 1);
  CefRefPtr<CefProcessMessage> report = client_->WaitForMessage("uncaught");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->GetArgumentList()->GetString(0).ToString(), "main");
  EXPECT_NE(report->GetArgumentList()->GetString(1).ToString().find("missing_function"),
            std::string::npos)
      << report->GetArgumentList()->GetString(1).ToString();
  // The exception ends its script after the first assignment: before is 1 and after was never set.
  // That this evaluation is answered shows the frame still runs scripts.
  EXPECT_EQ(Eval(client_->id(), "[window.before, window.after === undefined]"), "[1,true]");
}

// A sub-frame's own document: its errors name it, its title is not the
// browser's.
TEST(SubFrameDocumentTest, ErrorsNameTheFrameAndTheTitleStaysTheMainOne) {
  // The failing call has a script element of its own, so it cannot stop the log line before it.
  WritePage("sub-document.html",
            "<title>Sub</title><script>console.log('sub ran');</script>"
            "<script>missing_in_sub();</script>");
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(
      WritePage("sub-document-main.html",
                "<title>Top</title><iframe name=subName src='sub-document.html'></iframe>"));
  ASSERT_TRUE(client);
  CefRefPtr<CefProcessMessage> report = client->WaitForMessage("uncaught");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->GetArgumentList()->GetString(0).ToString(), "subName");
  EXPECT_NE(report->GetArgumentList()->GetString(1).ToString().find("missing_in_sub"),
            std::string::npos)
      << report->GetArgumentList()->GetString(1).ToString();
  EXPECT_TRUE(client->WaitFor("console:" + std::to_string(LOGSEVERITY_INFO) + ":sub ran"));
  EXPECT_TRUE(client->Has("title:Top"));
  // Meaningful only after the waits above: by then the sub-document has run its scripts, which
  // come after its title.
  EXPECT_FALSE(client->Has("title:Sub"));
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(FrameLimitTest, AFrameThatHoldsItselfStopsNesting) {
  // The page's only content is a frame with the page's own address.
  const std::string url = WritePage("recursive.html", "<iframe id=again src='recursive.html'></iframe>");
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(url);
  ASSERT_TRUE(client);
  // The page loads once, its frame is there, and nesting ends: a frame
  // never loads an address that a frame around it shows.
  EXPECT_GE(client->browser_->GetFrameCount(), 2u);
  // The upper bound allows some nesting but fails if frames keep being added.
  EXPECT_LE(client->browser_->GetFrameCount(), 9u);
  EXPECT_TRUE(client->Has("end:main:200"));
  EXPECT_TRUE(client->CloseAndWait());
}

// The iframe element is known in its parent's document; the frame it holds
// is found there even when its document is of another origin, nested too.
TEST(CrossOriginFrameTest, EvaluationReachesAFrameOfAnotherOrigin) {
  // Two servers on different ports count as two origins. The routes are set before the page is
  // opened, as its frames ask for them during the load.
  TestHttpServer other_origin;
  TestHttpServer::Response leaf;
  leaf.body = "<script>window.ran = 'leaf';</script>";
  other_origin.Route("/leaf", leaf);
  TestHttpServer::Response child;
  // The path is relative, so the nested frame is loaded from the other origin too.
  child.body = "<script>window.ran = 'child';</script><iframe id=nested src='/leaf'></iframe>";
  other_origin.Route("/child", child);
  TestHttpServer main_origin;
  TestHttpServer::Response page;
  page.body = "<script>window.ran = 'main';</script><iframe id=same src='/same'></iframe>"
              "<iframe id=foreign src='" + other_origin.Url("/child") + "'></iframe>";
  main_origin.Route("/page", page);
  TestHttpServer::Response same;
  same.body = "<script>window.ran = 'same';</script>";
  main_origin.Route("/same", same);
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(main_origin.Url("/page"));
  ASSERT_TRUE(client);
  const int id = client->id();
  EXPECT_EQ(Eval(id, "window.ran", "same"), "\"same\"");
  EXPECT_EQ(Eval(id, "window.ran", "foreign"), "\"child\"");
  // The expected port is the text after the last colon of the server's base address, so one ending
  // in ":8123" gives "8123". It proves that the script ran in the foreign document.
  EXPECT_EQ(Eval(id, "location.port", "foreign"),
            "\"" + other_origin.Url("").substr(other_origin.Url("").rfind(':') + 1) + "\"");
  // The element "nested" exists only in the foreign document, so the search has to go through a
  // frame of another origin to find it.
  EXPECT_EQ(Eval(id, "window.ran", "nested"), "\"leaf\"");
  // A name found in no document still ends in an exception, after the frames of both origins have
  // been searched.
  EXPECT_EQ(Eval(id, "1", "absent").rfind("<exception>", 0), 0u);
  EXPECT_TRUE(client->CloseAndWait());
}

}  // namespace
