// What the renderer keeps of a document: its title and its elements in
// document order, with attributes and the text of raw-text elements (script,
// style, textarea, title). Not a DOM: no tree, no layout.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cef_framework {

struct HtmlElement {
  // Lower case.
  std::string tag;
  // Names lower case, values with character references decoded.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;

  bool HasAttribute(const std::string& name) const;
  // Empty when missing.
  std::string Attribute(const std::string& name) const;
  std::string id() const { return Attribute("id"); }

  bool IsFocusable() const;
  bool IsEditable() const;
  // A script the page runs: no type, or a script type.
  bool IsPageScript() const;
};

class HtmlDocument {
 public:
  // Parsing stops quietly past this many elements.
  static constexpr size_t kMaxElements = 100000;

  static HtmlDocument Parse(const std::string& html);

  const std::string& title() const { return title_; }
  const std::vector<HtmlElement>& elements() const { return elements_; }
  // The first element with this id; -1 when none.
  long FindById(const std::string& id) const;

 private:
  std::string title_;
  std::vector<HtmlElement> elements_;
};

}  // namespace cef_framework
