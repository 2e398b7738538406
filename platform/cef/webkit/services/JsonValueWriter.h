// Framework values to JSON text, over jsoncpp's writer. Any thread.
#pragma once

#include <string>

#include "framework/services/ValueSlot.h"
#include "include/cef_values.h"

namespace Json {
class Value;
}  // namespace Json

namespace cef_webkit {

class JsonValueWriter {
 public:
  // `options` are cef_json_writer_options_t bits. False for a null node, a
  // binary value unless binaries are omitted, or nesting past the reader's
  // limit.
  static bool Write(CefRefPtr<CefValue> node, int options, std::string* json);

 private:
  explicit JsonValueWriter(int options) : options_(options) {}

  bool FromSlot(const cef_framework::ValueSlot& slot, int depth, Json::Value* out);
  bool FromList(CefRefPtr<CefListValue> list, int depth, Json::Value* out);
  bool FromDictionary(CefRefPtr<CefDictionaryValue> dictionary, int depth, Json::Value* out);
  Json::Value FromDouble(double value);
  bool Omitted(cef_value_type_t type) const;

  const int options_;
  // jsoncpp writes every double of a text with one precision: the least of
  // 15..17 significant digits that reads each of them back exactly.
  unsigned precision_ = 15;
};

}  // namespace cef_webkit
