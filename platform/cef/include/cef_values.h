// Lists of simple values; they will carry process messages.
#pragma once

#include "include/cef_base.h"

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
};
