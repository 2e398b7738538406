// Focus changes reach the render-process handler with the focused element,
// whether the page or the browser process moves focus.
#include <string>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"
#include "testing/BrowserTestHooks.h"

namespace {

using browser_test::WritePage;

// "INPUT editable in main (name)", or "none".
std::string Describe(CefRefPtr<CefProcessMessage> message) {
  if (!message) return "<no message>";
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  // The first argument tells whether an element has focus; the others are read only when it does.
  if (!args->GetBool(0)) return "none";
  return args->GetString(1).ToString() + (args->GetBool(2) ? " editable" : " plain") + " in " +
         args->GetString(3).ToString() + " (" + args->GetString(4).ToString() + ")";
}

class FocusTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePage("focus-child.html", "<textarea id=notes></textarea>");
    client_ = TestClient::OpenAndLoad(
        WritePage("focus.html",
                  "<input id=name><button id=go>go</button><p id=plain>text</p>"
                  "<iframe id=sub src='focus-child.html'></iframe>"));
    ASSERT_TRUE(client_);
  }
  void TearDown() override {
    if (client_) {
      EXPECT_TRUE(client_->CloseAndWait());
    }
  }

  std::string Next() {
    // Messages are taken in order: seen_ is the index of the first one not yet consumed, so each
    // call describes the next focus change and skips none.
    const size_t from = seen_;
    CefRefPtr<CefProcessMessage> message = client_->WaitForMessage("focus", from);
    for (size_t i = from; i < client_->messages_.size(); ++i) {
      // WaitForMessage gives the message but not its place, so it is found again by pointer. After
      // a failed wait there is no message to match, and seen_ stays as it was.
      if (client_->messages_[i].get() == message.get()) seen_ = i + 1;
    }
    return Describe(message);
  }

  CefRefPtr<TestClient> client_;
  size_t seen_ = 0;
};

TEST_F(FocusTest, TheBrowserProcessMovesFocusBetweenElementsAndFrames) {
  ASSERT_TRUE(cef_testing::FocusElement(client_->id(), "name"));
  EXPECT_EQ(Next(), "INPUT editable in main (name)");
  ASSERT_TRUE(cef_testing::FocusElement(client_->id(), "go"));
  // The frame and the id come from the message itself, so this also shows which document reported
  // the change.
  EXPECT_EQ(Next(), "BUTTON plain in main (go)");
  ASSERT_TRUE(cef_testing::FocusElement(client_->id(), "notes"));
  EXPECT_EQ(Next(), "TEXTAREA editable in sub (notes)");
  EXPECT_TRUE(client_->browser_->GetFrame(CefString("sub"))->IsFocused());
  // Not focusable, then unknown: focus stays; clearing it is reported.
  ASSERT_TRUE(cef_testing::FocusElement(client_->id(), "plain"));
  // Both calls return true although focus does not move. Had either sent a message, the next read
  // would return that one instead of "none".
  ASSERT_TRUE(cef_testing::FocusElement(client_->id(), "nothing-here"));
  ASSERT_TRUE(cef_testing::ClearFocus(client_->id()));
  EXPECT_EQ(Next(), "none");
}

TEST_F(FocusTest, ThePageMovesFocusWithElementFocus) {
  const cef_testing::EvalResult result =
      cef_testing::Evaluate(client_->id(), "document.getElementById('name').focus(); 1");
  ASSERT_TRUE(result.answered && result.ok) << result.text;
  EXPECT_EQ(Next(), "INPUT editable in main (name)");
  // Focusing the focused element again changes nothing.
  cef_testing::Evaluate(client_->id(), "document.getElementById('name').focus()");
  cef_testing::Evaluate(client_->id(), "document.getElementById('go').focus()");
  // Next reads in order, so a message from the repeated focus call would show up here as the input
  // again.
  EXPECT_EQ(Next(), "BUTTON plain in main (go)");
}

}  // namespace
