// A page element as CefDOMNode: a snapshot of the element when it was
// handed out.
#pragma once

#include "framework/LiveObject.h"
#include "framework/browser/HtmlDocument.h"
#include "include/cef_dom.h"

namespace cef_framework {

class DomNodeImpl : public CefDOMNode, private LiveObject {
 public:
  explicit DomNodeImpl(const HtmlElement& element) : element_(element) {}

  bool IsElement() override { return true; }
  bool IsEditable() override { return element_.IsEditable(); }
  CefString GetElementTagName() override;
  bool HasElementAttribute(const CefString& attribute_name) override;
  CefString GetElementAttribute(const CefString& attribute_name) override;
  CefString GetName() override { return GetElementTagName(); }
  CefString GetValue() override;

 private:
  ~DomNodeImpl() override = default;

  const HtmlElement element_;

  IMPLEMENT_REFCOUNTING(DomNodeImpl);
  DISALLOW_COPY_AND_ASSIGN(DomNodeImpl);
};

}  // namespace cef_framework
