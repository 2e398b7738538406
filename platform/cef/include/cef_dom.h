// The renderer's view of page elements (renderer process, main thread only).
#pragma once

#include "include/cef_base.h"

class CefDOMNode : public virtual CefBaseRefCounted {
 public:
  virtual bool IsElement() = 0;
  // Text inputs, text areas and contenteditable elements.
  virtual bool IsEditable() = 0;
  // Upper case, as documents report it ("INPUT").
  virtual CefString GetElementTagName() = 0;
  virtual bool HasElementAttribute(const CefString& attribute_name) = 0;
  // Empty when missing.
  virtual CefString GetElementAttribute(const CefString& attribute_name) = 0;
  // The node name: the tag name for elements.
  virtual CefString GetName() = 0;
  // The element's "value" attribute, or its text for text areas.
  virtual CefString GetValue() = 0;
};
