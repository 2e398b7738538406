// Page values as JSON, the way the control socket reads them: whatever the
// page built, the answer is text or an error, never a crash.
#include <string>

#include "ScriptTestSupport.h"

namespace {

struct JsonCase {
  const char* name;
  const char* code;
  // Null: either answer will do, as long as one comes.
  const char* expected;
  bool ok;
  // Deeper than any encoder recurses: refused or encoded, never fatal.
  bool either = false;
};

TEST(EvaluateAsJsonTest, EveryValueGivesTextOrAnError) {
  const JsonCase cases[] = {
      {"plain object", "({a: [1, 'two', null], b: true})", "{\"a\":[1,\"two\",null],\"b\":true}",
       true},
      {"undefined", "undefined", "null", true},
      {"function", "(function () {})", "null", true},
      {"cyclic object", "var c = {}; c.self = c; c", nullptr, false},
      {"thrown error", "throw new TypeError('bad')", "TypeError: bad", false},
      {"syntax error", "({", nullptr, false},
      {"100000-deep objects", "var d = {}; for (var i = 0; i < 100000; i++) d = {a: d}; d",
       nullptr, false, true},
  };
  auto world = cef_testing::ScriptTestWorld::Create();
  ASSERT_TRUE(world);
  for (const JsonCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    bool ok = !entry.ok;
    const std::string json = world->Json(entry.code, &ok);
    if (entry.either) {
      EXPECT_FALSE(json.empty());
      continue;
    }
    EXPECT_EQ(entry.ok, ok) << json;
    if (entry.expected) {
      EXPECT_EQ(entry.expected, json);
    }
    if (!entry.ok) {
      EXPECT_NE(std::string::npos, json.find("Error")) << json;
    }
  }
}

TEST(EvaluateAsJsonTest, DeepArraysEncodeWholeOrFailCleanly) {
  auto world = cef_testing::ScriptTestWorld::Create();
  ASSERT_TRUE(world);
  bool ok = false;
  const std::string json =
      world->Json("var d = []; for (var i = 0; i < 10000; i++) d = [d]; d", &ok);
  if (ok) {
    EXPECT_EQ(std::string(10001, '[') + std::string(10001, ']'), json);
  } else {
    EXPECT_NE(std::string::npos, json.find("Error")) << json;
  }
  // The context is still usable afterwards.
  EXPECT_EQ("2", world->Json("1 + 1"));
}

}  // namespace
