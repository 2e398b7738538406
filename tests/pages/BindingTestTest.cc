// The binding page's query: only its own page's requests, reversed.
#include <set>
#include <string>

#include "PageFakes.h"
#include "binding_test.h"
#include "gtest/gtest.h"

namespace {

// Feeds a table of page addresses and requests to the one handler the binding page registers,
// giving each row a new callback. The handler takes a query by the frame's address and the
// request's opening text, and answers before OnQuery returns. A taken query must answer exactly
// once, and a declined one must leave the callback untouched.
TEST(BindingTestTest, AnswersOnlyTheBindingPagesOwnRequests) {
  std::set<CefMessageRouterBrowserSide::Handler*> handlers;
  client::binding_test::CreateMessageHandlers(handlers);
  ASSERT_EQ(1u, handlers.size());
  // The set holds raw pointers, so the test takes ownership here, once the count check has shown
  // there is an element to read.
  std::unique_ptr<CefMessageRouterBrowserSide::Handler> handler(*handlers.begin());

  struct Case {
    const char* page;
    const char* request;
    bool taken;
    const char* answer;
  };
  // One character after "BindingTest" is dropped, whatever it is, and the rest is reversed:
  // "BindingTest-abc" gives "cba". With nothing left the answer is empty, yet the query is still
  // taken.
  const Case cases[] = {
      {"http://tests/binding", "BindingTest:hello", true, "olleh"},
      {"http://localhost:9000/binding.html?x", "BindingTest:hello", true, "olleh"},
      {"http://tests/binding", "BindingTest:", true, ""},
      {"http://tests/binding", "BindingTest", true, ""},
      {"http://tests/binding", "BindingTest-abc", true, "cba"},
      {"http://tests/binding", "bindingtest:abc", false, ""},
      {"http://tests/binding", "xBindingTest:abc", false, ""},
      {"http://tests/other", "BindingTest:abc", false, ""},
      {"http://example.com/binding", "BindingTest:abc", false, ""},
      {"https://room.example/classroom", "BindingTest:abc", false, ""},
  };
  for (const Case& c : cases) {
    CefRefPtr<pages_test::RecordingCallback> callback = new pages_test::RecordingCallback();
    const bool taken = handler->OnQuery(nullptr, new pages_test::FakeFrame(c.page), 1, c.request,
                                        false, callback.get());
    EXPECT_EQ(c.taken, taken) << c.page << " " << c.request;
    EXPECT_EQ(c.taken ? 1 : 0, callback->answers) << c.request;
    EXPECT_EQ(c.answer, callback->success) << c.request;
  }
}

}  // namespace
