/*
 * Exercises the JSON reader and writer mostly as a pair: text is parsed into a value tree and
 * written back, so one comparison covers both directions. Other tests look at a single side, such
 * as value types, error positions, nesting depth and writer options. The parser reports failure as
 * a null value with a message, the writer as an empty string.
 */
#include <string>

#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace {

// Folds both outcomes into one string: the default writer's text, or "error: " and the parser's
// message. Callers can then compare against a literal or look for the prefix at position 0.
std::string Rewrite(const std::string& json, cef_json_parser_options_t options = JSON_PARSER_RFC) {
  CefString error;
  CefRefPtr<CefValue> value = CefParseJSONAndReturnError(json, options, error);
  if (!value) return "error: " + error.ToString();
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

TEST(JsonParseTest, AcceptedTextReadsAndWritesBack) {
  const struct {
    const char* json;
    const char* written;
  } kCases[] = {
      {R"({"b":[1,2.5,"x\ny"],"a":null})", R"({"a":null,"b":[1,2.5,"x\ny"]})"},
      {" \n\t{ \"a\" : true , \"b\" : false }\n", R"({"a":true,"b":false})"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"\"top-level text\"", "\"top-level text\""},
      {"-0", "0"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"-2.5E-3", "-0.0025"},
      // Past an int: a double.
      {"12345678901", "12345678901.0"},
      {"2147483647", "2147483647"},
      {R"("\u00e9\u4e2d\ud83d\ude00")", "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
      {R"("\"\\\/\b\f\r\t")", R"("\"\\/\b\f\r\t")"},
      // The last of repeated names wins.
      {R"({"a":1,"a":2})", R"({"a":2})"},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(test.written, Rewrite(test.json)) << test.json;
  }
}

// The spelling and the range decide the type: 7 is an int and 7.0 a double. 3000000000 exceeds
// 2147483647 and becomes a double, while -2147483648 is the smallest int and still fits.
TEST(JsonParseTest, NumbersKeepTheirType) {
  CefRefPtr<CefValue> value = CefParseJSON(R"([7, 7.0, 3000000000, -2147483648])", JSON_PARSER_RFC);
  ASSERT_TRUE(value);
  CefRefPtr<CefListValue> list = value->GetList();
  ASSERT_TRUE(list);
  EXPECT_EQ(VTYPE_INT, list->GetType(0));
  EXPECT_EQ(7, list->GetInt(0));
  EXPECT_EQ(VTYPE_DOUBLE, list->GetType(1));
  EXPECT_EQ(VTYPE_DOUBLE, list->GetType(2));
  EXPECT_EQ(3000000000.0, list->GetDouble(2));
  EXPECT_EQ(VTYPE_INT, list->GetType(3));
}

// Lines and columns count from 1 and point at the offending character. In "[1,2,]" that is the
// bracket in column 6; in "[1,\n 2 x]" the x is the fourth character of the second line. A
// malformed number is reported where it starts, so "[1.]" gives column 2.
TEST(JsonParseTest, StrictModeRefusesWhatRfc8259Forbids) {
  const struct {
    const char* json;
    const char* error_part;
  } kCases[] = {
      {"[1,2,]", "line 1, column 6"},
      {R"({"a":1,})", "line 1, column 8"},
      {"// comment\n1", "line 1, column 1"},
      {"/* comment */ 1", "line 1, column 1"},
      {"['single']", "line 1, column 2"},
      {"{'a':1}", "line 1, column 2"},
      {"{a:1}", "line 1, column 2"},
      {"[1,\n 2 x]", "line 2, column 4"},
      {"{\"a\":1} extra", "line 1, column 9"},
      {"", "line 1, column 1"},
      {"01", "malformed number '01' at line 1, column 1"},
      {"[1.]", "malformed number '1.' at line 1, column 2"},
      {"-", "malformed number"},
      {"[.5]", "line 1, column 2"},
      {"NaN", "line 1, column 1"},
      {"\"raw\nline\"", "control character in a string at line 1, column 5"},
      {R"("\x")", "escape"},
      {"tru", "line 1, column 1"},
      {"[1,,2]", "line 1, column 4"},
  };
  for (const auto& test : kCases) {
    const std::string result = Rewrite(test.json);
    // The prefix must be at position 0, which proves the text was refused and not merely rewritten
    // to something containing the words.
    EXPECT_EQ(0U, result.find("error: ")) << test.json << " gave " << result;
    EXPECT_NE(std::string::npos, result.find(test.error_part)) << test.json << " gave " << result;
  }
  EXPECT_FALSE(CefParseJSON("[1,]", JSON_PARSER_RFC));
}

TEST(JsonParseTest, TrailingCommasOnlyWhenAllowed) {
  EXPECT_EQ("[1]", Rewrite("[1,]", JSON_PARSER_ALLOW_TRAILING_COMMAS));
  EXPECT_EQ(R"({"a":1})", Rewrite(R"({"a":1,})", JSON_PARSER_ALLOW_TRAILING_COMMAS));
  // Still no comma without an element before it.
  EXPECT_EQ(0U, Rewrite("[,]", JSON_PARSER_ALLOW_TRAILING_COMMAS).find("error: "));
}

// 100 levels must parse and 100000 must come back as an ordinary error. A recursive reader without
// a limit could exhaust the stack on the second.
TEST(JsonParseTest, DeepNestingIsRefusedNotFatal) {
  const std::string shallow = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(CefParseJSON(shallow, JSON_PARSER_RFC));
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  CefString error;
  EXPECT_FALSE(CefParseJSONAndReturnError(deep, JSON_PARSER_RFC, error));
  EXPECT_NE(std::string::npos, error.ToString().find("nesting")) << error.ToString();
}

// Lists nested `depth` deep, the innermost holding `inner_size` ones:
// "[[...[1,1]...]]".
CefRefPtr<CefValue> NestedLists(int depth, int inner_size) {
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  for (int i = 0; i < inner_size; ++i) inner->SetInt(i, 1);
  // Starts at 1 because the innermost list is already one level: depth 3 wraps it twice.
  for (int level = 1; level < depth; ++level) {
    CefRefPtr<CefListValue> outer = CefListValue::Create();
    outer->SetList(0, inner);
    inner = outer;
  }
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetList(inner);
  return value;
}

// The writer and the reader share one limit: what is written reads back,
// and nothing deeper is written.
TEST(JsonWriteTest, NestingLimitMatchesTheReader) {
  // The innermost list is tried empty and with one element, so the limit must count lists alike
  // whether or not a value sits inside the deepest one.
  for (int inner_size : {0, 1}) {
    const std::string inner = inner_size ? "1" : "";
    auto text = [&inner](int depth) {
      return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    // The limit is found by probing instead of being written down here, so the test still holds if
    // it moves within the bounds asserted below.
    int deepest_read = 0;
    for (int depth = 1; depth < 1000 && CefParseJSON(text(depth), JSON_PARSER_RFC); ++depth) {
      deepest_read = depth;
    }
    ASSERT_GT(deepest_read, 100);
    // The loop ends at depth 999 at the latest, so reaching 999 would mean that no limit was met.
    ASSERT_LT(deepest_read, 999);
    EXPECT_EQ(text(deepest_read),
              CefWriteJSON(NestedLists(deepest_read, inner_size), JSON_WRITER_DEFAULT).ToString());
    // One level more has to give an empty string, not text cut off at the limit.
    EXPECT_EQ("", CefWriteJSON(NestedLists(deepest_read + 1, inner_size), JSON_WRITER_DEFAULT)
                      .ToString())
        << inner_size;
  }
}

TEST(JsonParseTest, BytesOverloadAndSuccessClearsTheError) {
  const char text[] = "{\"k\":\"v\"}trailing garbage";
  // The first 9 bytes are exactly {"k":"v"}, so the parser must honour the length and not run on
  // to the terminating NUL.
  CefRefPtr<CefValue> value = CefParseJSON(text, 9, JSON_PARSER_RFC);
  ASSERT_TRUE(value);
  EXPECT_EQ("v", value->GetDictionary()->GetString("k").ToString());
  EXPECT_FALSE(CefParseJSON(nullptr, 3, JSON_PARSER_RFC));

  CefString error = "stale";
  EXPECT_TRUE(CefParseJSONAndReturnError("1", JSON_PARSER_RFC, error));
  // A caller may reuse one error string across calls, since success leaves it empty.
  EXPECT_TRUE(error.empty());
}

TEST(JsonWriteTest, OptionsShapeTheText) {
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  dictionary->SetDouble("d", 3.0);
  dictionary->SetDouble("f", 0.1);
  const unsigned char bytes[] = {1};
  dictionary->SetBinary("bin", CefBinaryValue::Create(bytes, 1));
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetInt(0, 1);
  list->SetString(1, "\x01 \"q\" \xC3\xA9");
  dictionary->SetList("l", list);
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dictionary);

  // A binary value cannot be written unless left out.
  EXPECT_EQ("", CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString());
  EXPECT_EQ(R"({"d":3.0,"f":0.1,"l":[1,"\u0001 \"q\" )" "\xC3\xA9" R"("]})",
            CefWriteJSON(value, JSON_WRITER_OMIT_BINARY_VALUES).ToString());
  // Without type preservation 3.0 is written as 3 and would read back as an int; 0.1 has a
  // fraction and stays the same.
  EXPECT_EQ(R"({"d":3,"f":0.1,"l":[1,"\u0001 \"q\" )" "\xC3\xA9" R"("]})",
            CefWriteJSON(value, static_cast<cef_json_writer_options_t>(
                                    JSON_WRITER_OMIT_BINARY_VALUES |
                                    JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION))
                .ToString());

  dictionary->Remove("bin");
  dictionary->Remove("l");
  dictionary->SetList("e", CefListValue::Create());
  // Set again so that the value reflects the edits whether or not it shares the dictionary.
  value->SetDictionary(dictionary);
  // Pretty printing indents by three spaces, keeps an empty list on one line and ends with a
  // newline.
  EXPECT_EQ("{\n   \"d\": 3.0,\n   \"e\": [],\n   \"f\": 0.1\n}\n",
            CefWriteJSON(value, JSON_WRITER_PRETTY_PRINT).ToString());

  EXPECT_EQ("", CefWriteJSON(nullptr, JSON_WRITER_DEFAULT).ToString());
}

// The comparison is exact, with no tolerance, so the writer has to emit enough digits to identify
// each double; up to 17 can be needed. The last number is the smallest normal double, at the edge
// of the range.
TEST(JsonWriteTest, DoublesReadBackExactly) {
  const double kNumbers[] = {0.1, 1.0 / 3, 1e300, -2.5e-7, 123456789.125, 2.2250738585072014e-308};
  for (double number : kNumbers) {
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDouble(number);
    const CefString text = CefWriteJSON(value, JSON_WRITER_DEFAULT);
    CefRefPtr<CefValue> back = CefParseJSON(text, JSON_PARSER_RFC);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(number, back->GetDouble()) << text;
  }
}

}  // namespace
