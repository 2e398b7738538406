// Loaded but not initialised: what needs the framework's threads is absent
// or drops its callbacks cleanly.
#include <atomic>

#include "gtest/gtest.h"
#include "include/cef_cookie.h"
#include "include/cef_web_plugin.h"
#include "testing/ServicesTestHooks.h"

namespace {

// Serves as both kinds of callback and counts its calls in a counter the test owns. A count of 0
// together with a single remaining reference shows that the callback was neither run nor kept.
class Released : public CefCompletionCallback, public CefRegisterCdmCallback {
 public:
  explicit Released(std::atomic<int>* calls) : calls_(calls) {}
  void OnComplete() override { ++*calls_; }
  void OnCdmRegistrationComplete(cef_cdm_registration_error_t, const CefString&) override {
    ++*calls_;
  }

 private:
  // Not owned: the tests declare the counter before the callback, so it is destroyed after it.
  std::atomic<int>* calls_;
  IMPLEMENT_REFCOUNTING(Released);
};

TEST(UninitializedTest, NoCookieManagerBeforeInitialization) {
  std::atomic<int> calls{0};
  CefRefPtr<Released> callback = new Released(&calls);
  EXPECT_FALSE(CefCookieManager::GetGlobalManager(callback));
  EXPECT_EQ(0, calls.load());
  EXPECT_TRUE(callback->HasOneRef());
}

TEST(UninitializedTest, WidevineRegistrationIsRecordedWithoutAThreadToReportOn) {
  std::atomic<int> calls{0};
  CefRefPtr<Released> callback = new Released(&calls);
  CefRegisterWidevineCdm("/opt/early", callback);
  // The path is stored right away, although the outcome cannot be reported.
  EXPECT_EQ("/opt/early", cef_testing::WidevineCdmPath());
  EXPECT_EQ(0, calls.load());
  EXPECT_TRUE(callback->HasOneRef());
}

}  // namespace
