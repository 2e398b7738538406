/*
 * Turns nested lists and dictionaries into bytes and back by recursion. A list is its count
 * followed by its entries; a dictionary also puts each key before its entry. WriteEntry and
 * ReadEntry handle one typed value for both containers and call back into ValueWire for nested
 * ones, passing the depth along. Any failure while reading gives up the whole value, so callers
 * get a complete container or null.
 */
#include "framework/browser/ValueWire.h"


#include "framework/browser/ValueFactory.h"

namespace cef_framework {

namespace {

// Past the frame limit anyway; refuses absurd counts before looping.
constexpr uint32_t kMaxEntries = 1u << 22;

// `key` is an index for lists and a string for dictionaries. The nested writers come in as
// pointers because they are private to ValueWire and this is a free function. A null value has no
// content, so its type byte is the whole entry.
template <typename Container, typename Key>
void WriteEntry(WireWriter& out, Container container, const Key& key, int depth,
                void (*write_list)(WireWriter&, CefRefPtr<CefListValue>, int),
                void (*write_dictionary)(WireWriter&, CefRefPtr<CefDictionaryValue>, int),
                void (*write_binary)(WireWriter&, CefRefPtr<CefBinaryValue>)) {
  const cef_value_type_t type = container->GetType(key);
  out.U8(static_cast<uint8_t>(type));
  switch (type) {
    case VTYPE_BOOL:
      out.Bool(container->GetBool(key));
      break;
    case VTYPE_INT:
      out.I32(container->GetInt(key));
      break;
    case VTYPE_DOUBLE:
      out.Double(container->GetDouble(key));
      break;
    case VTYPE_STRING:
      out.Text(container->GetString(key).ToString());
      break;
    case VTYPE_BINARY:
      write_binary(out, container->GetBinary(key));
      break;
    case VTYPE_DICTIONARY:
      write_dictionary(out, container->GetDictionary(key), depth + 1);
      break;
    case VTYPE_LIST:
      write_list(out, container->GetList(key), depth + 1);
      break;
    default:
      break;
  }
}

// Content must be read in the same order and width as WriteEntry wrote it. False means that the
// bytes ran out, a nested value was refused, or the container did not accept the value.
template <typename Container, typename Key>
bool ReadEntry(WireReader& in, Container container, const Key& key, int depth,
               CefRefPtr<CefListValue> (*read_list)(WireReader&, int),
               CefRefPtr<CefDictionaryValue> (*read_dictionary)(WireReader&, int),
               CefRefPtr<CefBinaryValue> (*read_binary)(WireReader&)) {
  uint8_t type = 0;
  if (!in.U8(&type)) return false;
  switch (type) {
    case VTYPE_NULL:
      return container->SetNull(key);
    case VTYPE_BOOL: {
      bool value = false;
      return in.Bool(&value) && container->SetBool(key, value);
    }
    case VTYPE_INT: {
      int32_t value = 0;
      return in.I32(&value) && container->SetInt(key, value);
    }
    case VTYPE_DOUBLE: {
      double value = 0;
      return in.Double(&value) && container->SetDouble(key, value);
    }
    case VTYPE_STRING: {
      std::string value;
      return in.Text(&value) && container->SetString(key, CefString(value));
    }
    case VTYPE_BINARY: {
      CefRefPtr<CefBinaryValue> value = read_binary(in);
      return value && container->SetBinary(key, value);
    }
    case VTYPE_DICTIONARY: {
      CefRefPtr<CefDictionaryValue> value = read_dictionary(in, depth + 1);
      return value && container->SetDictionary(key, value);
    }
    case VTYPE_LIST: {
      CefRefPtr<CefListValue> value = read_list(in, depth + 1);
      return value && container->SetList(key, value);
    }
    // Without a known type the length of the content is unknown, so the entries after it could not
    // be found either.
    default:
      return false;
  }
}

}  // namespace

// Before C++17 a static constexpr member needs this definition if it is used by reference or
// address.
constexpr int ValueWire::kMaxDepth;

void ValueWire::WriteList(WireWriter& out, CefRefPtr<CefListValue> list) {
  WriteListAt(out, list, 0);
}

void ValueWire::WriteDictionary(WireWriter& out, CefRefPtr<CefDictionaryValue> dictionary) {
  WriteDictionaryAt(out, dictionary, 0);
}

CefRefPtr<CefListValue> ValueWire::ReadList(WireReader& in) { return ReadListAt(in, 0); }

CefRefPtr<CefDictionaryValue> ValueWire::ReadDictionary(WireReader& in) {
  return ReadDictionaryAt(in, 0);
}

// The top list has depth 0. One at depth 31 still writes its entries, while one at depth 32 writes
// count 0. The reader accepts depth 32, so the cut-off list is read back as empty instead of
// failing the whole value.
void ValueWire::WriteListAt(WireWriter& out, CefRefPtr<CefListValue> list, int depth) {
  // Deeper nesting than the reader takes is cut off as empty.
  const uint32_t size = (list && depth < kMaxDepth) ? static_cast<uint32_t>(list->GetSize()) : 0;
  out.U32(size);
  for (uint32_t i = 0; i < size; ++i) {
    // The cast makes the index a size_t, the index type of the list's accessors.
    WriteEntry(out, list, static_cast<size_t>(i), depth, &ValueWire::WriteListAt,
               &ValueWire::WriteDictionaryAt, &ValueWire::WriteBinary);
  }
}

void ValueWire::WriteDictionaryAt(WireWriter& out, CefRefPtr<CefDictionaryValue> dictionary,
                                  int depth) {
  CefDictionaryValue::KeyList keys;
  // When this is skipped `keys` stays empty, so a null or too deeply nested dictionary is written
  // as count 0.
  if (dictionary && depth < kMaxDepth) dictionary->GetKeys(keys);
  out.U32(static_cast<uint32_t>(keys.size()));
  for (const CefString& key : keys) {
    out.Text(key.ToString());
    WriteEntry(out, dictionary, key, depth, &ValueWire::WriteListAt,
               &ValueWire::WriteDictionaryAt, &ValueWire::WriteBinary);
  }
}

CefRefPtr<CefListValue> ValueWire::ReadListAt(WireReader& in, int depth) {
  uint32_t size = 0;
  // Each entry takes at least its type byte, so a count above the bytes left cannot be true: 1000
  // entries with 10 bytes remaining is refused before a list is even created.
  if (depth > kMaxDepth || !in.U32(&size) || size > kMaxEntries || size > in.remaining()) {
    return nullptr;
  }
  CefRefPtr<CefListValue> list = NewListValue();
  for (uint32_t i = 0; i < size; ++i) {
    if (!ReadEntry(in, list, static_cast<size_t>(i), depth, &ValueWire::ReadListAt,
                   &ValueWire::ReadDictionaryAt, &ValueWire::ReadBinary)) {
      return nullptr;
    }
  }
  return list;
}

CefRefPtr<CefDictionaryValue> ValueWire::ReadDictionaryAt(WireReader& in, int depth) {
  uint32_t size = 0;
  if (depth > kMaxDepth || !in.U32(&size) || size > kMaxEntries || size > in.remaining()) {
    return nullptr;
  }
  CefRefPtr<CefDictionaryValue> dictionary = NewDictionaryValue();
  if (!dictionary) return nullptr;
  for (uint32_t i = 0; i < size; ++i) {
    std::string key;
    // The key precedes the type byte, as in WriteDictionaryAt; swapping the two reads would
    // misread everything after.
    if (!in.Text(&key)) return nullptr;
    if (!ReadEntry(in, dictionary, CefString(key), depth, &ValueWire::ReadListAt,
                   &ValueWire::ReadDictionaryAt, &ValueWire::ReadBinary)) {
      return nullptr;
    }
  }
  return dictionary;
}

// A null binary is written as zero bytes. The second resize trims the buffer to what GetData
// really copied, and the empty check avoids asking for data when there is none.
void ValueWire::WriteBinary(WireWriter& out, CefRefPtr<CefBinaryValue> binary) {
  std::string bytes;
  if (binary) {
    bytes.resize(binary->GetSize());
    if (!bytes.empty()) bytes.resize(binary->GetData(&bytes[0], bytes.size(), 0));
  }
  out.Text(bytes);
}

// Zero bytes give an empty binary rather than null, so a binary written as null comes back empty.
// Null is kept for a failed read.
CefRefPtr<CefBinaryValue> ValueWire::ReadBinary(WireReader& in) {
  std::string bytes;
  if (!in.Text(&bytes)) return nullptr;
  return NewBinaryValue(bytes.data(), bytes.size());
}

}  // namespace cef_framework
