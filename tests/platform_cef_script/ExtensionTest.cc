// Script extensions: installed in every new world before page scripts, with
// `native function` declarations bound to the extension's handler. The
// registry is process-wide, so each test uses names of its own.
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

using script_test::FunctionHandler;

// The handler keeps this pointer, not a copy, so the vector has to outlive every world that can
// still call the extension. Strings are logged as they are, ints in decimal and other kinds as
// "?", so note('x', 7) is recorded as "note(x,7)".
CefRefPtr<FunctionHandler> RecordingHandler(std::vector<std::string>* calls) {
  return new FunctionHandler([calls](const CefString& name, CefRefPtr<CefV8Value>,
                                     const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                     CefString&) {
    std::string call = name.ToString() + "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i) call += ",";
      call += arguments[i]->IsString() ? arguments[i]->GetStringValue().ToString()
              : arguments[i]->IsInt()  ? std::to_string(arguments[i]->GetIntValue())
                                       : "?";
    }
    calls->push_back(call + ")");
    // `note` leaves retval unset, which the page sees as undefined. `twice` reads its first
    // argument without looking at the count, so scripts have to pass one.
    if (name == "twice") retval = CefV8Value::CreateInt(2 * arguments[0]->GetIntValue());
    return true;
  });
}

TEST(ExtensionTest, NativeFunctionsReachTheHandlerInEveryNewWorld) {
  // Static: the extension stays registered after the test.
  static std::vector<std::string> calls;
  // Registration comes before any world is made, because an extension is installed while a world
  // is being created. Each native declaration sits inside the function that uses it, which keeps
  // its name out of the page's globals.
  ASSERT_TRUE(CefRegisterExtension(
      "v8/test_natives",
      "var testNatives;\n"
      "if (!testNatives) testNatives = {};\n"
      "(function () {\n"
      "  testNatives.twice = function (n) { native function twice(); return twice(n); };\n"
      "  testNatives.note = function (a, b) {\n"
      "    native function note();\n"
      "    return note(a, b);\n"
      "  };\n"
      "})();",
      RecordingHandler(&calls)));

  auto world = cef_testing::ScriptTestWorld::Create();
  auto sub_frame = world->CreateSubFrame(2, "child", "https://page.test/child.html");
  for (cef_testing::ScriptTestWorld* each : {world.get(), sub_frame.get()}) {
    // 21 doubled is 42. The second element is null only if `note` gave undefined; a different
    // result would show as 1.
    EXPECT_EQ("[42,null]",
              each->Json("[testNatives.twice(21), testNatives.note('x', 7) === undefined ? null : 1]"));
  }
  // Both worlds report to the one handler, so the vector holds two calls from the main frame
  // followed by the same two from the sub-frame.
  EXPECT_EQ((std::vector<std::string>{"twice(21)", "note(x,7)", "twice(21)", "note(x,7)"}), calls);
  // The extension's globals are the page's, and nothing else of it shows.
  EXPECT_EQ("[\"object\",\"undefined\",\"undefined\"]",
            world->Json("[typeof testNatives, typeof twice, typeof note]"));
}

TEST(ExtensionTest, ExtensionsRunBeforePageScripts) {
  // No handler is needed here, since the code declares no native function.
  ASSERT_TRUE(CefRegisterExtension("v8/test_early", "var earlyMark = 'set by the extension';",
                                   nullptr));
  auto world = cef_testing::ScriptTestWorld::Create();
  // The first page script already finds it.
  EXPECT_EQ("\"set by the extension\"", world->Json("earlyMark"));
}

TEST(ExtensionTest, SomefuncStyleExtensionReturnsUndefined) {
  CefRefPtr<FunctionHandler> handler = new FunctionHandler(
      [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>&,
         CefString&) { return true; });
  ASSERT_TRUE(CefRegisterExtension(
      "v8/test_somefunc",
      "var test_somefunc_cef;if (!test_somefunc_cef)  test_somefunc_cef = {};(function(){  "
      "test_somefunc_cef.somefunc = function(action, callBack, parameters){    native function "
      "somefunc();    return somefunc(action, callBack, parameters);};})();",
      handler));
  auto world = cef_testing::ScriptTestWorld::Create();
  EXPECT_EQ("true", world->Json("test_somefunc_cef.somefunc('a', function () {}, {x: 1}) === undefined"));
  // The undefined above must come from a handler that ran and left retval alone, not from a call
  // that never arrived.
  EXPECT_EQ(1, handler->calls);
}

TEST(ExtensionTest, BadRegistrationsAreRefused) {
  // This one has to succeed first, so that the first case below can fail for its name alone.
  ASSERT_TRUE(CefRegisterExtension("v8/test_unique", "var uniqueOnce = 1;", nullptr));
  struct Case {
    const char* why;
    const char* name;
    const char* code;
  };
  const Case cases[] = {
      {"name used already", "v8/test_unique", "var other = 1;"},
      {"empty name", "", "var x = 1;"},
      {"empty code", "v8/test_empty", ""},
      {"does not compile", "v8/test_broken", "function ("},
      {"natives without handler", "v8/test_nohandler", "native function lonely();"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.why);
    // The handler is null in every case, but that matters only for the last one, whose code
    // declares a native function.
    EXPECT_FALSE(CefRegisterExtension(entry.name, entry.code, nullptr));
  }
  auto world = cef_testing::ScriptTestWorld::Create();
  ASSERT_TRUE(world);
  // Refused registrations must not keep a world from being made, and the refused duplicate must
  // not have replaced the code registered first.
  EXPECT_EQ("1", world->Json("uniqueOnce"));
}

}  // namespace
