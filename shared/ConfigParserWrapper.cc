/*
 * Loads an XML product file once at construction and answers lookups from the parsed document kept
 * in memory. Loading also derives the language flag: the product's AppName leads to its language
 * setting. If the path or the file cannot be had, the object still exists but every GetValue
 * returns false.
 */
#include "ConfigParserWrapper.h"

#include <cstdio>

#include "Utility.h"

ConfigParserWrapper& ConfigParserWrapper::getInst() {
  static ConfigParserWrapper m_configparserwrapper;
  return m_configparserwrapper;
}

ConfigParserWrapper::ConfigParserWrapper()
    : m_isLoaded(false), m_isChinese(true), m_doc(true, tinyxml2::PRESERVE_WHITESPACE) {
  std::string bundle;
  // Leaves the object unloaded, with m_isChinese at its initial true.
  if (!Utility::getAppPath(bundle) || bundle.empty()) return;
  Load(bundle + "/Contents/Resources/ProductConfig.xml");
}

ConfigParserWrapper::ConfigParserWrapper(const std::string& path)
    : m_isLoaded(false), m_isChinese(true), m_doc(true, tinyxml2::PRESERVE_WHITESPACE) {
  Load(path);
}

ConfigParserWrapper::~ConfigParserWrapper() {}

void ConfigParserWrapper::Load(const std::string& path) {
  const tinyxml2::XMLError error = m_doc.LoadFile(path.c_str());
  if (error != tinyxml2::XML_SUCCESS) {
    // Standard output, not the log: the log may not be set up yet.
    printf("Error occurred when load [%s][%d]\n", path.c_str(), static_cast<int>(error));
    fflush(stdout);
    return;
  }
  // Has to be set before the AppName lookup below, because GetValue refuses until then.
  m_isLoaded = true;

  std::string app_name;
  GetValue("AppName", app_name);
  std::string lang;
  Utility::getLangConfig(lang, Utility::ProductShortName(app_name));
  // After a successful load, any other language, an empty one included, turns the flag off.
  m_isChinese = (lang == "zh-CN");
}

bool ConfigParserWrapper::GetValue(std::string key, std::string& value) {
  if (!m_isLoaded) return false;
  const tinyxml2::XMLElement* root = m_doc.RootElement();
  if (root == nullptr) return false;
  // Looks only at direct children of the root and takes the first match, so later duplicates are
  // ignored.
  const tinyxml2::XMLElement* element = root->FirstChildElement(key.c_str());
  if (element == nullptr) return false;
  const char* text = element->GetText();
  // GetText gives null for an element without text, and a std::string must not be assigned from
  // null.
  value = text != nullptr ? text : "";
  return !value.empty();
}
