/*
 * Writes a framework value as JSON text by way of a jsoncpp tree. Write turns the root into a
 * slot, and FromSlot then builds the tree, going down through FromList and FromDictionary, which
 * come back to it for each child one level deeper. On the way FromDouble raises the precision the
 * whole text needs, so the writer can be set up only after the tree is complete. A failure at any
 * depth fails the whole write and leaves the caller's string untouched.
 */
#include "services/JsonValueWriter.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "include/cef_parser.h"
#include "services/JsonValueReader.h"

namespace cef_webkit {

namespace {

using cef_framework::ValueSlot;

// The fewest significant digits (15..17) that read back as `value`.
unsigned DigitsFor(double value) {
  // Tries each precision by printing and reading back. 0.1 passes at 15 digits; 0.1 + 0.2 reads
  // back as 0.3 at 15 and 16, so it needs 17, which is enough for any finite double.
  char buffer[32];
  for (int digits = 15; digits < 17; ++digits) {
    std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) return static_cast<unsigned>(digits);
  }
  return 17;
}

// A child as its container holds it: containers by reference, not copied
// (GetValue would copy them).
template <typename Container, typename Key>
ValueSlot SlotOf(Container container, const Key& key) {
  ValueSlot slot;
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
    // Null, binary and invalid carry no payload here; FromSlot settles them by type alone.
    default:
      break;
  }
  return slot;
}

// For the root, which has no container to ask. Every field is read, but FromSlot uses only the one
// that matches the type.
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

bool JsonValueWriter::Write(CefRefPtr<CefValue> node, int options, std::string* json) {
  if (!node) return false;
  JsonValueWriter writer(options);
  Json::Value root;
  if (!writer.FromSlot(SlotOf(node), 0, &root)) return false;

  const bool pretty = (options & JSON_WRITER_PRETTY_PRINT) != 0;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = pretty ? "   " : "";
  // ": " between a name and its value when pretty, ":" otherwise.
  builder["enableYAMLCompatibility"] = pretty;
  builder["emitUTF8"] = true;
  // Read after FromSlot has visited every double; set earlier it would still be 15.
  builder["precision"] = writer.precision_;
  builder["precisionType"] = "significant";
  *json = Json::writeString(builder, root);
  if (pretty) *json += '\n';
  return true;
}

// The root has depth 0, so depths 0 to 199 pass and a value at depth 200 fails the write. This
// also bounds the recursion.
bool JsonValueWriter::FromSlot(const ValueSlot& slot, int depth, Json::Value* out) {
  // The reader counts every value, scalars too, against its limit.
  if (depth >= JsonValueReader::kMaxDepth) return false;
  switch (slot.type) {
    case VTYPE_NULL:
      *out = Json::Value(Json::nullValue);
      return true;
    case VTYPE_BOOL:
      *out = slot.bool_value;
      return true;
    case VTYPE_INT:
      *out = slot.int_value;
      return true;
    case VTYPE_DOUBLE:
      *out = FromDouble(slot.double_value);
      return true;
    case VTYPE_STRING:
      *out = slot.string_value.ToString();
      return true;
    case VTYPE_LIST:
      return FromList(slot.list, depth, out);
    case VTYPE_DICTIONARY:
      return FromDictionary(slot.dictionary, depth, out);
    case VTYPE_BINARY:
    case VTYPE_INVALID:
      break;
  }
  return false;
}

bool JsonValueWriter::FromList(CefRefPtr<CefListValue> list, int depth, Json::Value* out) {
  if (!list) return false;
  *out = Json::Value(Json::arrayValue);
  const size_t size = list->GetSize();
  for (size_t i = 0; i < size; ++i) {
    const ValueSlot element = SlotOf(list, i);
    // A left-out element leaves no gap: 1, binary, 2 becomes [1,2], so later elements move down.
    if (Omitted(element.type)) continue;
    Json::Value written;
    if (!FromSlot(element, depth + 1, &written)) return false;
    out->append(std::move(written));
  }
  return true;
}

bool JsonValueWriter::FromDictionary(CefRefPtr<CefDictionaryValue> dictionary, int depth,
                                     Json::Value* out) {
  if (!dictionary) return false;
  *out = Json::Value(Json::objectValue);
  CefDictionaryValue::KeyList keys;
  dictionary->GetKeys(keys);
  for (const CefString& key : keys) {
    const ValueSlot member = SlotOf(dictionary, key);
    // Removed by another thread since GetKeys.
    if (member.type == VTYPE_INVALID || Omitted(member.type)) continue;
    // The index operator creates the member and the child is written straight into it. After a
    // failure a partial tree remains, which Write drops.
    if (!FromSlot(member, depth + 1, &(*out)[key.ToString()])) return false;
  }
  return true;
}

Json::Value JsonValueWriter::FromDouble(double value) {
  // JSON has no infinities or NaN.
  if (!std::isfinite(value)) return Json::Value(Json::nullValue);
  // Below 1e15 a whole double converts to a 64-bit integer exactly. With the option set 5.0
  // becomes the integer 5, while 1e15 stays a double.
  const bool integral = std::floor(value) == value && std::fabs(value) < 1e15;
  if (integral && (options_ & JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION)) {
    return Json::Value(static_cast<Json::Int64>(value));
  }
  // Only ever rises. After 0.1 and 0.1 + 0.2 it is 17, and 0.1 is then written with 17 digits too.
  precision_ = std::max(precision_, DigitsFor(value));
  return Json::Value(value);
}

bool JsonValueWriter::Omitted(cef_value_type_t type) const {
  return type == VTYPE_BINARY && (options_ & JSON_WRITER_OMIT_BINARY_VALUES);
}

}  // namespace cef_webkit
