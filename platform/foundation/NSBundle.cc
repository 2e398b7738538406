/*
 * Finds the program's bundle from its executable path and reads resources, the identifier and
 * translated strings from it. The main bundle is built once, on first use, and its paths stay
 * fixed from then on. A translation lookup walks the user's languages from specific to general,
 * then the fallbacks, and takes the first table that has the key. String tables are cached for the
 * life of the process, while resource paths and the identifier are looked up on disk at each call.
 * Loading interface files is delegated to a function installed through SetNibLoader.
 */
#include "Foundation/NSBundle.h"

#include <tinyxml2.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSArray.h"
#include "Foundation/NSLocale.h"
#include "Foundation/NSString.h"
#include "StringsTable.h"
#include "FoundationTesting.h"
#include "PlatformLog.h"

namespace {

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // Without the size check the subtraction would wrap for a short text, and compare would throw on
  // the position.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::mutex g_executable_lock;
std::string g_executable_override;

std::string RunningExecutable() {
  {
    std::lock_guard<std::mutex> guard(g_executable_lock);
    if (!g_executable_override.empty()) return g_executable_override;
  }
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t size = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (size < 0) return std::string();
    // readlink cuts a long path without an error and adds no terminating zero. A result that fills
    // the buffer may be cut, so 4096 bytes in a 4096-byte buffer means another try with 8192.
    if (static_cast<std::size_t>(size) < buffer.size()) return std::string(buffer.data(), size);
    buffer.resize(buffer.size() * 2);
  }
}

// The value after <key>CFBundleIdentifier</key> in the top dictionary.
std::string ReadBundleIdentifier(const std::string& plist_path) {
  tinyxml2::XMLDocument document;
  if (document.LoadFile(plist_path.c_str()) != tinyxml2::XML_SUCCESS) return std::string();
  const tinyxml2::XMLElement* plist = document.FirstChildElement("plist");
  const tinyxml2::XMLElement* dict = plist ? plist->FirstChildElement("dict") : nullptr;
  for (const tinyxml2::XMLElement* key = dict ? dict->FirstChildElement("key") : nullptr;
       key != nullptr; key = key->NextSiblingElement("key")) {
    const char* name = key->GetText();
    if (name == nullptr || std::string(name) != "CFBundleIdentifier") continue;
    // In a property list the value is the element right after its key. A value that is not a
    // non-empty string is passed over and the search goes on.
    const tinyxml2::XMLElement* value = key->NextSiblingElement();
    if (value != nullptr && std::string(value->Name()) == "string" && value->GetText() != nullptr)
      return value->GetText();
  }
  return std::string();
}

// "zh-Hans-CN" is looked up as itself, "zh-Hans" and "zh".
std::vector<std::string> LocalisationFolders() {
  std::vector<std::string> folders;
  NSArray* languages = NSLocale::preferredLanguages();
  for (NSUInteger i = 0; languages != nullptr && i < languages->count(); ++i) {
    NSString* language = dynamic_cast<NSString*>(languages->objectAtIndex(i));
    std::string name = language ? language->stdString() : std::string();
    while (!name.empty()) {
      folders.push_back(name);
      const std::size_t dash = name.rfind('-');
      name = dash == std::string::npos ? std::string() : name.substr(0, dash);
    }
  }
  // Tried after all the user's languages: with "de-AT" preferred the order is "de-AT", "de", "en",
  // "Base".
  folders.push_back("en");
  folders.push_back("Base");
  return folders;
}

typedef std::map<std::string, std::string> StringsTable;

// Bundle resources do not change while the program runs: each table is read
// once (a missing one too). Entries are never removed, so the pointer stays.
const StringsTable* LoadedTable(const std::string& path) {
  static std::mutex lock;
  static auto* tables = new std::map<std::string, std::unique_ptr<StringsTable>>();
  std::lock_guard<std::mutex> guard(lock);
  auto it = tables->find(path);
  if (it == tables->end()) {
    std::unique_ptr<StringsTable> table(new StringsTable);
    // A failed read is stored as a null pointer, so the next lookup finds the entry and does not
    // try the file again.
    if (!platform::ReadStringsTable(path, table.get())) table.reset();
    it = tables->emplace(path, std::move(table)).first;
  }
  return it->second.get();
}

platform::NibLoader& Loader() {
  // Created on first use, so a loader can be installed even from another file's static
  // initialiser.
  static platform::NibLoader* loader = new platform::NibLoader;
  return *loader;
}

}  // namespace

namespace platform {

void SetNibLoader(NibLoader loader) { Loader() = std::move(loader); }

std::string BundlePathForExecutable(const std::string& executable_path) {
  const std::string folder = ParentOf(executable_path);
  const std::string contents = ParentOf(folder);
  const std::string bundle = ParentOf(contents);
  // "/opt/Foo.app/Contents/MacOS/foo" gives "/opt/Foo.app"; "/usr/bin/foo" does not have that
  // layout and gives its folder, "/usr/bin".
  if (NameOf(folder) == "MacOS" && NameOf(contents) == "Contents" && EndsWith(bundle, ".app") &&
      NameOf(bundle) != ".app")
    return bundle;
  return folder;
}

}  // namespace platform

NSBundle::NSBundle(const std::string& executable_path) {
  const std::string bundle = platform::BundlePathForExecutable(executable_path);
  bundle_path_ = platform::MakeConstantString(bundle.c_str());
  executable_path_ = platform::MakeConstantString(executable_path.c_str());
  // The same suffix is added for a program outside a bundle: "/usr/bin/foo" looks in
  // "/usr/bin/Contents/Resources".
  resource_path_ = platform::MakeConstantString((bundle + "/Contents/Resources").c_str());
}

NSBundle::~NSBundle() {
  delete bundle_path_;
  delete executable_path_;
  delete resource_path_;
}

namespace platform {

// Must be called before the first mainBundle(), which fixes the paths for good. An empty path
// removes the override.
void OverrideMainExecutablePath(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_executable_lock);
  g_executable_override = path;
}

}  // namespace platform

NSBundle* NSBundle::mainBundle() {
  static NSBundle* main_bundle = [] {
    NSBundle* bundle = new NSBundle(RunningExecutable());
    bundle->MakePermanent();
    return bundle;
  }();
  return main_bundle;
}

NSString* NSBundle::bundlePath() const { return bundle_path_; }

NSString* NSBundle::executablePath() const { return executable_path_; }

NSString* NSBundle::resourcePath() const { return resource_path_; }

NSString* NSBundle::pathForResource_ofType(NSString* name, NSString* type) const {
  if (name == nullptr || name->stdString().empty()) return nil;
  std::string file = resource_path_->stdString() + "/" + name->stdString();
  if (type != nullptr && !type->stdString().empty()) {
    const std::string& extension = type->stdString();
    // The type may be given with or without its dot: "icon" with "png" or ".png" both give
    // "icon.png".
    file += extension[0] == '.' ? extension : "." + extension;
  }
  if (access(file.c_str(), F_OK) != 0) return nil;
  return platform::MakeString(file);
}

NSString* NSBundle::bundleIdentifier() const {
  const std::string identifier =
      ReadBundleIdentifier(bundle_path_->stdString() + "/Contents/Info.plist");
  return identifier.empty() ? nil : platform::MakeString(identifier);
}

BOOL NSBundle::loadNibNamed_owner_topLevelObjects(NSString* name, id owner,
                                                  NSArray** top_level_objects) {
  // Cleared first, so the caller does not read a stale pointer when no loader is installed.
  if (top_level_objects != nullptr) *top_level_objects = nil;
  if (!Loader()) {
    platform::LogPlatformError("Foundation", "loadNibNamed: no interface loader (AppKit)");
    return NO;
  }
  return Loader()(this, name, owner, top_level_objects);
}

NSString* NSBundle::localizedStringForKey_value_table(NSString* key, NSString* value,
                                                      NSString* table) const {
  if (key == nullptr) return value;
  const std::string table_name =
      table != nullptr && !table->stdString().empty() ? table->stdString() : "Localizable";
  // The fallback works per key, not per table: a key missing from "de.lproj" is still found in
  // "en.lproj". When no table has it the caller's value comes back, which may be nil.
  for (const std::string& folder : LocalisationFolders()) {
    const std::string path =
        resource_path_->stdString() + "/" + folder + ".lproj/" + table_name + ".strings";
    const StringsTable* entries = LoadedTable(path);
    if (!entries) continue;
    const auto found = entries->find(key->stdString());
    if (found != entries->end()) return platform::MakeString(found->second);
  }
  return value;
}
