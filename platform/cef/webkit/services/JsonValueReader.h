// JSON text to framework values, over jsoncpp. Any thread.
#pragma once

#include <string>

#include "include/cef_values.h"

namespace Json {
class Value;
}  // namespace Json

namespace cef_webkit {

class JsonValueReader {
 public:
  // Deeper text is an error, never a crash: jsoncpp throws past this.
  static constexpr int kMaxDepth = 200;

  // `options` are cef_json_parser_options_t bits. Null on failure, with
  // `error` (when given) as "what at line L, column C".
  static CefRefPtr<CefValue> Parse(const std::string& text, int options, std::string* error);

 private:
  static bool ParseTree(const std::string& text, int options, Json::Value* root,
                        std::string* error);
  static void FillList(CefRefPtr<CefListValue> list, const Json::Value& array);
  static void FillDictionary(CefRefPtr<CefDictionaryValue> dictionary, const Json::Value& object);
};

}  // namespace cef_webkit
