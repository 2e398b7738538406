// Auto-resize over the engine: while it is on, the page's content size
// within the bounds reaches the display handler, once per change, whether
// the content grows or shrinks; off, or with bounds that hold no size,
// nothing comes.
#include <chrono>
#include <string>
#include <thread>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "testing/BrowserTestHooks.h"

namespace {

using browser_test::WritePage;

class AutoResizeTest : public testing::Test {
 protected:
  void SetUp() override {
    client_ = TestClient::OpenAndLoad(
        WritePage("autoresize.html",
                  "<body style='margin: 0'><div id=box style='width: 300px; height: 200px'>"
                  "</div></body>"));
    ASSERT_TRUE(client_);
  }
  void TearDown() override {
    if (client_) {
      EXPECT_TRUE(client_->CloseAndWait());
    }
  }

  void Run(const std::string& script) {
    const cef_testing::EvalResult result = cef_testing::Evaluate(client_->id(), script);
    EXPECT_TRUE(result.answered && result.ok) << script << ": " << result.text;
  }

  // The height part of the last auto-resize event, after `from` events;
  // -1 when none came.
  int LastHeightAfter(size_t from) {
    for (size_t i = client_->events_.size(); i > from; --i) {
      const std::string& event = client_->events_[i - 1];
      if (event.compare(0, 11, "autoresize:") != 0) continue;
      return std::stoi(event.substr(event.find('x') + 1));
    }
    return -1;
  }

  void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      CefDoMessageLoopWork();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  bool WaitUntilHeight(size_t from, int height) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LastHeightAfter(from) != height) {
      if (std::chrono::steady_clock::now() > end) return false;
      CefDoMessageLoopWork();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  size_t AutoResizes() {
    size_t count = 0;
    for (const std::string& event : client_->events_) {
      if (event.compare(0, 11, "autoresize:") == 0) ++count;
    }
    return count;
  }

  CefRefPtr<TestClient> client_;
};

TEST_F(AutoResizeTest, TheContentSizeWithinTheBoundsReachesTheDisplayHandler) {
  // Nothing while off.
  Run("box.style.height = '250px'");
  Pump(500);
  EXPECT_EQ(AutoResizes(), 0u);

  client_->browser_->GetHost()->SetAutoResizeEnabled(true, CefSize(20, 20), CefSize(1000, 1000));
  // The present size first. Widths narrower than the view are told as the
  // view's (a scroll bar may take from it): only heights are compared there.
  ASSERT_TRUE(WaitUntilHeight(0, 250)) << testing::PrintToString(client_->events_);
  struct Step {
    const char* script;
    int height;
  };
  const Step steps[] = {
      {"box.style.height = '400px'", 400},
      // Content that shrinks is told too.
      {"box.style.height = '30px'", 30},
      {"box.style.height = '5000px'", 1000},
      {"box.style.height = '5px'", 20},
  };
  for (const Step& step : steps) {
    const size_t from = client_->events_.size();
    Run(step.script);
    EXPECT_TRUE(WaitUntilHeight(from, step.height))
        << step.script << testing::PrintToString(client_->events_);
  }
  Run("box.style.width = '1500px'; box.style.height = '100px'");
  EXPECT_TRUE(client_->WaitFor("autoresize:1000x100", 10))
      << testing::PrintToString(client_->events_);

  // A size that clamps to the one told last is not told again.
  const size_t told = AutoResizes();
  Run("box.style.width = '1600px'");
  Pump(500);
  EXPECT_EQ(AutoResizes(), told);

  // Off: no more reports; bounds that hold no size leave it off.
  client_->browser_->GetHost()->SetAutoResizeEnabled(false, CefSize(), CefSize());
  Run("box.style.height = '300px'");
  Pump(500);
  client_->browser_->GetHost()->SetAutoResizeEnabled(true, CefSize(500, 20), CefSize(100, 1000));
  Run("box.style.height = '350px'");
  Pump(500);
  EXPECT_EQ(AutoResizes(), told);
}

}  // namespace
