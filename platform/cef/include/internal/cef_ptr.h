// Pointers to framework objects: a counted reference, and a raw pointer for
// objects that are only valid for the duration of a call.
#pragma once

#include "include/base/cef_ref_counted.h"

template <class T>
class CefRefPtr : public scoped_refptr<T> {
 public:
  using scoped_refptr<T>::scoped_refptr;
  using scoped_refptr<T>::operator=;

  CefRefPtr() = default;
};

template <typename T>
using CefRawPtr = T*;
