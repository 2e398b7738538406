#include "binding_test.h"

#include <algorithm>
#include <string>

#include "test_runner.h"

namespace client {
namespace binding_test {

namespace {

const char kTestUrlPath[] = "/binding";
const char kTestMessageName[] = "BindingTest";

// Takes only the binding page's own queries, so other pages' requests go on
// to the router's other handlers.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int64, const CefString& request,
               bool, CefRefPtr<Callback> callback) override {
    if (!frame || !test_runner::IsTestURL(frame->GetURL().ToString(), kTestUrlPath)) return false;
    const std::string text = request.ToString();
    const size_t prefix = sizeof(kTestMessageName) - 1;
    if (text.compare(0, prefix, kTestMessageName) != 0) return false;
    // The separator after the name is not checked; without one the text is
    // empty.
    std::string reversed = text.size() > prefix + 1 ? text.substr(prefix + 1) : std::string();
    std::reverse(reversed.begin(), reversed.end());
    callback->Success(reversed);
    return true;
  }
};

}  // namespace

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

}  // namespace binding_test
}  // namespace client
