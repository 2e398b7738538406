// The DRM page's query: checked before the framework is asked, then the
// framework's own outcome (no module can run here) passed on.
#include <set>
#include <string>

#include "HandlerTestEnvironment.h"
#include "PageFakes.h"
#include "drm_test.h"
#include "gtest/gtest.h"

namespace {

// Sends one query per row to the DRM page's handler and compares the failure text, since every row
// ends in a failure or is declined. The handler looks at the page address first, then at the
// message's form and its path, and only then asks the framework. Each answer is awaited before it
// is read, because it need not be there when OnQuery returns.
TEST(DrmTestTest, AnswersWithTheFrameworksOutcome) {
  std::set<CefMessageRouterBrowserSide::Handler*> handlers;
  client::drm_test::CreateMessageHandlers(handlers);
  ASSERT_EQ(1u, handlers.size());
  std::unique_ptr<CefMessageRouterBrowserSide::Handler> handler(*handlers.begin());

  struct Case {
    const char* page;
    const char* request;
    const char* answer;
  };
  // Code 1 marks a message the handler itself rejects, code 2 the framework's refusal. An empty
  // path has its own text, apart from a missing or mistyped key.
  const Case cases[] = {
      {"http://tests/drm", "not json", "1 Incorrect message format"},
      {"http://tests/drm", "[]", "1 Incorrect message format"},
      {"http://tests/drm", "{}", "1 Missing or incorrectly formatted message key: widevine_cdm_path"},
      {"http://tests/drm", R"({"widevine_cdm_path":3})",
       "1 Missing or incorrectly formatted message key: widevine_cdm_path"},
      {"http://tests/drm", R"({"widevine_cdm_path":""})", "1 Empty widevine CDM path"},
      {"http://tests/drm", R"({"widevine_cdm_path":"/opt/cdm"})",
       "2 content decryption modules are not supported on this platform"},
      {"http://example.com/drm", R"({"widevine_cdm_path":"/opt/cdm"})", "declined"},
      {"http://tests/other", R"({"widevine_cdm_path":"/opt/cdm"})", "declined"},
  };
  for (const Case& c : cases) {
    CefRefPtr<pages_test::RecordingCallback> callback = new pages_test::RecordingCallback();
    if (!handler->OnQuery(nullptr, new pages_test::FakeFrame(c.page), 1, c.request, false,
                          callback.get())) {
      // Reached only when the handler declines, so a row that expects an answer fails here.
      EXPECT_STREQ(c.answer, "declined") << c.request;
      continue;
    }
    handler_test::PumpUntil([&] { return callback->answers > 0; }, 10000);
    EXPECT_EQ(1, callback->answers) << c.request;
    EXPECT_EQ(c.answer, callback->failure) << c.request;
  }
}

}  // namespace
