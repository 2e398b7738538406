/*
 * Checks path joining, the naming of built-in extensions, extension addresses and the reading of
 * resource files from the bundle. The first two tests need only strings; the others use the
 * framework fixture because they create CEF objects. The file test writes its own resource into
 * the bundle, reads it back both as a whole and through a stream, and deletes it at the end.
 */
#include <fstream>
#include <string>

#include "FrameworkFixture.h"
#include "ResourceUtil.h"
#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace client {
namespace {

TEST(ResourceUtilTest, JoinPath) {
  struct Case {
    const char* a;
    const char* b;
    const char* joined;
  };
  // The join has one separator where the parts meet: a slash on both sides loses one, none on
  // either side gains one. Only a single slash is merged, so "a" and "//b" give "a//b". An empty
  // part returns the other unchanged.
  const Case cases[] = {
      {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"},  {"a", "", "a"},
      {"", "", ""},        {"a", "//b", "a//b"}, {"a/", "b", "a/b"}, {"/", "/b", "/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.joined, file_util::JoinPath(c.a, c.b)) << c.a << " + " << c.b;
}

TEST(ResourceUtilTest, InternalExtensions) {
  EXPECT_TRUE(extension_util::IsInternalExtension("set_page_color"));
  EXPECT_TRUE(extension_util::IsInternalExtension("set_page_color/icon.png"));
  // The name must be the whole first path component, so a longer word with the same beginning
  // fails, as does the name further down the path.
  EXPECT_FALSE(extension_util::IsInternalExtension("set_page_colors"));
  EXPECT_FALSE(extension_util::IsInternalExtension("other/set_page_color"));
  EXPECT_EQ("extensions/set_page_color", extension_util::GetInternalExtensionResourcePath("set_page_color"));
}

class ResourceFileTest : public vantir_test::FrameworkTest {};

class ManifestExtension : public CefExtension {
 public:
  explicit ManifestExtension(CefRefPtr<CefDictionaryValue> manifest) : manifest_(manifest) {}
  CefString GetIdentifier() override { return "abc"; }
  CefString GetPath() override { return "/x/abc"; }
  CefRefPtr<CefDictionaryValue> GetManifest() override { return manifest_; }

 private:
  CefRefPtr<CefDictionaryValue> manifest_;
  IMPLEMENT_REFCOUNTING(ManifestExtension);
};

TEST_F(ResourceFileTest, ExtensionUrlIsTheOriginAndTheDefaultPopup) {
  struct Case {
    const char* manifest;
    const char* url;
  } cases[] = {
      {"{\"browser_action\":{\"default_popup\":\"popup.html\"}}",
       "chrome-extension://abc/popup.html"},
      {"{\"browser_action\":{\"default_popup\":\"\"}}", ""},
      {"{\"browser_action\":\"popup.html\"}", ""},
      {"{\"name\":\"no action\"}", ""},
  };
  for (const Case& c : cases) {
    CefRefPtr<CefValue> value = CefParseJSON(c.manifest, JSON_PARSER_RFC);
    // Stops before GetDictionary would be called through a null pointer.
    ASSERT_TRUE(value) << c.manifest;
    EXPECT_EQ(c.url, extension_util::GetExtensionURL(new ManifestExtension(value->GetDictionary())))
        << c.manifest;
  }
  EXPECT_EQ("", extension_util::GetExtensionURL(new ManifestExtension(nullptr)));
  EXPECT_EQ("", extension_util::GetExtensionURL(nullptr));
}

TEST_F(ResourceFileTest, LargeResourceIsReadWholeAndMissingOnesFail) {
  std::string dir;
  ASSERT_TRUE(GetResourceDir(dir));
  // The ".." is expected as it stands: the folder is built from the executable's place and not
  // resolved.
  EXPECT_NE(std::string::npos, dir.find("AppTests.app/Contents/MacOS/../Resources")) << dir;

  std::string content(200000, '\0');
  // The pattern repeats only every 251 bytes, which does not divide usual block sizes: 4096 leaves
  // a remainder of 80. A lost, doubled or swapped block therefore changes the content. It also
  // contains zero bytes, starting with the first.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  {
    // The stream closes at the end of this block, so all bytes are in the file before it is read.
    std::ofstream out(dir + "/large.bin", std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  // Text already present shows that loading appends to the string and does not replace it.
  std::string data = "kept:";
  ASSERT_TRUE(LoadBinaryResource("large.bin", data));
  EXPECT_EQ("kept:" + content, data);

  std::string none;
  EXPECT_FALSE(LoadBinaryResource("missing.bin", none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(GetBinaryResourceReader("missing.bin"));
  CefRefPtr<CefStreamReader> reader = GetBinaryResourceReader("large.bin");
  ASSERT_TRUE(reader);
  char head[5];
  // Read takes an item size and a count and returns the items read, here 5 of one byte. `head` has
  // no terminator, so its length is passed below.
  EXPECT_EQ(5U, reader->Read(head, 1, 5));
  EXPECT_EQ(content.substr(0, 5), std::string(head, 5));
  std::remove((dir + "/large.bin").c_str());
}

}  // namespace
}  // namespace client
