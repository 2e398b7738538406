// JSON text to framework values, over jsoncpp.
#pragma once

#include <string>

#include "include/cef_values.h"

namespace Json {
class Value;
}  // namespace Json

namespace cef_framework {

class JsonReader {
 public:
  // As deep as the reader nests; deeper text is refused.
  static constexpr int kMaxDepth = 200;

  // `options` are cef_json_parser_options_t bits. Null on failure, with
  // `error` (when given) saying what and where.
  static CefRefPtr<CefValue> Parse(const std::string& text, int options, std::string* error);

 private:
  static bool ParseTree(const std::string& text, int options, Json::Value* root,
                        std::string* errors);
  // What jsoncpp lets through but RFC 8259 forbids: numbers such as "01",
  // "1." or "-", and raw control characters inside strings. Empty when fine.
  static std::string StrictnessError(const std::string& text);
  static bool IsRfcNumber(const std::string& token);
  // jsoncpp's "* Line 1, Column 6\n  Syntax error ...\n" as one line.
  static std::string Reword(const std::string& errors);
  static void FillList(CefRefPtr<CefListValue> list, const Json::Value& array);
  static void FillDictionary(CefRefPtr<CefDictionaryValue> dictionary, const Json::Value& object);
};

}  // namespace cef_framework
