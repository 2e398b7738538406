// New value containers made inside the framework.
#pragma once

#include <cstddef>

#include "include/cef_values.h"

namespace cef_framework {

CefRefPtr<CefListValue> NewListValue();
CefRefPtr<CefDictionaryValue> NewDictionaryValue();
CefRefPtr<CefBinaryValue> NewBinaryValue(const void* data, size_t size);
// Refuses later changes where the container supports it.
void MarkListReadOnly(CefRefPtr<CefListValue> list);

}  // namespace cef_framework
