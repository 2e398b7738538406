/*
 * Turns the window page's text queries into calls on a WindowTestRunner. OnQuery matches a
 * position request by its prefix and the other three by their whole text; ParsePositionNumbers
 * supplies the coordinates. A position request moves the window only if it yields exactly four
 * numbers, yet the page is told of success either way.
 */
#include "window_test.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "WindowTestRunnerMac.h"
#include "test_runner.h"

namespace client {
namespace window_test {

namespace {

const char kTestUrlPath[] = "/window";
const char kMessagePositionName[] = "WindowTest.Position";
const char kMessageMinimizeName[] = "WindowTest.Minimize";
const char kMessageMaximizeName[] = "WindowTest.Maximize";
const char kMessageRestoreName[] = "WindowTest.Restore";
// Coordinates and sizes beyond this reach no screen; clamping keeps the
// bounds arithmetic far from overflow.
const long kLimit = 1000000;

class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  Handler() : runner_(new WindowTestRunnerMac()) {}

  // Every query of the window page is answered, recognised or not.
  bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int64,
               const CefString& request, bool, CefRefPtr<Callback> callback) override {
    if (!frame || !test_runner::IsTestURL(frame->GetURL().ToString(), kTestUrlPath)) return false;
    const std::string text = request.ToString();
    if (text.compare(0, sizeof(kMessagePositionName) - 1, kMessagePositionName) == 0) {
      const std::vector<int> numbers = ParsePositionNumbers(text);
      if (numbers.size() == 4) runner_->SetPos(browser, numbers[0], numbers[1], numbers[2], numbers[3]);
    } else if (text == kMessageMinimizeName) {
      runner_->Minimize(browser);
    } else if (text == kMessageMaximizeName) {
      runner_->Maximize(browser);
    } else if (text == kMessageRestoreName) {
      runner_->Restore(browser);
    }
    callback->Success("");
    return true;
  }

 private:
  std::unique_ptr<WindowTestRunner> runner_;
};

}  // namespace

std::vector<int> ParsePositionNumbers(const std::string& request) {
  std::vector<int> numbers;
  // 19 characters of name and one of separator make 20, so "WindowTest.Position:10,20,300,400" is
  // read from "10" on.
  const size_t start = sizeof(kMessagePositionName);  // the name and one separator
  // Without this check a text of just the name would put the cursor past the terminating zero.
  if (request.size() <= start) return numbers;
  const char* cursor = request.c_str() + start;
  for (;;) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would clamp a good
    // number.
    errno = 0;
    long value = std::strtol(cursor, &end, 10);
    // No digits were consumed, at the end of the text or at anything else: "10,,20" gives only 10,
    // as the second comma stops the scan.
    if (end == cursor) break;
    if (value > kLimit || (errno == ERANGE && value > 0)) value = kLimit;
    if (value < -kLimit || (errno == ERANGE && value < 0)) value = -kLimit;
    numbers.push_back(static_cast<int>(value));
    cursor = end;
    // The comma is optional, since strtol skips leading blanks: "10 20" also gives two numbers.
    if (*cursor == ',') ++cursor;
  }
  return numbers;
}

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

}  // namespace window_test
}  // namespace client
