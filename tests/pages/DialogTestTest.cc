// The dialog page's queries: the dialog each asks for, the answers the page
// gets, and where the next dialog starts.
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "PageFakes.h"
#include "RecordingBrowser.h"
#include "dialog_test.h"
#include "gtest/gtest.h"

namespace {

using pages_test::FakeFrame;
using pages_test::RecordingCallback;

// Drives the dialog page's handler through a fake browser that stores each requested dialog as one
// of these records instead of showing it. Ask sends a query and returns its callback, still
// unanswered while the dialog is open. Dismiss then plays the user's part through the stored
// dialog callback, which makes the handler answer the query and remember where the next dialog
// should start. That memory lives in the handler, so the order of Ask and Dismiss calls within a
// test matters.
struct DialogCall {
  int mode = 0;
  std::string title;
  std::string default_path;
  std::vector<std::string> filters;
  int selected_filter = 0;
  CefRefPtr<CefRunFileDialogCallback> callback;
};

// Keeps each dialog open until the test dismisses it.
class DialogBrowser : public osr_test::RecordingBrowser {
 public:
  // Returns without running the callback, so a test can look at the dialog's arguments before it
  // decides how the dialog ends.
  void RunFileDialog(FileDialogMode mode, const CefString& title, const CefString& default_path,
                     const std::vector<CefString>& filters, int selected_filter,
                     CefRefPtr<CefRunFileDialogCallback> callback) override {
    DialogCall call;
    call.mode = mode;
    call.title = title.ToString();
    call.default_path = default_path.ToString();
    for (const CefString& filter : filters) call.filters.push_back(filter.ToString());
    call.selected_filter = selected_filter;
    call.callback = callback;
    dialogs.push_back(call);
  }
  std::vector<DialogCall> dialogs;
};

// The order counts: the test compares whole vectors, and a selected filter is an index into such a
// list.
const std::vector<std::string> kFilters = {
    "text/*", ".log", ".patch", "Document Files|.doc;.odt", "Image Files|.png;.jpg;.gif",
    "PDF Files|.pdf"};

class DialogTestTest : public ::testing::Test {
 protected:
  // Each test gets a new handler, so no path or filter remembered in one test reaches the next.
  void SetUp() override {
    std::set<CefMessageRouterBrowserSide::Handler*> handlers;
    client::dialog_test::CreateMessageHandlers(handlers);
    ASSERT_EQ(1u, handlers.size());
    handler_.reset(*handlers.begin());
    browser_ = new DialogBrowser();
  }

  // Leaves the handler's verdict in taken_, which the next call overwrites. The callback is
  // returned so that the caller can read an answer that comes only after Dismiss.
  CefRefPtr<RecordingCallback> Ask(const std::string& request,
                                   const std::string& page = "http://tests/dialogs") {
    CefRefPtr<RecordingCallback> callback = new RecordingCallback();
    taken_ = handler_->OnQuery(browser_.get(), new FakeFrame(page), 1, request, false,
                               callback.get());
    return callback;
  }
  // Ends the most recently opened dialog, so one must have been opened before. An empty list of
  // paths stands for a cancelled dialog.
  void Dismiss(int filter, const std::vector<std::string>& paths) {
    std::vector<CefString> chosen(paths.begin(), paths.end());
    browser_->dialogs.back().callback->OnFileDialogDismissed(filter, chosen);
  }
  // Reads the path through a JSON parser, which undoes the escaping of quotes and backslashes, so
  // tests can compare it with the plain file names.
  static std::string PathOf(CefRefPtr<RecordingCallback> callback) {
    Json::Value answer;
    std::istringstream text(callback->success);
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &answer, &errors));
    return answer["data"]["path"].asString();
  }

  std::unique_ptr<CefMessageRouterBrowserSide::Handler> handler_;
  CefRefPtr<DialogBrowser> browser_;
  bool taken_ = false;
};

TEST_F(DialogTestTest, EachMessageOpensItsDialog) {
  const struct {
    const char* request;
    int mode;
    const char* title;
    bool filters;
  } cases[] = {
      {"DialogTest.FileOpen", 0, "My Open Dialog", true},
      {"DialogTest.FileOpenMultiple", 1, "My Open Multiple Dialog", true},
      {"DialogTest.FileOpenFolder", 2, "My Open Folder Dialog", false},
      {"DialogTest.FileSave", 16777219, "My Save Dialog", true},
  };
  // No dialog is dismissed in this loop, so every row must still see an empty default path and
  // filter 0, and a dialog left open must not stop the next from opening.
  for (const auto& c : cases) {
    Ask(c.request);
    ASSERT_TRUE(taken_);
    ASSERT_FALSE(browser_->dialogs.empty());
    const DialogCall& call = browser_->dialogs.back();
    EXPECT_EQ(c.mode, call.mode) << c.request;
    EXPECT_EQ(c.title, call.title);
    EXPECT_EQ(c.filters ? kFilters : std::vector<std::string>(), call.filters) << c.request;
    EXPECT_EQ("", call.default_path);
    EXPECT_EQ(0, call.selected_filter);
  }
}

TEST_F(DialogTestTest, AnswersWithThePathsAndStartsTheNextDialogThere) {
  CefRefPtr<RecordingCallback> multiple = Ask("DialogTest.FileOpenMultiple");
  // Two paths come back joined by "|", and only the first becomes the next starting point. The
  // quotes and backslash in the second show that the answer stays valid JSON.
  Dismiss(2, {"/a/x.txt", "/b/y \"q\" \\.txt"});
  EXPECT_EQ(1, multiple->answers);
  EXPECT_EQ("/a/x.txt|/b/y \"q\" \\.txt", PathOf(multiple));
  // PathOf would accept the keys in any order; this pins the raw text, with the code first.
  EXPECT_EQ(0u, multiple->success.find("{\"code\":0,\"data\":{\"path\":"));

  Ask("DialogTest.FileOpen");
  EXPECT_EQ("/a/x.txt", browser_->dialogs.back().default_path);
  EXPECT_EQ(2, browser_->dialogs.back().selected_filter);
  // Cancelled: an empty path, and nothing remembered changes.
  Dismiss(4, {});
  Ask("DialogTest.FileSave");
  EXPECT_EQ("/a/x.txt", browser_->dialogs.back().default_path);
  EXPECT_EQ(2, browser_->dialogs.back().selected_filter);
  Dismiss(0, {});

  // A folder's filter index is not kept; the next dialog starts inside it.
  Ask("DialogTest.FileOpenFolder");
  // Filter 5 is dropped, so the 2 from the first dialog survives. The folder gains a trailing
  // slash, "/home/u" becoming "/home/u/", which marks it as a place to start in and not as a file
  // name.
  Dismiss(5, {"/home/u"});
  Ask("DialogTest.FileOpen");
  EXPECT_EQ("/home/u/", browser_->dialogs.back().default_path);
  EXPECT_EQ(2, browser_->dialogs.back().selected_filter);
}

TEST_F(DialogTestTest, ACancelledDialogAnswersAnEmptyPath) {
  CefRefPtr<RecordingCallback> callback = Ask("DialogTest.FileSave");
  Dismiss(3, {});
  EXPECT_EQ("{\"code\":0,\"data\":{\"path\":\"\"}}", callback->success);
}

TEST_F(DialogTestTest, ManyLongPathsAnswerWhole) {
  const std::vector<std::string> paths(200, "/" + std::string(200, 'p'));
  CefRefPtr<RecordingCallback> callback = Ask("DialogTest.FileOpenMultiple");
  Dismiss(0, paths);
  // Each path is a slash and 200 letters, 201 characters; 200 of them with 199 separators make
  // 40399, so a shortened answer would show.
  EXPECT_EQ(200u * 201 + 199, PathOf(callback).size());
}

TEST_F(DialogTestTest, UnknownTextsAreTakenAndOtherPagesDeclined) {
  CefRefPtr<RecordingCallback> other = Ask("DialogTest.Other");
  EXPECT_TRUE(taken_);
  EXPECT_TRUE(browser_->dialogs.empty());
  // Taken but unanswered: the handler claims the text, opens nothing and leaves the callback
  // alone.
  EXPECT_EQ(0, other->answers);
  for (const char* page : {"http://example.com/dialogs", "http://tests/drm"}) {
    Ask("DialogTest.FileOpen", page);
    EXPECT_FALSE(taken_) << page;
  }
  EXPECT_TRUE(browser_->dialogs.empty());
}

}  // namespace
