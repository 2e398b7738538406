/*
 * Answers CefDOMNode queries from the node's own copy of the element. Attribute names are lowered
 * before lookup because the parser stores them that way, while tag names are returned in upper
 * case.
 */
#include "framework/browser/DomNodeImpl.h"

#include <algorithm>
#include <cctype>

namespace cef_framework {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

CefString DomNodeImpl::GetElementTagName() {
  std::string tag = element_.tag;
  std::transform(tag.begin(), tag.end(), tag.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return tag;
}

bool DomNodeImpl::HasElementAttribute(const CefString& attribute_name) {
  return element_.HasAttribute(Lower(attribute_name.ToString()));
}

CefString DomNodeImpl::GetElementAttribute(const CefString& attribute_name) {
  return element_.Attribute(Lower(attribute_name.ToString()));
}

CefString DomNodeImpl::GetValue() {
  // A textarea keeps its content as text between its tags, so its value attribute is not
  // consulted.
  return element_.tag == "textarea" ? element_.text : element_.Attribute("value");
}

}  // namespace cef_framework
