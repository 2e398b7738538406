// Values of the framework: lists and dictionaries of typed values, and single
// values of any type. They carry process messages. Containers keep copies of
// what is stored in them; the getters for binaries, dictionaries and lists
// return the stored child itself, so changes through it show in the
// container. Every object may be used from any thread.
#pragma once

#include <vector>

#include "include/cef_base.h"

class CefBinaryValue;
class CefDictionaryValue;
class CefListValue;
class CefValue;

class CefListValue : public virtual CefBaseRefCounted {
 public:
  // Null when the framework is not loaded.
  static CefRefPtr<CefListValue> Create();

  virtual bool IsValid() = 0;
  virtual size_t GetSize() = 0;
  // Growing adds null values; shrinking drops the tail.
  virtual bool SetSize(size_t size) = 0;
  // VTYPE_INVALID past the end.
  virtual cef_value_type_t GetType(size_t index) = 0;

  // Getters return the empty value for another type or an index past the end.
  virtual CefString GetString(size_t index) = 0;
  virtual int GetInt(size_t index) = 0;
  virtual bool GetBool(size_t index) = 0;

  // Setting past the end grows the list with null values.
  virtual bool SetString(size_t index, const CefString& value) = 0;
  virtual bool SetInt(size_t index, int value) = 0;
  virtual bool SetBool(size_t index, bool value) = 0;

  // True when the lists hold equal values of equal types.
  virtual bool IsEqual(CefRefPtr<CefListValue> that) = 0;
  // The same object.
  virtual bool IsSame(CefRefPtr<CefListValue> that) = 0;
  // Setters fail on a read-only list (one a received message carries).
  virtual bool IsReadOnly() = 0;
  // A deep copy, writable.
  virtual CefRefPtr<CefListValue> Copy() = 0;
  virtual bool Clear() = 0;
  // Later values move down by one.
  virtual bool Remove(size_t index) = 0;

  // A copy of the value at `index`; null past the end.
  virtual CefRefPtr<CefValue> GetValue(size_t index) = 0;
  virtual double GetDouble(size_t index) = 0;
  virtual CefRefPtr<CefBinaryValue> GetBinary(size_t index) = 0;
  virtual CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) = 0;
  virtual CefRefPtr<CefListValue> GetList(size_t index) = 0;

  // Stores a copy; false for a null or invalid value.
  virtual bool SetValue(size_t index, CefRefPtr<CefValue> value) = 0;
  virtual bool SetNull(size_t index) = 0;
  virtual bool SetDouble(size_t index, double value) = 0;
  virtual bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) = 0;
  virtual bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value) = 0;
  virtual bool SetList(size_t index, CefRefPtr<CefListValue> value) = 0;
};

// Bytes that never change once made.
class CefBinaryValue : public virtual CefBaseRefCounted {
 public:
  // A copy of the `data_size` bytes at `data`; null when `data` is null and
  // `data_size` is not 0, or when the framework is not loaded.
  static CefRefPtr<CefBinaryValue> Create(const void* data, size_t data_size);

  virtual bool IsValid() = 0;
  virtual bool IsSame(CefRefPtr<CefBinaryValue> that) = 0;
  virtual bool IsEqual(CefRefPtr<CefBinaryValue> that) = 0;
  virtual CefRefPtr<CefBinaryValue> Copy() = 0;
  virtual size_t GetSize() = 0;
  // Copies up to `buffer_size` bytes from `data_offset` on; the number copied.
  virtual size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) = 0;
};

// Typed values by text key, kept in key order.
class CefDictionaryValue : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<CefString> KeyList;

  // Null when the framework is not loaded.
  static CefRefPtr<CefDictionaryValue> Create();

  virtual bool IsValid() = 0;
  virtual bool IsSame(CefRefPtr<CefDictionaryValue> that) = 0;
  virtual bool IsEqual(CefRefPtr<CefDictionaryValue> that) = 0;
  virtual bool IsReadOnly() = 0;
  // A deep copy, writable; without empty child dictionaries and lists when
  // `exclude_empty_children` is set.
  virtual CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) = 0;
  virtual size_t GetSize() = 0;
  virtual bool Clear() = 0;
  virtual bool HasKey(const CefString& key) = 0;
  // Replaces `keys` with the keys in order.
  virtual bool GetKeys(KeyList& keys) = 0;
  virtual bool Remove(const CefString& key) = 0;
  // VTYPE_INVALID for a missing key.
  virtual cef_value_type_t GetType(const CefString& key) = 0;

  // A copy of the value; null for a missing key.
  virtual CefRefPtr<CefValue> GetValue(const CefString& key) = 0;
  // Getters return the empty value for another type or a missing key.
  virtual bool GetBool(const CefString& key) = 0;
  virtual int GetInt(const CefString& key) = 0;
  virtual double GetDouble(const CefString& key) = 0;
  virtual CefString GetString(const CefString& key) = 0;
  virtual CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) = 0;
  virtual CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) = 0;
  virtual CefRefPtr<CefListValue> GetList(const CefString& key) = 0;

  // Setters store a copy; false on a read-only dictionary or a null value.
  virtual bool SetValue(const CefString& key, CefRefPtr<CefValue> value) = 0;
  virtual bool SetNull(const CefString& key) = 0;
  virtual bool SetBool(const CefString& key, bool value) = 0;
  virtual bool SetInt(const CefString& key, int value) = 0;
  virtual bool SetDouble(const CefString& key, double value) = 0;
  virtual bool SetString(const CefString& key, const CefString& value) = 0;
  virtual bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value) = 0;
  virtual bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value) = 0;
  virtual bool SetList(const CefString& key, CefRefPtr<CefListValue> value) = 0;
};

// One value of any type; a new one is null.
class CefValue : public virtual CefBaseRefCounted {
 public:
  // Null when the framework is not loaded.
  static CefRefPtr<CefValue> Create();

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsSame(CefRefPtr<CefValue> that) = 0;
  virtual bool IsEqual(CefRefPtr<CefValue> that) = 0;
  virtual CefRefPtr<CefValue> Copy() = 0;
  virtual cef_value_type_t GetType() = 0;

  // Getters return the empty value for another type.
  virtual bool GetBool() = 0;
  virtual int GetInt() = 0;
  virtual double GetDouble() = 0;
  virtual CefString GetString() = 0;
  virtual CefRefPtr<CefBinaryValue> GetBinary() = 0;
  virtual CefRefPtr<CefDictionaryValue> GetDictionary() = 0;
  virtual CefRefPtr<CefListValue> GetList() = 0;

  // Setters store a copy; false on a read-only value or a null argument.
  virtual bool SetNull() = 0;
  virtual bool SetBool(bool value) = 0;
  virtual bool SetInt(int value) = 0;
  virtual bool SetDouble(double value) = 0;
  virtual bool SetString(const CefString& value) = 0;
  virtual bool SetBinary(CefRefPtr<CefBinaryValue> value) = 0;
  virtual bool SetDictionary(CefRefPtr<CefDictionaryValue> value) = 0;
  virtual bool SetList(CefRefPtr<CefListValue> value) = 0;
};
