/*
 * Turns JSON text into framework values in three passes. StrictnessError scans the raw text first,
 * ParseTree then builds a jsoncpp tree, and FillList and FillDictionary walk that tree, calling
 * each other for nested containers. Failures from the first two passes share jsoncpp's message
 * layout, so Reword can turn either into one line for the caller.
 */
#include "framework/services/JsonReader.h"

#include <json/json.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "framework/ListValueImpl.h"
#include "framework/services/DictionaryValueImpl.h"
#include "framework/services/ValueImpl.h"
#include "include/cef_parser.h"

namespace cef_framework {

namespace {

// Scalars only; containers are filled in place by the callers.
ValueSlot ScalarSlot(const Json::Value& node) {
  switch (node.type()) {
    case Json::booleanValue:
      return ValueSlot::Bool(node.asBool());
    case Json::intValue:
    case Json::uintValue:
      // A whole number outside the range of int becomes a double: 2147483647 stays an int,
      // 2147483648 does not.
      return node.isInt() ? ValueSlot::Int(node.asInt()) : ValueSlot::Double(node.asDouble());
    case Json::realValue:
      return ValueSlot::Double(node.asDouble());
    case Json::stringValue:
      return ValueSlot::String(node.asString());
    default:
      return ValueSlot::Null();
  }
}

}  // namespace

CefRefPtr<CefValue> JsonReader::Parse(const std::string& text, int options, std::string* error) {
  Json::Value root;
  std::string errors = StrictnessError(text);
  // The parser runs only when the scan found nothing, so errors holds the message of one pass.
  if (!errors.empty() || !ParseTree(text, options, &root, &errors)) {
    if (error) *error = Reword(errors);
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

bool JsonReader::ParseTree(const std::string& text, int options, Json::Value* root,
                           std::string* errors) {
  Json::CharReaderBuilder builder;
  // Must come first: it resets the settings that the lines below then adjust.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // RFC 8259 allows any value at the top and repeated names (the last wins).
  builder["strictRoot"] = false;
  builder["rejectDupKeys"] = false;
  builder["allowTrailingCommas"] = (options & JSON_PARSER_ALLOW_TRAILING_COMMAS) != 0;
  // Also bounds the recursion of the Fill methods, which walk the tree built here.
  builder["stackLimit"] = kMaxDepth;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    // Syntax errors come back as false with errors filled in; excessive nesting arrives as an
    // exception.
    return reader->parse(text.data(), text.data() + text.size(), root, errors);
  } catch (const Json::Exception&) {
    // The only throw left in strict mode: nesting past the stack limit.
    *errors = "* Line 1, Column 1\n  nesting deeper than " + std::to_string(kMaxDepth) + " levels\n";
    return false;
  }
}

// A single pass that tracks just whether it is inside a string and where it is. Other mistakes,
// such as a missing bracket, are left to jsoncpp. Columns start at 1 and count bytes, so a
// two-byte character advances them by two.
std::string JsonReader::StrictnessError(const std::string& text) {
  size_t line = 1;
  size_t column = 1;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i, ++column) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    auto where = [&line, &column] {
      return "* Line " + std::to_string(line) + ", Column " + std::to_string(column);
    };
    if (in_string) {
      // Skips the escaped byte too, so the quote in \" does not end the string. A backslash at the
      // very end simply ends the loop, leaving the unterminated string to the parser.
      if (c == '\\') {
        ++i;
        ++column;
      } else if (c == '"') {
        in_string = false;
      } else if (c < 0x20) {
        return where() + "\n  control character in a string\n";
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '\n') {
      ++line;
      // The loop's own increment makes this 1 for the first byte of the new line.
      column = 0;
    } else if (c == '-' || std::isdigit(c)) {
      // Takes the longest run of characters that occur in numbers, so "1-2" is judged as one token
      // and refused instead of passing as two good ones.
      const size_t end = text.find_first_not_of("0123456789+-.eE", i);
      const std::string token = text.substr(i, end == std::string::npos ? end : end - i);
      if (!IsRfcNumber(token)) return where() + "\n  malformed number '" + token + "'\n";
      // One less than the length, because the loop steps once more.
      column += token.size() - 1;
      i += token.size() - 1;
    }
  }
  return std::string();
}

// Walks the grammar from left to right and accepts only if that uses up the token.
bool JsonReader::IsRfcNumber(const std::string& token) {
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  size_t i = 0;
  // Steps over a run of digits and returns how many there were, so zero means that a required
  // digit is missing.
  auto digits = [&token, &i] {
    const size_t start = i;
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) ++i;
    return i - start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  // A leading zero stands alone: for "01" i stops at 1 while the size is 2, so the last test
  // refuses it.
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == token.size();
}

std::string JsonReader::Reword(const std::string& errors) {
  // "* Line L, Column C\n  what happened\n..." -> "what happened at line L, column C".
  size_t line = 0;
  size_t column = 0;
  if (std::sscanf(errors.c_str(), "* Line %zu, Column %zu", &line, &column) != 2) {
    // Text in another layout is passed on unchanged, so no information is lost.
    return errors.empty() ? std::string("malformed JSON") : errors;
  }
  const size_t start = errors.find('\n');
  std::string what = start == std::string::npos ? std::string() : errors.substr(start + 1);
  // Keeps the first line of the description; further errors in the same text are dropped.
  what = what.substr(0, what.find('\n'));
  while (!what.empty() && (what.front() == ' ')) what.erase(0, 1);
  while (!what.empty() && (what.back() == '.' || what.back() == ' ')) what.pop_back();
  if (what.empty()) what = "malformed JSON";
  return what + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

void JsonReader::FillList(CefRefPtr<CefListValue> list, const Json::Value& array) {
  list->SetSize(array.size());
  for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
    const Json::Value& element = array[i];
    if (element.isArray()) {
      // Stored empty, then filled through the stored child: nothing is copied.
      list->SetList(i, new ListValueImpl());
      // Works because GetList returns the stored child. Filling a copy would leave the stored list
      // empty.
      FillList(list->GetList(i), element);
    } else if (element.isObject()) {
      list->SetDictionary(i, new DictionaryValueImpl());
      FillDictionary(list->GetDictionary(i), element);
    } else {
      CefRefPtr<ValueImpl> scalar = new ValueImpl();
      // A slot cannot be passed to the list directly, so it travels inside a value object.
      scalar->Assign(ScalarSlot(element));
      list->SetValue(i, scalar);
    }
  }
}

void JsonReader::FillDictionary(CefRefPtr<CefDictionaryValue> dictionary,
                                const Json::Value& object) {
  // Repeated names were already merged by the parser, so each key turns up once here.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const CefString key = it.name();
    const Json::Value& member = *it;
    if (member.isArray()) {
      // Storing the child while it is empty matters: SetList goes through ListCopy, so a child
      // filled beforehand would be copied again at each level of nesting.
      dictionary->SetList(key, new ListValueImpl());
      FillList(dictionary->GetList(key), member);
    } else if (member.isObject()) {
      dictionary->SetDictionary(key, new DictionaryValueImpl());
      FillDictionary(dictionary->GetDictionary(key), member);
    } else {
      CefRefPtr<ValueImpl> scalar = new ValueImpl();
      scalar->Assign(ScalarSlot(member));
      dictionary->SetValue(key, scalar);
    }
  }
}

}  // namespace cef_framework
