/*
 * Writes a value tree as JSON text by recursion, appending to out_. SlotOf reads a value or one
 * entry of a container into a ValueSlot, WriteSlot chooses the form by type, and the list and
 * dictionary writers return to WriteSlot one level deeper. A failure at any depth ends the whole
 * write, and the caller's string is touched only on success.
 */
#include "framework/services/JsonWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/services/JsonReader.h"
#include "framework/services/ValueSlot.h"
#include "include/cef_parser.h"

namespace cef_framework {

namespace {
// One level of pretty-printed nesting.
const char kIndent[] = "   ";
}  // namespace

namespace {

// The children are the containers' own, not copies: writing copies nothing.
template <typename Container, typename Key>
ValueSlot SlotOf(Container container, const Key& key) {
  ValueSlot slot;
  // The type is read first and decides which getter is called. Null, binary and invalid entries
  // carry their type alone, which is enough for WriteSlot to write or refuse them.
  slot.type = container->GetType(key);
  switch (slot.type) {
    case VTYPE_BOOL:
      slot.bool_value = container->GetBool(key);
      break;
    case VTYPE_INT:
      slot.int_value = container->GetInt(key);
      break;
    case VTYPE_DOUBLE:
      slot.double_value = container->GetDouble(key);
      break;
    case VTYPE_STRING:
      slot.string_value = container->GetString(key);
      break;
    case VTYPE_LIST:
      slot.list = container->GetList(key);
      break;
    case VTYPE_DICTIONARY:
      slot.dictionary = container->GetDictionary(key);
      break;
    default:
      break;
  }
  return slot;
}

// Reads through each getter without looking at the type, as WriteSlot uses just the field that the
// type selects.
ValueSlot SlotOf(CefRefPtr<CefValue> value) {
  ValueSlot slot;
  slot.type = value->GetType();
  slot.bool_value = value->GetBool();
  slot.int_value = value->GetInt();
  slot.double_value = value->GetDouble();
  slot.string_value = value->GetString();
  slot.list = value->GetList();
  slot.dictionary = value->GetDictionary();
  return slot;
}

}  // namespace

bool JsonWriter::Write(CefRefPtr<CefValue> node, int options, std::string* json) {
  if (!node) return false;
  JsonWriter writer(options);
  // On failure the partial text goes away with the writer.
  if (!writer.WriteSlot(SlotOf(node), 0)) return false;
  if (writer.Pretty()) writer.out_ += '\n';
  // json must not be null; its previous content is replaced, not appended to.
  json->swap(writer.out_);
  return true;
}

// The root is at depth 0 and its elements at depth 1. With kMaxDepth at 200, depths 0 to 199 are
// written, so a number inside 200 nested lists is refused.
bool JsonWriter::WriteSlot(const ValueSlot& slot, int depth) {
  // What the reader refuses is not written: it counts scalars too.
  if (depth >= JsonReader::kMaxDepth) return false;
  switch (slot.type) {
    case VTYPE_NULL:
      out_ += "null";
      return true;
    case VTYPE_BOOL:
      out_ += slot.bool_value ? "true" : "false";
      return true;
    case VTYPE_INT:
      out_ += std::to_string(slot.int_value);
      return true;
    case VTYPE_DOUBLE:
      WriteDouble(slot.double_value);
      return true;
    case VTYPE_STRING:
      WriteString(slot.string_value.ToString());
      return true;
    case VTYPE_LIST:
      return WriteList(slot.list, depth);
    case VTYPE_DICTIONARY:
      return WriteDictionary(slot.dictionary, depth);
    // Binary has no JSON form. Unless the option leaves it out beforehand, one binary value makes
    // the whole write fail.
    case VTYPE_BINARY:
    case VTYPE_INVALID:
      break;
  }
  return false;
}

bool JsonWriter::WriteList(CefRefPtr<CefListValue> list, int depth) {
  // The type and the child come from separate calls, so the child may be missing if another thread
  // replaced the entry in between.
  if (!list) return false;
  out_ += '[';
  // Tracks whether something was written, not the index: a list of a binary and 1, with binaries
  // omitted, becomes [1] without a stray comma.
  bool first = true;
  const size_t size = list->GetSize();
  for (size_t i = 0; i < size; ++i) {
    const ValueSlot element = SlotOf(list, i);
    if (Omitted(element.type)) continue;
    Separate(first, depth + 1);
    first = false;
    if (!WriteSlot(element, depth + 1)) return false;
  }
  CloseContainer(first, depth, ']');
  return true;
}

bool JsonWriter::WriteDictionary(CefRefPtr<CefDictionaryValue> dictionary, int depth) {
  if (!dictionary) return false;
  out_ += '{';
  CefDictionaryValue::KeyList keys;
  // Keys are fetched up front and the values one by one, so the dictionary is not locked during
  // the write and may change meanwhile.
  dictionary->GetKeys(keys);
  bool first = true;
  for (const CefString& key : keys) {
    const ValueSlot member = SlotOf(dictionary, key);
    // Removed by another thread since GetKeys.
    if (member.type == VTYPE_INVALID) continue;
    if (Omitted(member.type)) continue;
    Separate(first, depth + 1);
    first = false;
    WriteString(key.ToString());
    out_ += Pretty() ? ": " : ":";
    if (!WriteSlot(member, depth + 1)) return false;
  }
  CloseContainer(first, depth, '}');
  return true;
}

void JsonWriter::WriteDouble(double value) {
  // JSON has no infinities or NaN.
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  // Below 1e15 a whole double is exact and fits a long long, so the cast loses no digits.
  const bool integral = std::floor(value) == value && std::fabs(value) < 1e15;
  // With this option 2.0 is written as 2 and reads back as an int; without it the text is 2.0.
  if (integral && (options_ & JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION)) {
    out_ += std::to_string(static_cast<long long>(value));
    return;
  }
  // The shortest text that reads back as the same number.
  char buffer[32];
  // Fifteen digits suffice for 0.1, while the sum 0.1 + 0.2 needs seventeen, 0.30000000000000004.
  // Seventeen digits identify a double uniquely, so the loop ends with a faithful text.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  std::string text = buffer;
  // Keeps the double a double when read back: "1.0", not "1".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  out_ += text;
}

void JsonWriter::WriteString(const std::string& text) {
  out_ += '"';
  // Unsigned, so bytes of 0x80 and above do not count as control characters; multi-byte UTF-8
  // passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04X", c);
          out_ += escaped;
        } else {
          out_ += static_cast<char>(c);
        }
    }
  }
  out_ += '"';
}

// Called before each element, with the element's depth. Pretty output of [1,2] has 1 and 2 on
// lines of their own, indented one level.
void JsonWriter::Separate(bool first, int depth) {
  if (!first) out_ += ',';
  if (!Pretty()) return;
  out_ += '\n';
  for (int i = 0; i < depth; ++i) out_ += kIndent;
}

// Takes the container's own depth, so the bracket lines up with the line that opened it. An empty
// container stays on one line, as [] or {}.
void JsonWriter::CloseContainer(bool empty, int depth, char bracket) {
  if (Pretty() && !empty) {
    out_ += '\n';
    for (int i = 0; i < depth; ++i) out_ += kIndent;
  }
  out_ += bracket;
}

bool JsonWriter::Omitted(cef_value_type_t type) const {
  return type == VTYPE_BINARY && (options_ & JSON_WRITER_OMIT_BINARY_VALUES);
}

bool JsonWriter::Pretty() const { return (options_ & JSON_WRITER_PRETTY_PRINT) != 0; }

}  // namespace cef_framework
