/*
 * Answers a boolean preference from the application's XML property list under the home folder,
 * read afresh on each call with no cache. The domain gives the file's path, FindValue picks the
 * element that follows the key, and ReadBoolean interprets it. Failures return false, so only the
 * optional out flag tells a stored false from a missing or unusable value.
 */
#include "CoreFoundation/CFPreferences.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "PlatformLog.h"

namespace {

std::string Text(CFStringRef string) {
  const char* text = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
  return text ? text : std::string();
}

// The value element after <key>name</key> in the list's top dictionary.
const tinyxml2::XMLElement* FindValue(const tinyxml2::XMLDocument& document,
                                      const std::string& name) {
  const tinyxml2::XMLElement* plist = document.FirstChildElement("plist");
  const tinyxml2::XMLElement* dict = plist ? plist->FirstChildElement("dict") : nullptr;
  for (const tinyxml2::XMLElement* key = dict ? dict->FirstChildElement("key") : nullptr;
       key != nullptr; key = key->NextSiblingElement("key")) {
    // In a property list a value is the sibling after its key. Only direct children of the top
    // dictionary are searched, so keys in nested dictionaries do not match, and the first of
    // duplicate keys wins.
    if (key->GetText() != nullptr && name == key->GetText()) return key->NextSiblingElement();
  }
  return nullptr;
}

bool ReadBoolean(const tinyxml2::XMLElement* value, bool* out) {
  if (value == nullptr) return false;
  const char* kind = value->Name();
  // A boolean is stored as the element's name, not as its text.
  if (std::strcmp(kind, "true") == 0 || std::strcmp(kind, "false") == 0) {
    *out = std::strcmp(kind, "true") == 0;
    return true;
  }
  if (std::strcmp(kind, "integer") == 0 && value->GetText() != nullptr) {
    char* end = nullptr;
    const long number = std::strtol(value->GetText(), &end, 10);
    // The whole text must be a number: "12x" stops at the x and is refused, as is text without
    // digits. "0" is valid and gives false.
    if (end == value->GetText() || *end != '\0') return false;
    *out = number != 0;
    return true;
  }
  return false;
}

}  // namespace

Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef application_id,
                                        Boolean* key_exists_and_has_valid_format) {
  // Cleared first, so each early return below already reports that there is no valid value.
  if (key_exists_and_has_valid_format) *key_exists_and_has_valid_format = false;
  const std::string domain = application_id ? Text(application_id) : std::string();
  const char* home = std::getenv("HOME");
  // A domain names a file: nothing that could leave the folder.
  if (!key || !home || domain.empty() || domain.find('/') != std::string::npos ||
      domain[0] == '.')
    return false;
  const std::string path = std::string(home) + "/Library/Preferences/" + domain + ".plist";
  tinyxml2::XMLDocument document;
  const tinyxml2::XMLError loaded = document.LoadFile(path.c_str());
  // A missing file just means nothing was stored, so it is not logged, unlike a file that cannot
  // be read or parsed.
  if (loaded == tinyxml2::XML_ERROR_FILE_NOT_FOUND) return false;
  if (loaded != tinyxml2::XML_SUCCESS) {
    platform::LogPlatformError("CFPreferences", "unreadable preferences " + path);
    return false;
  }
  bool value = false;
  if (!ReadBoolean(FindValue(document, Text(key)), &value)) return false;
  if (key_exists_and_has_valid_format) *key_exists_and_has_valid_format = true;
  return value;
}
