// Framework values to JSON text.
#pragma once

#include <string>

#include "framework/services/ValueSlot.h"
#include "include/cef_values.h"

namespace cef_framework {

class JsonWriter {
 public:
  // `options` are cef_json_writer_options_t bits. False for a null node, a
  // binary value unless binaries are omitted, or nesting past the limit.
  static bool Write(CefRefPtr<CefValue> node, int options, std::string* json);

 private:
  explicit JsonWriter(int options) : options_(options) {}

  bool WriteSlot(const ValueSlot& slot, int depth);
  bool WriteList(CefRefPtr<CefListValue> list, int depth);
  bool WriteDictionary(CefRefPtr<CefDictionaryValue> dictionary, int depth);
  void WriteDouble(double value);
  void WriteString(const std::string& text);
  // Before an element at `depth`: a comma after the first, and the indent.
  void Separate(bool first, int depth);
  void CloseContainer(bool empty, int depth, char bracket);
  bool Omitted(cef_value_type_t type) const;
  bool Pretty() const;

  const int options_;
  std::string out_;
};

}  // namespace cef_framework
