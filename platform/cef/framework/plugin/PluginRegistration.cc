/*
 * Turns the plug-in switch value into entries of path, name and MIME types, and finds an entry by
 * type. Parse splits on commas, then on semicolons, so neither character can be part of a path.
 * Parse and Find trim and lower types in the same way, which lets Find compare plain strings.
 */
#include "framework/plugin/PluginRegistration.h"

#include <cctype>

namespace cef_framework {

namespace {

// Keeps empty parts: "a,,b" gives "a", "" and "b". Even empty text gives one part, which is why
// Parse may read fields[0] unchecked.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the cast for bytes above 0x7F.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "/x/Foo.plugin/" gives "Foo". Only the last extension goes, and a leading dot is kept: ".foo"
// stays ".foo".
std::string NameOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

std::vector<PluginRegistration> PluginRegistry::Parse(const std::string& value) {
  std::vector<PluginRegistration> entries;
  for (const std::string& item : Split(value, ',')) {
    const std::vector<std::string> fields = Split(item, ';');
    PluginRegistration entry;
    entry.path = Trim(fields[0]);
    entry.name = NameOf(entry.path);
    for (size_t i = 1; i < fields.size(); ++i) {
      const std::string mime = Lower(Trim(fields[i]));
      if (!mime.empty()) entry.mime_types.push_back(mime);
    }
    if (!entry.path.empty() && !entry.mime_types.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

const PluginRegistration* PluginRegistry::Find(const std::string& mime) const {
  const std::string wanted = Lower(Trim(mime));
  if (wanted.empty()) return nullptr;
  for (const PluginRegistration& entry : entries_) {
    for (const std::string& registered : entry.mime_types) {
      // Points into entries_, so it is valid only as long as the registry.
      if (registered == wanted) return &entry;
    }
  }
  return nullptr;
}

std::string PluginRegistry::PathFor(const std::string& mime) const {
  const PluginRegistration* entry = Find(mime);
  return entry ? entry->path : std::string();
}

}  // namespace cef_framework
