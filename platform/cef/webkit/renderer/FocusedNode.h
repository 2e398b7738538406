// The element that got the focus, as CefDOMNode: a snapshot taken by the
// focus listener in the page's isolated script world.
#pragma once

#include <map>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_dom.h"

namespace cef_webkit {

// Answers from four constant values handed over at construction, without going back to the page,
// so the answers stay the same when the element later changes or disappears.
class FocusedNode : public CefDOMNode, private cef_framework::LiveObject {
 public:
  FocusedNode(std::string tag, bool editable, std::string value,
              std::map<std::string, std::string> attributes)
      : tag_(std::move(tag)),
        editable_(editable),
        value_(std::move(value)),
        attributes_(std::move(attributes)) {}

  bool IsElement() override { return true; }
  bool IsEditable() override { return editable_; }
  CefString GetElementTagName() override { return tag_; }
  bool HasElementAttribute(const CefString& name) override {
    return attributes_.count(name.ToString()) > 0;
  }
  // A missing attribute and one with an empty value both give an empty string; HasElementAttribute
  // tells them apart. Names must match the stored keys exactly, including case.
  CefString GetElementAttribute(const CefString& name) override {
    auto it = attributes_.find(name.ToString());
    return it == attributes_.end() ? std::string() : it->second;
  }
  // The node's name is the tag name, as for any element in the DOM.
  CefString GetName() override { return tag_; }
  CefString GetValue() override { return value_; }

 private:
  // Private, so the object is deleted through its reference count and cannot live on the stack.
  ~FocusedNode() override = default;

  const std::string tag_;
  const bool editable_;
  const std::string value_;
  const std::map<std::string, std::string> attributes_;

  IMPLEMENT_REFCOUNTING(FocusedNode);
  DISALLOW_COPY_AND_ASSIGN(FocusedNode);
};

}  // namespace cef_webkit
