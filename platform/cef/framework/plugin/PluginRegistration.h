// The plug-ins the browser process registered: the switch
// "register-pepper-plugins" holds "path;mime[,path;mime...]". A path may be
// followed by more MIME types ("path;mime1;mime2"). MIME types compare
// without regard to letter case.
#pragma once

#include <string>
#include <vector>

namespace cef_framework {

struct PluginRegistration {
  std::string path;
  // The file name without its extension ("Vidorra" for
  // ".../Vidorra.plugin"): the switch names no more of a plug-in.
  std::string name;
  // Lower case.
  std::vector<std::string> mime_types;
};

class PluginRegistry {
 public:
  // Entries without a path or a MIME type are skipped.
  static std::vector<PluginRegistration> Parse(const std::string& value);

  explicit PluginRegistry(std::vector<PluginRegistration> entries) : entries_(std::move(entries)) {}

  bool empty() const { return entries_.empty(); }
  const std::vector<PluginRegistration>& entries() const { return entries_; }
  // The first entry that names `mime`; null when none.
  const PluginRegistration* Find(const std::string& mime) const;
  // Its path; empty when none.
  std::string PathFor(const std::string& mime) const;

 private:
  std::vector<PluginRegistration> entries_;
};

}  // namespace cef_framework
