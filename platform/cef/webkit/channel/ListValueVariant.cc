/*
 * Converts lists to GVariants and back by mutual recursion: the list and dictionary functions
 * handle containers and call the value functions for their items, which call them again for nested
 * ones. Writing replaces what it cannot express with null and still yields a full list. Reading is
 * strict: one unacceptable item makes its container null, and that failure travels up to
 * ListFromVariant.
 */
#include "channel/ListValueVariant.h"

#include <vector>

#include "framework/ListValueImpl.h"
#include "framework/services/BinaryValueImpl.h"
#include "framework/services/DictionaryValueImpl.h"
#include "framework/services/ValueImpl.h"

namespace cef_webkit {

namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 64;

GVariant* ValueToVariant(CefRefPtr<CefValue> value, int depth);

GVariant* DictionaryToVariant(CefRefPtr<CefDictionaryValue> dictionary, int depth) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  CefDictionaryValue::KeyList keys;
  if (dictionary) dictionary->GetKeys(keys);
  for (const CefString& key : keys) {
    // ValueToVariant returns a floating reference, which the builder takes over, so nothing is
    // released here. The "v" boxes the value, which lets entries of different types share one
    // array.
    g_variant_builder_add(&builder, "{sv}", key.ToString().c_str(),
                          ValueToVariant(dictionary->GetValue(key), depth + 1));
  }
  return g_variant_builder_end(&builder);
}

GVariant* ListToVariantAt(CefRefPtr<CefListValue> list, int depth) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
  const size_t size = list ? list->GetSize() : 0;
  for (size_t i = 0; i < size; ++i) {
    g_variant_builder_add(&builder, "v", ValueToVariant(list->GetValue(i), depth + 1));
  }
  return g_variant_builder_end(&builder);
}

GVariant* BinaryToVariant(CefRefPtr<CefBinaryValue> binary) {
  std::vector<unsigned char> bytes(binary ? binary->GetSize() : 0);
  // An empty or null binary skips the read and becomes an "ay" of length 0, not a null.
  if (!bytes.empty()) binary->GetData(bytes.data(), bytes.size(), 0);
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

// A maybe of type "mv" with no child, a type that no other value is written as.
GVariant* NullVariant() { return g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr); }

GVariant* ValueToVariant(CefRefPtr<CefValue> value, int depth) {
  // Items of the outermost list arrive with depth 1. Depth 64 is still written; at 65 a null takes
  // the value's place, and the rest of the list survives.
  if (!value || depth > kMaxDepth) return NullVariant();
  switch (value->GetType()) {
    case VTYPE_BOOL:
      return g_variant_new_boolean(value->GetBool());
    case VTYPE_INT:
      return g_variant_new_int32(value->GetInt());
    case VTYPE_DOUBLE:
      return g_variant_new_double(value->GetDouble());
    case VTYPE_STRING:
      return g_variant_new_string(value->GetString().ToString().c_str());
    case VTYPE_BINARY:
      return BinaryToVariant(value->GetBinary());
    case VTYPE_DICTIONARY:
      return DictionaryToVariant(value->GetDictionary(), depth);
    case VTYPE_LIST:
      return ListToVariantAt(value->GetList(), depth);
    default:
      return NullVariant();
  }
}

CefRefPtr<CefListValue> ListFromVariantAt(GVariant* variant, int depth);
CefRefPtr<CefDictionaryValue> DictionaryFromVariant(GVariant* variant, int depth);

// Sets `value` from one wrapped variant; false for a shape we never write.
bool ValueFromVariant(GVariant* variant, CefRefPtr<CefValue> value, int depth) {
  // The count here starts at 0 for the outermost items, one behind the writer's. The null written
  // at depth 65 is therefore read at 64 and accepted, while deeper input fails the whole
  // conversion.
  if (depth > kMaxDepth) return false;
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE_BOOLEAN)) {
    return value->SetBool(g_variant_get_boolean(variant));
  }
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE_INT32)) {
    return value->SetInt(g_variant_get_int32(variant));
  }
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE_DOUBLE)) {
    return value->SetDouble(g_variant_get_double(variant));
  }
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE_STRING)) {
    return value->SetString(g_variant_get_string(variant, nullptr));
  }
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const auto* data =
        static_cast<const unsigned char*>(g_variant_get_fixed_array(variant, &size, 1));
    // `data` points into the variant's own memory, so the bytes are copied into a vector that can
    // outlive it.
    return value->SetBinary(
        new cef_framework::BinaryValueImpl(std::vector<unsigned char>(data, data + size)));
  }
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE("a{sv}"))) {
    CefRefPtr<CefDictionaryValue> dictionary = DictionaryFromVariant(variant, depth + 1);
    return dictionary && value->SetDictionary(dictionary);
  }
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE("av"))) {
    CefRefPtr<CefListValue> list = ListFromVariantAt(variant, depth + 1);
    return list && value->SetList(list);
  }
  // The child count matters: a maybe that holds a value has the same type but is refused, as are
  // types not tested above, such as a 64-bit integer.
  if (g_variant_is_of_type(variant, G_VARIANT_TYPE("mv")) && g_variant_n_children(variant) == 0) {
    return value->SetNull();
  }
  return false;
}

CefRefPtr<CefDictionaryValue> DictionaryFromVariant(GVariant* variant, int depth) {
  CefRefPtr<CefDictionaryValue> dictionary = new cef_framework::DictionaryValueImpl();
  GVariantIter iter;
  g_variant_iter_init(&iter, variant);
  const gchar* key = nullptr;
  GVariant* child = nullptr;
  // "&s" lends the key from the variant's memory, so it is not freed. "v" gives a new reference
  // per entry, which has to be released before the early return as well.
  while (g_variant_iter_next(&iter, "{&sv}", &key, &child)) {
    CefRefPtr<CefValue> value = new cef_framework::ValueImpl();
    const bool ok = ValueFromVariant(child, value, depth);
    g_variant_unref(child);
    if (!ok) return nullptr;
    dictionary->SetValue(key, value);
  }
  return dictionary;
}

CefRefPtr<CefListValue> ListFromVariantAt(GVariant* variant, int depth) {
  CefRefPtr<CefListValue> list = new cef_framework::ListValueImpl();
  const gsize size = g_variant_n_children(variant);
  for (gsize i = 0; i < size; ++i) {
    // An "av" child is itself a box of type "v", so two steps reach the value. Both return
    // references owned here, and both are released before `ok` is looked at.
    GVariant* boxed = g_variant_get_child_value(variant, i);
    GVariant* child = g_variant_get_variant(boxed);
    CefRefPtr<CefValue> value = new cef_framework::ValueImpl();
    const bool ok = ValueFromVariant(child, value, depth);
    g_variant_unref(child);
    g_variant_unref(boxed);
    if (!ok) return nullptr;
    list->SetValue(i, value);
  }
  return list;
}

}  // namespace

GVariant* ListToVariant(CefRefPtr<CefListValue> list) { return ListToVariantAt(list, 0); }

CefRefPtr<CefListValue> ListFromVariant(GVariant* variant) {
  // The type check has to come first, because the loop below unboxes children as variants. The
  // caller keeps its reference to `variant`.
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("av"))) return nullptr;
  return ListFromVariantAt(variant, 0);
}

}  // namespace cef_webkit
