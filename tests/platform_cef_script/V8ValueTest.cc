// Values of every kind: made through the API, read back from script, typed.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ScriptTestSupport.h"

namespace {

using script_test::WorldTest;

// Makes values through the CefV8Value API or by running script, then checks the kinds they report
// and what they hold after crossing into the page and back. TypesOf folds the twelve Is checks
// into one mask of these bits, so a table row names the full set of kinds and an extra kind fails
// just like a missing one. Values reach the page as properties of global_ and are looked at there
// through Json, while Eval brings page values the other way. The last test stands apart from the
// fixture because it needs a thread with no context entered.
enum Type : unsigned {
  kUndefined = 1 << 0,
  kNull = 1 << 1,
  kBool = 1 << 2,
  kInt = 1 << 3,
  kUInt = 1 << 4,
  kDouble = 1 << 5,
  kDate = 1 << 6,
  kString = 1 << 7,
  kObject = 1 << 8,
  kArray = 1 << 9,
  kArrayBuffer = 1 << 10,
  kFunction = 1 << 11,
};

// Asks all twelve questions instead of stopping at the first yes, because kinds overlap:
// CreateInt(-5) answers to IsInt and IsDouble, giving 8 + 32 = 40. The value is dereferenced at
// once, so callers check for null first.
unsigned TypesOf(CefRefPtr<CefV8Value> value) {
  const std::pair<Type, bool> checks[] = {
      {kUndefined, value->IsUndefined()}, {kNull, value->IsNull()},
      {kBool, value->IsBool()},           {kInt, value->IsInt()},
      {kUInt, value->IsUInt()},           {kDouble, value->IsDouble()},
      {kDate, value->IsDate()},           {kString, value->IsString()},
      {kObject, value->IsObject()},       {kArray, value->IsArray()},
      {kArrayBuffer, value->IsArrayBuffer()}, {kFunction, value->IsFunction()},
  };
  unsigned types = 0;
  for (const auto& check : checks) {
    if (check.second) types |= check.first;
  }
  return types;
}

// Hour, minute and second keep their zero defaults, so this is 2012-01-01T00:00:00.500Z. The half
// second shows whether a conversion drops fractions.
CefTime NewYear2012() {
  CefTime time;
  time.year = 2012;
  time.month = 1;
  time.day_of_month = 1;
  time.millisecond = 500;
  return time;
}

// Gives CreateFunction a handler to hold. The tests ask for the function's type and do not call
// it, so Execute just reports the call as not handled.
class NullHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
               CefRefPtr<CefV8Value>&, CefString&) override {
    return false;
  }
  IMPLEMENT_REFCOUNTING(NullHandler);
};

struct MadeCase {
  const char* name;
  // Deferred so that creation happens inside the loop, under the trace that names the case.
  std::function<CefRefPtr<CefV8Value>()> make;
  unsigned types;
  // typeof as the page sees the value.
  const char* page_type;
};

class V8ValueTest : public WorldTest {};

TEST_F(V8ValueTest, MadeValuesHaveTheirTypesHereAndInThePage) {
  // Static because the buffer is created over this memory with no release callback, and the page
  // may still hold it when the test body returns. It also lets the lambda below use it without a
  // capture.
  static char memory[4];
  // Whole numbers get the integer kinds whose range they fit: 10 is both, -5 is no UInt, and
  // 4000000000 is above 2147483647 and so no Int. A value made by CreateDouble stays a plain
  // double even when it is 3.0.
  const MadeCase cases[] = {
      {"undefined", [] { return CefV8Value::CreateUndefined(); }, kUndefined, "undefined"},
      {"null", [] { return CefV8Value::CreateNull(); }, kNull, "object"},
      {"bool", [] { return CefV8Value::CreateBool(true); }, kBool, "boolean"},
      {"negative int", [] { return CefV8Value::CreateInt(-5); }, kInt | kDouble, "number"},
      {"uint", [] { return CefV8Value::CreateUInt(10); }, kInt | kUInt | kDouble, "number"},
      {"large uint", [] { return CefV8Value::CreateUInt(4000000000u); }, kUInt | kDouble,
       "number"},
      {"double", [] { return CefV8Value::CreateDouble(12.432); }, kDouble, "number"},
      {"whole double", [] { return CefV8Value::CreateDouble(3.0); }, kDouble, "number"},
      {"date", [] { return CefV8Value::CreateDate(NewYear2012()); }, kDate | kObject, "object"},
      {"string", [] { return CefV8Value::CreateString("test string"); }, kString, "string"},
      {"object", [] { return CefV8Value::CreateObject(nullptr, nullptr); }, kObject, "object"},
      {"array", [] { return CefV8Value::CreateArray(3); }, kArray | kObject, "object"},
      {"array buffer", [] { return CefV8Value::CreateArrayBuffer(memory, 4, nullptr); },
       kArrayBuffer | kObject, "object"},
      {"function", [] { return CefV8Value::CreateFunction("f", new NullHandler); },
       kFunction | kObject, "function"},
  };
  for (const MadeCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    CefRefPtr<CefV8Value> value = entry.make();
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->IsValid());
    EXPECT_EQ(entry.types, TypesOf(value));
    // Each round overwrites the same global, so the script below sees the value of this case.
    ASSERT_TRUE(global_->SetValue("made", value, V8_PROPERTY_ATTRIBUTE_NONE));
    // Json answers in JSON text, so the expected type name needs its own quotation marks.
    EXPECT_EQ(std::string("\"") + entry.page_type + "\"", Json("typeof made"));
  }
}

TEST_F(V8ValueTest, PlainValuesReadBack) {
  EXPECT_TRUE(CefV8Value::CreateBool(true)->GetBoolValue());
  EXPECT_EQ(-5, CefV8Value::CreateInt(-5)->GetIntValue());
  EXPECT_EQ(4000000000u, CefV8Value::CreateUInt(4000000000u)->GetUIntValue());
  EXPECT_DOUBLE_EQ(12.432, CefV8Value::CreateDouble(12.432)->GetDoubleValue());
  // An Int also counts as a Double, so this read converts instead of falling back to a default.
  EXPECT_DOUBLE_EQ(-5.0, CefV8Value::CreateInt(-5)->GetDoubleValue());
  // Reading as another type gives that type's default.
  EXPECT_EQ("", CefV8Value::CreateInt(7)->GetStringValue().ToString());
  EXPECT_FALSE(CefV8Value::CreateString("true")->GetBoolValue());
  // A negative number is not wrapped to 4294967291; it counts as a wrong type and reads as 0.
  EXPECT_EQ(0u, CefV8Value::CreateInt(-5)->GetUIntValue());
}

struct ScriptCase {
  const char* expression;
  unsigned types;
};

TEST_F(V8ValueTest, ScriptValuesGetTheirTypes) {
  // The page has one number type, so the kinds follow from the value: 4294967295 is the largest
  // 32-bit unsigned number and too big for Int, while NaN and 1.5 fit neither integer kind.
  const ScriptCase cases[] = {
      {"undefined", kUndefined},
      {"null", kNull},
      {"false", kBool},
      {"42", kInt | kUInt | kDouble},
      {"-1", kInt | kDouble},
      {"4294967295", kUInt | kDouble},
      {"1.5", kDouble},
      {"NaN", kDouble},
      {"'text'", kString},
      {"new Date(0)", kDate | kObject},
      {"({a: 1})", kObject},
      {"[1, 2]", kArray | kObject},
      {"new ArrayBuffer(8)", kArrayBuffer | kObject},
      {"(function () {})", kFunction | kObject},
      {"Math.max", kFunction | kObject},
  };
  for (const ScriptCase& entry : cases) {
    SCOPED_TRACE(entry.expression);
    CefRefPtr<CefV8Value> value;
    CefRefPtr<CefV8Exception> exception;
    ASSERT_TRUE(context_->Eval(entry.expression, "", 1, value, exception));
    EXPECT_EQ(entry.types, TypesOf(value));
  }
}

TEST_F(V8ValueTest, DatesKeepTheirTime) {
  const CefTime time = NewYear2012();
  CefRefPtr<CefV8Value> date = CefV8Value::CreateDate(time);
  EXPECT_EQ(time, date->GetDateValue());
  ASSERT_TRUE(global_->SetValue("date", date, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ("\"2012-01-01T00:00:00.500Z\"", Json("date.toISOString()"));

  CefRefPtr<CefV8Value> from_page;
  CefRefPtr<CefV8Exception> exception;
  // Script months start at 0 and CefTime months at 1, so the 5 here is read back as 6, June. The
  // year 2300 is far beyond what 32-bit seconds since 1970 can hold.
  ASSERT_TRUE(context_->Eval("new Date(Date.UTC(2300, 5, 30, 23, 59, 58, 7))", "", 1, from_page,
                             exception));
  const CefTime read = from_page->GetDateValue();
  EXPECT_EQ(2300, read.year);
  EXPECT_EQ(6, read.month);
  EXPECT_EQ(30, read.day_of_month);
  EXPECT_EQ(23, read.hour);
  EXPECT_EQ(58, read.second);
  EXPECT_EQ(7, read.millisecond);
}

TEST_F(V8ValueTest, Utf8TextCrossesExactly) {
  // Covers UTF-8 sequences of one to four bytes and the empty string. The literal is split before
  // the letter e because a hex escape would otherwise take that letter as another digit.
  const char* const texts[] = {
      "plain",
      "two\nlines\r\nand a tab\t",
      "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
      "smile \xF0\x9F\x98\x80!",
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(global_->SetValue("text", CefV8Value::CreateString(text),
                                  V8_PROPERTY_ATTRIBUTE_NONE));
    EXPECT_EQ(text, global_->GetValue("text")->GetStringValue().ToString());
    // Through script and back: a copy made by the page.
    ASSERT_TRUE(world_->Run("var copy = text.split('').join('');"));
    // Splitting on '' cuts the emoji into its two surrogate halves, and the join has to make one
    // character of them again.
    EXPECT_EQ(text, global_->GetValue("copy")->GetStringValue().ToString());
  }
  // The page counts UTF-16 units, as page engines do.
  ASSERT_TRUE(global_->SetValue("text", CefV8Value::CreateString("\xF0\x9F\x98\x80"),
                                V8_PROPERTY_ATTRIBUTE_NONE));
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits are 61 and its lower ten 512, giving 55296
  // + 61 = 55357 and 56320 + 512 = 56832.
  EXPECT_EQ("[2,55357,56832]", Json("[text.length, text.charCodeAt(0), text.charCodeAt(1)]"));
  // And page escapes arrive as the characters they stand for.
  CefRefPtr<CefV8Value> escaped;
  CefRefPtr<CefV8Exception> exception;
  // The doubled backslashes leave the escapes for the script parser to resolve, not the C++
  // compiler.
  ASSERT_TRUE(context_->Eval("'\\u00e9\\n\\ud83d\\ude00'", "", 1, escaped, exception));
  EXPECT_EQ("\xC3\xA9\n\xF0\x9F\x98\x80", escaped->GetStringValue().ToString());
}

TEST_F(V8ValueTest, SameValuesAndSameObjects) {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  ASSERT_TRUE(global_->SetValue("o", object, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_TRUE(object->IsSame(global_->GetValue("o")));
  EXPECT_FALSE(object->IsSame(CefV8Value::CreateObject(nullptr, nullptr)));
  // Numbers are compared by value, whichever call made them, but the next check shows that a
  // string is not converted to match a number.
  EXPECT_TRUE(CefV8Value::CreateInt(3)->IsSame(CefV8Value::CreateUInt(3)));
  EXPECT_FALSE(CefV8Value::CreateString("3")->IsSame(CefV8Value::CreateInt(3)));
  EXPECT_TRUE(global_->IsSame(context_->GetGlobal()));
}

TEST(V8ValueWithoutContextTest, PlainValuesNeedNoContextObjectsDo) {
  // The refusals below mean something only while no context is entered on this thread.
  ASSERT_FALSE(CefV8Context::InContext());
  CefRefPtr<CefV8Value> number = CefV8Value::CreateInt(5);
  ASSERT_TRUE(number);
  EXPECT_TRUE(number->IsValid());
  EXPECT_EQ(5, number->GetIntValue());
  EXPECT_FALSE(CefV8Value::CreateObject(nullptr, nullptr));
  EXPECT_FALSE(CefV8Value::CreateArray(1));
  EXPECT_FALSE(CefV8Value::CreateDate(NewYear2012()));

  // A value made outside may go into any world.
  auto world = cef_testing::ScriptTestWorld::Create();
  ASSERT_TRUE(world);
  ASSERT_TRUE(world->context()->GetGlobal()->SetValue("five", number, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ("5", world->Json("five"));
}

}  // namespace
