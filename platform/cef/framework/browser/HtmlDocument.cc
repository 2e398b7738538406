/*
 * Scans HTML in one forward pass into a flat list of start tags with their attributes; no tree is
 * built. Parse runs a Scanner that hops from one '<' to the next, skips comments, end tags and
 * declarations, and records elements in document order. Tag and attribute names are stored in
 * lower case, which the lookups and the focus, edit and script tests rely on. Broken markup does
 * not fail: an unclosed construct runs to the end of the input.
 */
#include "framework/browser/HtmlDocument.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/UnicodeConversion.h"

namespace cef_framework {

namespace {

constexpr size_t HtmlDocumentMaxElements = HtmlDocument::kMaxElements;

// The content of these is not markup, so a '<' inside must not start an element.
const char* const kRawTextTags[] = {"script", "style", "textarea", "title"};
const char* const kFocusableTags[] = {"input", "textarea", "select", "button"};
const char* const kTextInputTypes[] = {"",      "text", "search",   "email",
                                       "url",   "tel",  "password", "number"};
const char* const kScriptTypes[] = {"",
                                    "text/javascript",
                                    "application/javascript",
                                    "module",
                                    "text/ecmascript",
                                    "application/ecmascript"};
const struct {
  const char* name;
  const char* text;
} kNamedReferences[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n\f");
  if (begin == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t\r\n\f");
  return text.substr(begin, end - begin + 1);
}

template <size_t N>
bool OneOf(const std::string& value, const char* const (&table)[N]) {
  // Compares the text, not the pointers, and exactly, so callers lower and trim attribute values
  // first.
  return std::find_if(std::begin(table), std::end(table),
                      [&](const char* entry) { return value == entry; }) != std::end(table);
}

std::string CodePointToUtf8(unsigned long code) {
  // Zero, surrogates and values past the Unicode range become U+FFFD, the replacement character.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  std::u16string utf16;
  if (code >= 0x10000) {
    code -= 0x10000;
    // Splits the code into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and
    // 0xDE00.
    utf16.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    utf16.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    utf16.push_back(static_cast<char16_t>(code));
  }
  return cef_unicode::Utf16ToUtf8(utf16);
}

// "&amp;", "&#65;", "&#x41;"; anything else stays as written.
std::string DecodeReferences(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string::npos;
    // A semicolon more than ten places on is not taken as the end of a reference. The longest
    // useful form, "&#x10FFFF;", has it nine places on.
    if (semicolon == std::string::npos || semicolon - i > 10) {
      out.push_back(text[i++]);
      continue;
    }
    const std::string name = text.substr(i + 1, semicolon - i - 1);
    std::string replacement;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      char* end = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The whole of the digits must be used up, so "&#12a;" stays as written.
      if (!digits.empty() && end && *end == '\0') replacement = CodePointToUtf8(code);
    } else {
      for (const auto& entry : kNamedReferences) {
        if (name == entry.name) replacement = entry.text;
      }
    }
    // On no match only the '&' is copied and scanning resumes right after it, so "&x&lt;" still
    // becomes "&x<". A replacement is not scanned again: "&amp;lt;" gives "&lt;".
    if (replacement.empty()) {
      out.push_back(text[i++]);
    } else {
      out += replacement;
      i = semicolon + 1;
    }
  }
  return out;
}

class Scanner {
 public:
  explicit Scanner(const std::string& html) : html_(html) {}

  void Run(std::vector<HtmlElement>* elements, std::string* title) {
    while (pos_ < html_.size() && elements->size() < HtmlDocumentMaxElements) {
      const size_t open = html_.find('<', pos_);
      if (open == std::string::npos) break;
      pos_ = open;
      // Must be tested before "<!", which also matches a comment and would end it at the first '>'
      // inside.
      if (Starts("<!--")) {
        Skip("-->");
      } else if (Starts("</") || Starts("<!") || Starts("<?")) {
        Skip(">");
      } else if (open + 1 < html_.size() && std::isalpha(static_cast<unsigned char>(html_[open + 1]))) {
        HtmlElement element = StartTag();
        // The first title that is not blank wins. The element itself keeps its text undecoded.
        if (element.tag == "title" && title->empty()) *title = Trim(DecodeReferences(element.text));
        elements->push_back(std::move(element));
      } else {
        // A lone '<', as in "a < b", is plain text; without this step the loop would find it again
        // forever.
        ++pos_;
      }
    }
  }

 private:
  // compare stops at the end of the string, so a prefix cut off by the end of input just does not
  // match.
  bool Starts(const char* prefix) const { return html_.compare(pos_, strlen(prefix), prefix) == 0; }

  void Skip(const char* terminator) {
    const size_t end = html_.find(terminator, pos_);
    pos_ = end == std::string::npos ? html_.size() : end + strlen(terminator);
  }

  bool AtNameEnd() const {
    // Reads without a bounds check; callers test pos_ first.
    const char c = html_[pos_];
    return std::isspace(static_cast<unsigned char>(c)) || c == '>' || c == '/' || c == '=';
  }

  void SkipSpace() {
    while (pos_ < html_.size() && std::isspace(static_cast<unsigned char>(html_[pos_]))) ++pos_;
  }

  std::string Name() {
    const size_t begin = pos_;
    while (pos_ < html_.size() && !AtNameEnd()) ++pos_;
    return Lower(html_.substr(begin, pos_ - begin));
  }

  std::string Value() {
    SkipSpace();
    if (pos_ >= html_.size()) return std::string();
    const char quote = html_[pos_];
    if (quote == '"' || quote == '\'') {
      // A missing closing quote makes the value run to the end of the input.
      const size_t end = html_.find(quote, pos_ + 1);
      const size_t stop = end == std::string::npos ? html_.size() : end;
      std::string value = html_.substr(pos_ + 1, stop - pos_ - 1);
      pos_ = end == std::string::npos ? html_.size() : end + 1;
      return DecodeReferences(value);
    }
    const size_t begin = pos_;
    // An unquoted value ends only at white space or '>', so href=/a/b keeps its slashes.
    while (pos_ < html_.size() && !std::isspace(static_cast<unsigned char>(html_[pos_])) &&
           html_[pos_] != '>') {
      ++pos_;
    }
    return DecodeReferences(html_.substr(begin, pos_ - begin));
  }

  HtmlElement StartTag() {
    HtmlElement element;
    ++pos_;
    element.tag = Name();
    while (pos_ < html_.size()) {
      SkipSpace();
      if (pos_ >= html_.size()) break;
      if (html_[pos_] == '>') {
        ++pos_;
        break;
      }
      // Name stops at these characters without advancing, so they are stepped over here to keep
      // the loop moving. A closing slash has no other effect: "<script/>" still reads raw text.
      if (html_[pos_] == '/' || html_[pos_] == '=') {
        ++pos_;
        continue;
      }
      std::string name = Name();
      std::string value;
      SkipSpace();
      if (pos_ < html_.size() && html_[pos_] == '=') {
        ++pos_;
        value = Value();
      }
      // The first of duplicate attributes wins; the later value has already been consumed and is
      // dropped.
      if (!name.empty() && !element.HasAttribute(name)) {
        element.attributes.emplace_back(std::move(name), std::move(value));
      }
    }
    if (OneOf(element.tag, kRawTextTags)) element.text = RawText(element.tag);
    return element;
  }

  // Up to the matching end tag, whatever the case.
  std::string RawText(const std::string& tag) {
    // Lowering works byte for byte, so an offset found in this copy also holds in html_.
    const std::string lower = Lower(html_.substr(pos_));
    const size_t end = lower.find("</" + tag);
    const size_t stop = end == std::string::npos ? html_.size() : pos_ + end;
    std::string text = html_.substr(pos_, stop - pos_);
    pos_ = stop;
    if (pos_ < html_.size()) Skip(">");
    return text;
  }

  // A reference, so the string must outlive the scanner; Parse uses the scanner within a single
  // expression.
  const std::string& html_;
  size_t pos_ = 0;
};

}  // namespace

constexpr size_t HtmlDocument::kMaxElements;

bool HtmlElement::HasAttribute(const std::string& name) const {
  return std::any_of(attributes.begin(), attributes.end(),
                     [&](const std::pair<std::string, std::string>& a) { return a.first == name; });
}

// A missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
std::string HtmlElement::Attribute(const std::string& name) const {
  for (const auto& attribute : attributes) {
    if (attribute.first == name) return attribute.second;
  }
  return std::string();
}

bool HtmlElement::IsFocusable() const {
  if (HasAttribute("disabled")) return false;
  // Has to come before the tag table, which would accept every input.
  if (tag == "input" && Lower(Attribute("type")) == "hidden") return false;
  if (OneOf(tag, kFocusableTags)) return true;
  if (tag == "a" && HasAttribute("href")) return true;
  if (HasAttribute("tabindex")) return true;
  return HasAttribute("contenteditable") && Lower(Attribute("contenteditable")) != "false";
}

bool HtmlElement::IsEditable() const {
  if (HasAttribute("disabled") || HasAttribute("readonly")) return false;
  if (tag == "textarea") return true;
  // For an input the type alone decides, so a checkbox is not editable even with contenteditable
  // set.
  if (tag == "input") return OneOf(Lower(Trim(Attribute("type"))), kTextInputTypes);
  return HasAttribute("contenteditable") && Lower(Attribute("contenteditable")) != "false";
}

bool HtmlElement::IsPageScript() const {
  // Scripts of other types, such as application/json, hold data and are not counted as page
  // scripts.
  return tag == "script" && OneOf(Lower(Trim(Attribute("type"))), kScriptTypes);
}

HtmlDocument HtmlDocument::Parse(const std::string& html) {
  HtmlDocument document;
  Scanner(html).Run(&document.elements_, &document.title_);
  return document;
}

// Returns the index of the first match in document order, so a duplicate id finds the earlier
// element; -1 means none.
long HtmlDocument::FindById(const std::string& id) const {
  if (id.empty()) return -1;
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (elements_[i].id() == id) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace cef_framework
