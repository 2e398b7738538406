/*
 * Turns JSON text into a framework value in three steps: jsoncpp builds its tree, the strictness
 * check goes over the same text, and the tree is then rebuilt as framework lists, dictionaries and
 * scalars. Parse drives the steps and gives up at the first failure, before a framework value
 * exists. FillList and FillDictionary call each other for nested containers, and ParseTree's depth
 * limit is what bounds that recursion. Nothing is shared between calls.
 */
#include "services/JsonValueReader.h"

#include <json/json.h>

#include <cstdio>
#include <memory>

#include "framework/ListValueImpl.h"
#include "framework/services/DictionaryValueImpl.h"
#include "framework/services/ValueImpl.h"
#include "include/cef_parser.h"
#include "services/JsonStrictness.h"

namespace cef_webkit {

namespace {

using cef_framework::DictionaryValueImpl;
using cef_framework::ListValueImpl;
using cef_framework::ValueImpl;
using cef_framework::ValueSlot;

// Scalars only; containers are filled in place by the callers.
ValueSlot ScalarSlot(const Json::Value& node) {
  switch (node.type()) {
    case Json::booleanValue:
      return ValueSlot::Bool(node.asBool());
    // Signed and unsigned take one path and isInt decides by range: 7 stays an int, while
    // 3000000000 does not fit and becomes the double 3000000000.0.
    case Json::intValue:
    case Json::uintValue:
      // Past an int the framework keeps a double.
      return node.isInt() ? ValueSlot::Int(node.asInt()) : ValueSlot::Double(node.asDouble());
    case Json::realValue:
      return ValueSlot::Double(node.asDouble());
    case Json::stringValue:
      return ValueSlot::String(node.asString());
    // Lists and objects would end here as null too, so callers test isArray and isObject before
    // they ask for a scalar.
    default:
      return ValueSlot::Null();
  }
}

CefRefPtr<CefValue> ScalarValue(const Json::Value& node) {
  CefRefPtr<ValueImpl> value = new ValueImpl();
  value->Assign(ScalarSlot(node));
  return value;
}

// jsoncpp's "* Line 1, Column 6\n  Syntax error: ...\n..." as one line:
// "Syntax error: ... at line 1, column 6".
std::string Reword(const std::string& errors) {
  size_t line = 0;
  size_t column = 0;
  // Reads the position of the first error. Text in another shape is passed on as it came, so a
  // message is not lost.
  if (std::sscanf(errors.c_str(), "* Line %zu, Column %zu", &line, &column) != 2) {
    return errors.empty() ? std::string("malformed JSON") : errors;
  }
  const size_t start = errors.find('\n');
  std::string what = start == std::string::npos ? std::string() : errors.substr(start + 1);
  // Keeps only the line after the position; further lines and later errors are dropped.
  what = what.substr(0, what.find('\n'));
  const size_t first = what.find_first_not_of(' ');
  what = first == std::string::npos ? std::string() : what.substr(first);
  while (!what.empty() && (what.back() == '.' || what.back() == ' ')) what.pop_back();
  // Parse takes an empty failure for success, so a failure needs some text.
  if (what.empty()) what = "malformed JSON";
  return what + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

CefRefPtr<CefValue> JsonValueReader::Parse(const std::string& text, int options,
                                           std::string* error) {
  Json::Value root;
  std::string failure;
  // The strictness check relies on text jsoncpp accepted, so it runs only then. Its empty answer
  // leaves `failure` empty, which means success below.
  if (ParseTree(text, options, &root, &failure)) failure = JsonStrictness::Check(text);
  if (!failure.empty()) {
    if (error) *error = failure;
    return nullptr;
  }

  // The filled container goes into the value as it is, without a copy.
  ValueSlot slot;
  if (root.isArray()) {
    slot.type = VTYPE_LIST;
    slot.list = new ListValueImpl();
    FillList(slot.list, root);
  } else if (root.isObject()) {
    slot.type = VTYPE_DICTIONARY;
    slot.dictionary = new DictionaryValueImpl();
    FillDictionary(slot.dictionary, root);
  } else {
    slot = ScalarSlot(root);
  }
  CefRefPtr<ValueImpl> value = new ValueImpl();
  value->Assign(slot);
  return value;
}

bool JsonValueReader::ParseTree(const std::string& text, int options, Json::Value* root,
                                std::string* error) {
  Json::CharReaderBuilder builder;
  // Must come before the settings below: it replaces them all, and would put back the strict
  // values for the root, duplicate names and commas.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // RFC 8259 allows any value at the top and repeated names (the last wins).
  builder["strictRoot"] = false;
  builder["rejectDupKeys"] = false;
  builder["allowTrailingCommas"] = (options & JSON_PARSER_ALLOW_TRAILING_COMMAS) != 0;
  builder["stackLimit"] = kMaxDepth;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), root, &errors)) return true;
    *error = Reword(errors);
  } catch (const Json::Exception&) {
    // Strict mode throws only past the stack limit.
    *error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
  }
  return false;
}

void JsonValueReader::FillList(CefRefPtr<CefListValue> list, const Json::Value& array) {
  // Sizing first gives each index a place before it is set.
  list->SetSize(array.size());
  for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
    const Json::Value& element = array[i];
    if (element.isArray()) {
      // Stored empty, then filled through the stored child: nothing is copied.
      list->SetList(i, new ListValueImpl());
      // Fetches the child back from the list, so the filling reaches the object the list holds.
      FillList(list->GetList(i), element);
    } else if (element.isObject()) {
      list->SetDictionary(i, new DictionaryValueImpl());
      FillDictionary(list->GetDictionary(i), element);
    } else {
      list->SetValue(i, ScalarValue(element));
    }
  }
}

void JsonValueReader::FillDictionary(CefRefPtr<CefDictionaryValue> dictionary,
                                     const Json::Value& object) {
  // jsoncpp has already merged repeated names and walks an object in the order of its names, so
  // members arrive sorted and not as the text had them.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const CefString key = it.name();
    const Json::Value& member = *it;
    if (member.isArray()) {
      // Same order as in FillList: store the empty child, fetch it back, then fill it.
      dictionary->SetList(key, new ListValueImpl());
      FillList(dictionary->GetList(key), member);
    } else if (member.isObject()) {
      dictionary->SetDictionary(key, new DictionaryValueImpl());
      FillDictionary(dictionary->GetDictionary(key), member);
    } else {
      dictionary->SetValue(key, ScalarValue(member));
    }
  }
}

}  // namespace cef_webkit
