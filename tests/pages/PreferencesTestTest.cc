// The preferences page's queries over a small store of known preferences,
// and the framework's own preference tree.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "HandlerTestEnvironment.h"
#include "PageFakes.h"
#include "RecordingBrowser.h"
#include "include/cef_parser.h"
#include "include/cef_request_context.h"
#include "include/cef_request_context_handler.h"
#include "include/cef_extension.h"
#include "include/cef_extension_handler.h"
#include "gtest/gtest.h"
#include "preferences_test.h"

namespace {

using pages_test::FakeFrame;
using pages_test::RecordingCallback;

// Registered: "a.b" (boolean), "n" (integer), "s" (string), "d" (double).
// A value of another type is refused with kRefused.
const char kRefused[] = "wrong type";

// An in-memory request context that lets the handler's reads and writes be checked without
// touching the framework's preferences. The values put in by the constructor also fix each
// preference's type, since later writes are compared with what is stored.
class StoreContext : public CefRequestContext {
 public:
  StoreContext() {
    Put("a.b", CefParseJSON("false", JSON_PARSER_RFC));
    Put("n", CefParseJSON("3", JSON_PARSER_RFC));
    Put("s", CefParseJSON("\"text\"", JSON_PARSER_RFC));
    Put("d", CefParseJSON("1.5", JSON_PARSER_RFC));
  }
  bool IsGlobal() override { return false; }
  CefRefPtr<CefRequestContextHandler> GetHandler() override { return nullptr; }
  CefString GetCachePath() override { return CefString(); }
  void LoadExtension(const CefString&, CefRefPtr<CefDictionaryValue>,
                     CefRefPtr<CefExtensionHandler>) override {}
  CefRefPtr<CefExtension> GetExtension(const CefString&) override { return nullptr; }

  // Names are flat keys here: "a.b" is a preference while "a" is not, so the handler has to join
  // the parts of a nested message itself.
  bool HasPreference(const CefString& name) override { return values.count(name) > 0; }
  CefRefPtr<CefValue> GetPreference(const CefString& name) override {
    // A copy, so that a caller changing the returned value does not change the store; changes go
    // through SetPreference.
    return HasPreference(name) ? values[name]->Copy() : nullptr;
  }
  // The name must be registered and the value non-null, as both are used without a check. The
  // handler's own answer for unregistered names is what keeps them from getting here.
  bool SetPreference(const CefString& name, CefRefPtr<CefValue> value, CefString& error) override {
    // Types must match exactly, so text meant for a boolean or number has to be converted before
    // it arrives.
    if (value->GetType() != values[name]->GetType()) {
      error = kRefused;
      return false;
    }
    values[name] = value->Copy();
    return true;
  }
  std::string Json(const std::string& name) {
    return CefWriteJSON(values[name], JSON_WRITER_DEFAULT).ToString();
  }

  std::map<std::string, CefRefPtr<CefValue>> values;

 private:
  void Put(const std::string& name, CefRefPtr<CefValue> value) { values[name] = value; }
  IMPLEMENT_REFCOUNTING(StoreContext);
};

// The handler reaches preferences through the browser's request context, so this is where the
// store is slipped in. The concrete type of the field lets tests read the store directly.
class StoreBrowser : public osr_test::RecordingBrowser {
 public:
  CefRefPtr<CefRequestContext> GetRequestContext() override { return context; }
  CefRefPtr<StoreContext> context = new StoreContext();
};

class PreferencesTestTest : public ::testing::Test {
 protected:
  // A new store for each test puts the starting values back, so changes made in one test do not
  // reach another.
  void SetUp() override {
    std::set<CefMessageRouterBrowserSide::Handler*> handlers;
    client::preferences_test::CreateMessageHandlers(handlers);
    ASSERT_EQ(1u, handlers.size());
    handler_.reset(*handlers.begin());
    browser_ = new StoreBrowser();
  }
  // "success: ...", "failure: code text", or "declined".
  std::string Ask(const std::string& request, const std::string& page = "http://tests/preferences") {
    CefRefPtr<RecordingCallback> callback = new RecordingCallback();
    if (!handler_->OnQuery(browser_.get(), new FakeFrame(page), 1, request, false, callback.get()))
      return "declined";
    // The handler must have answered exactly once by the time OnQuery returns; nothing here waits
    // for a later answer.
    EXPECT_EQ(1, callback->answers) << request;
    // A recorded failure is never empty, since it holds at least the code, so this test tells the
    // two outcomes apart even when a message is blank.
    return callback->failure.empty() ? "success: " + callback->success
                                     : "failure: " + callback->failure;
  }

  std::unique_ptr<CefMessageRouterBrowserSide::Handler> handler_;
  CefRefPtr<StoreBrowser> browser_;
};

TEST_F(PreferencesTestTest, RequestsAndTheirAnswers) {
  // The rows share one store and depend on their order. Text "1" turns a.b from false to true, so
  // the same request then changes nothing. "maybe" cannot become a boolean and is refused, which
  // leaves true in place, and the later false therefore counts as a change. In the row with n and
  // s, "12abc" becomes 12, while the number 7 is not turned into text for s. One bad entry makes
  // the whole answer a failure without undoing the good ones.
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"\"x\"", "failure: 1 Incorrect message format"},
      {"not json", "failure: 1 Incorrect message format"},
      {R"({"name":5})", "failure: 1 Missing or incorrectly formatted message key: name"},
      {R"({"name":"preferences_get"})",
       "failure: 1 Missing or incorrectly formatted message key: include_defaults"},
      {R"({"name":"preferences_set","preferences":[]})",
       "failure: 1 Missing or incorrectly formatted message key: preferences"},
      {R"({"name":"preferences_set","preferences":{}})", "success: No preferences changed."},
      {R"({"name":"preferences_set","preferences":{"a":{"b":"1"}}})",
       "success: Successfully changed 1 preferences; a.b"},
      {R"({"name":"preferences_set","preferences":{"a":{"b":"1"}}})",
       "success: No preferences changed."},
      {R"({"name":"preferences_set","preferences":{"x":{"y":true}}})",
       "failure: 1 Trying to create an unregistered preference: x.y\nNo preferences changed."},
      {R"({"name":"preferences_set","preferences":{"a":{"b":"maybe"}}})",
       "failure: 1 a.b: wrong type\nNo preferences changed."},
      {R"({"name":"preferences_set","preferences":{"a":{"b":false},"x":{"y":1}}})",
       "failure: 1 Successfully changed 1 preferences; a.b\n"
       "Trying to create an unregistered preference: x.y"},
      {R"({"name":"preferences_set","preferences":{"n":"12abc","s":7}})",
       "failure: 1 Successfully changed 1 preferences; n\ns: wrong type"},
      {R"({"name":"other"})", "declined"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer, Ask(c.request)) << c.request;
  // What the partial failures changed stays changed.
  EXPECT_EQ("false", browser_->context->Json("a.b"));
  // The leading digits of "12abc" were kept, replacing the starting 3.
  EXPECT_EQ("12", browser_->context->Json("n"));
}

TEST_F(PreferencesTestTest, OtherPagesAreDeclined) {
  for (const char* page : {"http://example.com/preferences", "http://tests/dialogs"})
    EXPECT_EQ("declined", Ask(R"({"name":"preferences_state"})", page)) << page;
}

TEST_F(PreferencesTestTest, TextsBecomeTheTypeTheyName) {
  // Text that names no boolean stays text, so the store can refuse it later. Integers skip leading
  // space and stop at the first character that does not fit, so " 42px" gives 42 and "none" gives
  // 0. Values too large for 32 bits stop at the nearest limit, 2147483647 or -2147483648, instead
  // of wrapping. A type with no conversion, such as a list, leaves the text alone.
  const struct {
    const char* text;
    cef_value_type_t type;
    const char* json;
  } cases[] = {
      {"1", VTYPE_BOOL, "true"},
      {"false", VTYPE_BOOL, "false"},
      {"yes", VTYPE_BOOL, "\"yes\""},
      {" 42px", VTYPE_INT, "42"},
      {"none", VTYPE_INT, "0"},
      {"99999999999999", VTYPE_INT, "2147483647"},
      {"-99999999999999", VTYPE_INT, "-2147483648"},
      {"2.75", VTYPE_DOUBLE, "2.75"},
      {"text", VTYPE_LIST, "\"text\""},
  };
  for (const auto& c : cases) {
    CefRefPtr<CefValue> value = client::preferences_test::ConvertText(c.text, c.type);
    EXPECT_EQ(c.json, CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString()) << c.text;
  }
}

// Runs the conversion through a whole query: the text must arrive as a double, or the store would
// refuse it.
TEST_F(PreferencesTestTest, ADoublePreferenceTakesText) {
  EXPECT_EQ("success: Successfully changed 1 preferences; d",
            Ask(R"({"name":"preferences_set","preferences":{"d":"2.25"}})"));
  EXPECT_EQ("2.25", browser_->context->Json("d"));
}

TEST_F(PreferencesTestTest, StateNamesTheSwitches) {
  const std::string answer = Ask(R"({"name":"preferences_state"})");
  // Skips the nine characters of "success: ". A failure's prefix is as long, so its text would
  // reach the parser, fail to parse and be printed by the assertion below.
  CefRefPtr<CefValue> state = CefParseJSON(answer.substr(9), JSON_PARSER_RFC);
  ASSERT_TRUE(state && state->GetType() == VTYPE_DICTIONARY) << answer;
  for (const char* key : {"spellcheck_disabled", "proxy_configured", "allow_running_insecure_content"})
    EXPECT_EQ(VTYPE_BOOL, state->GetDictionary()->GetType(key)) << key;
}

// The JSON writer takes a value and not a dictionary, hence the wrapper.
std::string JsonOf(CefRefPtr<CefDictionaryValue> dictionary) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dictionary);
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

// The framework's tree: typed, nested by the names' parts, shared by the
// contexts made over the global one.
TEST(FrameworkPreferencesTest, TypedTreeOfTheGlobalContext) {
  CefRefPtr<CefRequestContext> global = CefRequestContext::GetGlobalContext();
  ASSERT_TRUE(global);
  const char kName[] = "webkit.webprefs.default_font_size";
  ASSERT_TRUE(global->HasPreference(kName));
  // An inner node of the tree is not itself a preference, even though names below it are.
  EXPECT_FALSE(global->HasPreference("webkit.webprefs"));
  EXPECT_FALSE(global->GetPreference("no.such.preference"));
  EXPECT_EQ(VTYPE_INT, global->GetPreference(kName)->GetType());

  CefRefPtr<CefValue> size = CefValue::Create();
  size->SetInt(20);
  CefString error;
  ASSERT_TRUE(global->SetPreference(kName, size, error)) << error.ToString();
  EXPECT_EQ(20, global->GetPreference(kName)->GetInt());
  CefRefPtr<CefDictionaryValue> set_only = global->GetAllPreferences(false);
  // Only values that were set appear without defaults. The exact match also needs every other test
  // in the process to have left the global context with nothing set.
  EXPECT_EQ(R"({"webkit":{"webprefs":{"default_font_size":20}}})", JsonOf(set_only));
  // With defaults included, a preference this test never set shows up too, with its own type.
  CefRefPtr<CefDictionaryValue> all = global->GetAllPreferences(true);
  EXPECT_EQ(VTYPE_BOOL, all->GetDictionary("webkit")->GetDictionary("webprefs")->GetType(
                            "javascript_enabled"));

  CefRefPtr<CefValue> text = CefValue::Create();
  text->SetString("big");
  EXPECT_FALSE(global->SetPreference(kName, text, error));
  EXPECT_EQ("Trying to set a preference of type integer to value of type string.", error.ToString());
  // The value is a valid integer, so this refusal can only come from the unknown name.
  EXPECT_FALSE(global->SetPreference("no.such", size, error));
  EXPECT_FALSE(global->CanSetPreference("no.such"));

  // A null value restores the default.
  ASSERT_TRUE(global->SetPreference(kName, nullptr, error));
  EXPECT_EQ(16, global->GetPreference(kName)->GetInt());
  // Restoring removes the entry instead of storing 16, and the emptied "webkit" branches go with
  // it. This also leaves the shared context as the test found it.
  EXPECT_EQ(0u, global->GetAllPreferences(false)->GetSize());
}

}  // namespace
