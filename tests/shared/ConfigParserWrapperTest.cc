/*
 * Checks how a product's XML configuration is read: what a missing or malformed file leaves
 * behind, which text GetValue hands out, and how AppName leads to the language file that sets
 * m_isChinese. The tests build a ConfigParserWrapper on a path in the temporary root. Its
 * constructor does the loading and also reads or creates the language file, so files and
 * environment have to be ready before the object is made.
 */
#include "ConfigParserWrapper.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestHome.h"

namespace shared_test {
namespace {

// Each element stands for one edge case, such as a repeated name, a leading space, both forms of
// an empty element, entities, a line break inside the text, nesting and an attribute.
const char kValues[] =
    "<?xml version=\"1.0\"?>\n"
    "<Product>\n"
    "  <Version>1.2.3</Version>\n"
    "  <Version>9.9.9</Version>\n"
    "  <ShowControl> true</ShowControl>\n"
    "  <Empty></Empty>\n"
    "  <Closed/>\n"
    "  <DefaultURL>https://a.example/?x=1&amp;y=&lt;2&gt;</DefaultURL>\n"
    "  <Multi>a\n  b </Multi>\n"
    "  <Nested><Deep>inner</Deep></Nested>\n"
    "  <Attr value=\"ignored\">text</Attr>\n"
    "</Product>\n";

class ConfigParserWrapperTest : public TestHome {
 protected:
  std::string config_path() const { return root() + "/ProductConfig.xml"; }
  std::string lang_folder() const { return home() + "/Library/Containers/com.apple.kovLanguage"; }
};

TEST_F(ConfigParserWrapperTest, MissingFileIsReportedOnStandardOutputAndAnswersNothing) {
  // The capture surrounds the constructor, because that is where loading fails and is reported.
  testing::internal::CaptureStdout();
  ConfigParserWrapper config(config_path());
  const std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(printed, "Error occurred when load [" + config_path() + "][" +
                         std::to_string(tinyxml2::XML_ERROR_FILE_NOT_FOUND) + "]\n");
  EXPECT_FALSE(config.IsLoaded());
  // The flag is true when no configuration could be loaded, without any language file being
  // consulted.
  EXPECT_TRUE(config.m_isChinese);
  std::string value = "caller's";
  EXPECT_FALSE(config.GetValue("AppName", value));
  EXPECT_EQ(value, "caller's");
  EXPECT_FALSE(Exists(lang_folder())) << "the language file is not touched";
}

TEST_F(ConfigParserWrapperTest, MalformedFileIsNotLoaded) {
  WriteFile(config_path(), "<Product><AppName>Vantir.app</Product>");
  testing::internal::CaptureStdout();
  ConfigParserWrapper config(config_path());
  const std::string printed = testing::internal::GetCapturedStdout();

  // The exact parser error is left open: the text must begin as expected, and the code must not be
  // 0.
  EXPECT_EQ(printed.rfind("Error occurred when load [" + config_path() + "][", 0), 0u) << printed;
  EXPECT_EQ(printed.find("][0]"), std::string::npos) << printed;
  EXPECT_FALSE(config.IsLoaded());
  EXPECT_TRUE(config.m_isChinese);
  std::string value;
  EXPECT_FALSE(config.GetValue("AppName", value));
}

TEST_F(ConfigParserWrapperTest, ValuesAreTheFirstDirectChildsTextAsWritten) {
  WriteFile(config_path(), kValues);
  ConfigParserWrapper config(config_path());
  ASSERT_TRUE(config.IsLoaded());

  struct Case {
    const char* key;
    bool found;
    const char* value;  // what `value` holds afterwards; it starts as "keep"
  };
  // Two failures differ in what they leave behind: an element that exists without text clears the
  // value to "", while an absent one leaves "keep" in place.
  const Case cases[] = {
      {"Version", true, "1.2.3"},  // the first of two
      {"ShowControl", true, " true"},
      {"DefaultURL", true, "https://a.example/?x=1&y=<2>"},
      {"Multi", true, "a\n  b "},
      {"Attr", true, "text"},
      {"Empty", false, ""},
      {"Closed", false, ""},
      {"Missing", false, "keep"},
      {"Deep", false, "keep"},  // not a direct child of the root
      {"", false, "keep"},
  };
  for (const Case& c : cases) {
    std::string value = "keep";
    EXPECT_EQ(config.GetValue(c.key, value), c.found) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST_F(ConfigParserWrapperTest, RootWithoutChildrenAnswersNothing) {
  WriteFile(config_path(), "<Product/>");
  ConfigParserWrapper config(config_path());
  // Being loaded means that the XML was parsed, not that it holds any values.
  EXPECT_TRUE(config.IsLoaded());
  std::string value = "keep";
  EXPECT_FALSE(config.GetValue("Version", value));
  EXPECT_EQ(value, "keep");
}

// The short name (AppName without its last four characters) names the
// language file, whose exact content sets the flag.
TEST_F(ConfigParserWrapperTest, LanguageFlagComesFromTheProductsLanguageFile) {
  struct Case {
    const char* app_name_element;
    const char* file_name;
    const char* content;  // null: no file, created from the preferred languages
    const char* preferred;
    bool chinese;
    const char* content_after;
  };
  // An existing file wins over the preferred languages and must hold exactly zh-CN: a newline or
  // lower case makes the flag false. Abc is too short to lose four characters and stays whole,
  // whereas Abcd loses all of them and shares the name ".txt" with a missing AppName.
  const Case cases[] = {
      {"<AppName>Vantir.app</AppName>", "Vantir.txt", "zh-CN", "en-US", true, "zh-CN"},
      {"<AppName>Vantir.app</AppName>", "Vantir.txt", "zh-CN\n", "zh-Hans-CN", false, "zh-CN\n"},
      {"<AppName>Vantir.app</AppName>", "Vantir.txt", "en-US", "zh-Hans-CN", false, "en-US"},
      {"<AppName>Vantir.app</AppName>", "Vantir.txt", "zh-cn", "zh-Hans-CN", false, "zh-cn"},
      {"<AppName>Vantir.app</AppName>", "Vantir.txt", nullptr, "zh-Hans-CN", true, "zh-CN"},
      {"<AppName>Vantir.app</AppName>", "Vantir.txt", nullptr, "zh-Hant-TW", false, "en-US"},
      {"<AppName>Abc</AppName>", "Abc.txt", "zh-CN", "en-US", true, "zh-CN"},
      {"<AppName>Abcd</AppName>", ".txt", "zh-CN", "en-US", true, "zh-CN"},
      {"", ".txt", "zh-CN", "en-US", true, "zh-CN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.app_name_element) + " / " + c.file_name);
    // Without this, the file left by the previous case would be read again.
    std::filesystem::remove_all(lang_folder());
    const std::string lang_file = lang_folder() + "/" + c.file_name;
    // Cases without content also start without the folder, so they show that the constructor
    // creates both.
    if (c.content != nullptr) {
      ASSERT_EQ(mkdir(lang_folder().c_str(), 0700), 0);
      WriteFile(lang_file, c.content);
    }
    SetEnv("PLATFORM_PREFERRED_LANGUAGES", c.preferred);
    // The Version element keeps the root from being childless when the AppName element is left
    // out.
    WriteFile(config_path(),
              std::string("<Product>") + c.app_name_element + "<Version>1</Version></Product>");

    ConfigParserWrapper config(config_path());
    EXPECT_TRUE(config.IsLoaded());
    EXPECT_EQ(config.m_isChinese, c.chinese);
    // Content that was already there must come back unchanged; otherwise this is the newly written
    // language.
    EXPECT_EQ(ReadFile(lang_file), c.content_after);
  }
}

}  // namespace
}  // namespace shared_test
