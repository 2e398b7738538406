// The renderer's document scanner.
#include <string>

#include "framework/browser/HtmlDocument.h"
#include "gtest/gtest.h"

namespace cef_framework {
namespace {

TEST(HtmlDocumentTest, FindsTitleScriptsAndFramesInOrder) {
  const HtmlDocument document = HtmlDocument::Parse(
      "<!DOCTYPE html><html><head><TITLE> Caf&eacute; &amp; &#x4E2D;&#25991; </TITLE>\n"
      "<!-- <script>commented()</script> -->\n"
      "<script>if (a < b && c > d) run('</p>');</SCRIPT>\n"
      "<script type='text/template'>not code</script>\n"
      "<script src=\"lib.js\"></script></head>\n"
      "<body><iframe id=child name='named frame' src=child.html></iframe>"
      "<iframe id=nosrc></iframe></body></html>");

  // The surrounding blanks are gone. The &amp; and both numeric references are decoded: hex 4E2D
  // gives the bytes E4 B8 AD, and decimal 25991, which is hex 6587, gives E6 96 87. The named
  // &eacute; stays as it was written.
  EXPECT_EQ(document.title(), "Caf&eacute; & \xE4\xB8\xAD\xE6\x96\x87");
  std::vector<std::string> summary;
  for (const HtmlElement& element : document.elements()) {
    // The text/template script is an element too, and this condition has to drop it. The script
    // inside the markup comment must not show up here either.
    if (element.IsPageScript()) {
      // A script with a src is summed up by its address, any other by its raw text, in which '<',
      // '&&' and '</p>' must neither end the script nor be decoded.
      summary.push_back("script:" + (element.HasAttribute("src") ? element.Attribute("src")
                                                                    : element.text));
    } else if (element.tag == "iframe") {
      summary.push_back("iframe:" + element.id() + ":" + element.Attribute("name") + ":" +
                        element.Attribute("src"));
    }
  }
  const std::vector<std::string> expected = {
      "script:if (a < b && c > d) run('</p>');",
      "script:lib.js",
      "iframe:child:named frame:child.html",
      "iframe:nosrc::",
  };
  EXPECT_EQ(summary, expected);
  // The result is a signed index into elements(), negative when no element has the id.
  EXPECT_GE(document.FindById("nosrc"), 0);
  EXPECT_LT(document.FindById("missing"), 0);
}

TEST(HtmlDocumentTest, TellsFocusableAndEditableElements) {
  struct Case {
    const char* html;
    bool focusable;
    bool editable;
  };
  // Disabled and hidden inputs lose both properties, while readonly takes away only editing. A
  // link needs its href to take focus, and a bare contenteditable counts as true.
  const Case kCases[] = {
      {"<input id=e>", true, true},
      {"<input id=e type=password>", true, true},
      {"<input id=e type=checkbox>", true, false},
      {"<input id=e type=hidden>", false, false},
      {"<input id=e disabled>", false, false},
      {"<input id=e readonly>", true, false},
      {"<textarea id=e>text</textarea>", true, true},
      {"<button id=e>b</button>", true, false},
      {"<a id=e href='#'>link</a>", true, false},
      {"<a id=e>anchor</a>", false, false},
      {"<div id=e tabindex=0>", true, false},
      {"<div id=e contenteditable>", true, true},
      {"<div id=e contenteditable=false>", false, false},
      {"<p id=e>", false, false},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.html);
    const HtmlDocument document = HtmlDocument::Parse(test.html);
    const long index = document.FindById("e");
    // This has to stop the test: a negative index would turn into a huge size_t in the cast below.
    ASSERT_GE(index, 0);
    const HtmlElement& element = document.elements()[static_cast<size_t>(index)];
    EXPECT_EQ(element.IsFocusable(), test.focusable);
    EXPECT_EQ(element.IsEditable(), test.editable);
  }
}

TEST(HtmlDocumentTest, SurvivesTruncatedMarkup) {
  const char* const kInputs[] = {"<", "<script>never closed", "<a href='unterminated",
                                 "<!-- open comment", "<iframe src=x", "</", "<title>"};
  for (const char* input : kInputs) {
    SCOPED_TRACE(input);
    const HtmlDocument document = HtmlDocument::Parse(input);
    // Each input opens one tag at most, so there can be no second element. Whether the unfinished
    // tag yields an element is left open.
    EXPECT_LE(document.elements().size(), 1u);
  }
}

}  // namespace
}  // namespace cef_framework
