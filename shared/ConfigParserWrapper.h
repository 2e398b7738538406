// The product configuration: one XML file in the bundle's resources, read
// once per process. Also holds the process's language flag.
#pragma once

#include <string>

#include <tinyxml2.h>

class ConfigParserWrapper {
 public:
  // The process's instance, reading the file of the running bundle on first
  // use. Takes no lock: the first call happens during start-up, before any
  // other thread exists.
  static ConfigParserWrapper& getInst();

  // Reads the given file (the instance above composes the bundle's path).
  explicit ConfigParserWrapper(const std::string& path);
  ~ConfigParserWrapper();

  ConfigParserWrapper(const ConfigParserWrapper&) = delete;
  ConfigParserWrapper& operator=(const ConfigParserWrapper&) = delete;

  // Text of the root's first child element named `key`, exactly as written.
  // False with `value` untouched when the file is not loaded or there is no
  // such element; an element without text gives an empty value and false.
  bool GetValue(std::string key, std::string& value);

  bool IsLoaded() const { return m_isLoaded; }

 private:
  ConfigParserWrapper();
  void Load(const std::string& path);

  bool m_isLoaded;

 public:
  // True when the language file says "zh-CN". Read directly by the callers.
  bool m_isChinese;

 private:
  tinyxml2::XMLDocument m_doc;
};
