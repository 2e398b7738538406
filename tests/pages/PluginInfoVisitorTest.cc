// The plug-in information page: the exact text the visitor builds from the
// framework's plug-in list, with the plug-ins' texts shown as text.
#include <string>

#include "PluginInfoVisitor.h"
#include "gtest/gtest.h"

namespace {

using client::test_runner::PluginInfoVisitor;

// Hands the visitor made-up plug-ins one at a time, as the framework's enumeration would, and
// compares the whole page text it has built so far. This class only returns the four texts it was
// given. Since the comparison is exact, the order of the entries, their line breaks and their
// escaping are all pinned.
class FakePluginInfo : public CefWebPluginInfo {
 public:
  FakePluginInfo(const std::string& name, const std::string& description,
                 const std::string& version, const std::string& path)
      : name_(name), description_(description), version_(version), path_(path) {}
  CefString GetName() override { return name_; }
  CefString GetPath() override { return path_; }
  CefString GetVersion() override { return version_; }
  CefString GetDescription() override { return description_; }

 private:
  const std::string name_, description_, version_, path_;
  IMPLEMENT_REFCOUNTING(FakePluginInfo);
};

// Ends without a line break because each piece that follows brings its own in front, as the
// entries and the closing tags do.
const char kHead[] =
    "<html><head><title>Plugin Info Test</title></head><body bgcolor=\"white\">\n"
    "<b>Installed plugins:</b>";

TEST(PluginInfoVisitorTest, ListsEachPluginInTheOrderVisited) {
  CefRefPtr<PluginInfoVisitor> visitor = new PluginInfoVisitor(nullptr);
  // With nothing visited the page is still complete: the head, then the closing tags.
  EXPECT_EQ(visitor->Page(), std::string(kHead) + "\n</body></html>");

  // The numbers are the entry's index and the total. A true result asks for the next entry, so a
  // false one here would cut the list short.
  EXPECT_TRUE(visitor->Visit(new FakePluginInfo("Vidorra", "", "", "a/Vidorra.plugin"), 0, 2));
  EXPECT_TRUE(visitor->Visit(new FakePluginInfo("Echo", "echoes", "1.2", "/lib/echo.so"), 1, 2));
  // The page was already read once while empty. The closing tags still appear once, after the
  // entries, so reading must not add them to the stored text. Empty descriptions and versions keep
  // their labelled lines.
  EXPECT_EQ(visitor->Page(), std::string(kHead) +
                                 "\n<br/><br/>Name: Vidorra"
                                 "\n<br/>Description: "
                                 "\n<br/>Version: "
                                 "\n<br/>Path: a/Vidorra.plugin"
                                 "\n<br/><br/>Name: Echo"
                                 "\n<br/>Description: echoes"
                                 "\n<br/>Version: 1.2"
                                 "\n<br/>Path: /lib/echo.so"
                                 "\n</body></html>");
}

TEST(PluginInfoVisitorTest, MarkupInAPluginsTextsIsShownAsText) {
  CefRefPtr<PluginInfoVisitor> visitor = new PluginInfoVisitor(nullptr);
  visitor->Visit(new FakePluginInfo("<b>N</b>", "a & b", "\"1\"", "/p/it's<script>.so"), 0, 1);
  // Each special character is escaped exactly once: "a & b" becomes "a &amp; b", and the
  // ampersands that escaping brings in, as in "&lt;", are not escaped again.
  EXPECT_EQ(visitor->Page(), std::string(kHead) +
                                 "\n<br/><br/>Name: &lt;b&gt;N&lt;/b&gt;"
                                 "\n<br/>Description: a &amp; b"
                                 "\n<br/>Version: &quot;1&quot;"
                                 "\n<br/>Path: /p/it&#39;s&lt;script&gt;.so"
                                 "\n</body></html>");
  // A missing entry is skipped, and the visit goes on.
  EXPECT_TRUE(visitor->Visit(nullptr, 1, 2));
}

}  // namespace
