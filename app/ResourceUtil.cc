/*
 * Finds and reads files shipped with the program and loads browser extensions, shipped or from
 * elsewhere on disk. A shipped extension's path is cut to the part below the framework's resources
 * folder, matched against a fixed name list and put back under "extensions/". Functions tied to a
 * thread repost themselves with the same arguments when called on another one: loading starts on
 * UI, reads the manifest on FILE and returns to UI, while serving the files is set up on IO.
 */
#include "ResourceUtil.h"

#include <cstdio>
#include <memory>

#include "Foundation/Foundation.h"
#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_path_util.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {

namespace {

// A name added here may have at most 15 characters, since each row also holds the terminator.
const char kInternalExtensions[][16] = {"set_page_color"};
const char kExtensionsFolder[] = "extensions/";
const char kExtensionOrigin[] = "chrome-extension://";
const char kManifestFile[] = "manifest.json";
const int kExtensionProviderOrder = 50;

bool AmIBundled() {
  // Worked out once; initialising a local static is thread-safe, which matters because callers run
  // on several threads.
  static const bool bundled = [] {
    NSString* path = NSBundle::mainBundle()->bundlePath();
    return path && path->hasSuffix(NSString::stringWithUTF8String(".app"));
  }();
  return bundled;
}

std::string ExecutableFolder() {
  NSString* path = NSBundle::mainBundle()->executablePath();
  const std::string executable = path ? path->UTF8String() : "";
  // "/A.app/Contents/MacOS/A" gives "/A.app/Contents/MacOS"; a path without a slash, or none at
  // all, gives ".".
  const std::size_t slash = executable.rfind('/');
  return slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
}

// The part of `extension_path` below the framework's resources folder.
std::string InternalPath(const std::string& extension_path) {
  CefString resources;
  if (CefGetPath(PK_DIR_RESOURCES, resources)) {
    const std::string prefix = resources.ToString() + "/";
    // With resources in "/R", "/R/set_page_color" becomes "set_page_color". The slash in the
    // prefix keeps "/R2/x" from matching, and such a path comes back unchanged.
    if (extension_path.compare(0, prefix.size(), prefix) == 0) return extension_path.substr(prefix.size());
  }
  return extension_path;
}

}  // namespace

bool GetResourceDir(std::string& dir) {
  dir = ExecutableFolder();
  // In a bundle the executable sits in Contents/MacOS, so its sibling Resources is one level up;
  // otherwise files are looked for beside the executable.
  if (AmIBundled()) dir += "/../Resources";
  return true;
}

namespace {
std::string ResourcePath(const char* resource_name) {
  std::string path;
  GetResourceDir(path);
  return path + "/" + resource_name;
}
}  // namespace

bool LoadBinaryResource(const char* resource_name, std::string& resource_data) {
  const std::string path = ResourcePath(resource_name);
  // fclose runs on every way out once the file is open; unique_ptr skips the deleter for a null
  // handle.
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
  if (!file) return false;
  // Read in 64 KiB pieces.
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  std::size_t count;
  while ((count = fread(buffer.get(), 1, 1 << 16, file.get())) > 0) resource_data.append(buffer.get(), count);
  return true;
}

CefRefPtr<CefStreamReader> GetBinaryResourceReader(const char* resource_name) {
  // Null when the file cannot be opened.
  return CefStreamReader::CreateForFile(ResourcePath(resource_name));
}

namespace file_util {

// Puts exactly one slash between parts such as "a/" and "/b", giving "a/b". When one side is empty
// the other is returned untouched, so a leading slash in path2 then stays.
std::string JoinPath(const std::string& path1, const std::string& path2) {
  if (path1.empty() && path2.empty()) return std::string();
  if (path1.empty()) return path2;
  if (path2.empty()) return path1;
  std::string result = path1;
  if (result.back() != '/') result += '/';
  result += path2[0] == '/' ? path2.substr(1) : path2;
  return result;
}

}  // namespace file_util

namespace extension_util {

bool IsInternalExtension(const std::string& extension_path) {
  const std::string internal_path = InternalPath(extension_path);
  for (const char* name : kInternalExtensions) {
    const std::string extension = name;
    if (internal_path == extension) return true;
    // Comparing with the slash included accepts "set_page_color/manifest.json" but not
    // "set_page_color2".
    if (internal_path.compare(0, extension.size() + 1, extension + "/") == 0) return true;
  }
  return false;
}

// Does not check the name list; callers that care ask IsInternalExtension first.
std::string GetInternalExtensionResourcePath(const std::string& extension_path) {
  return kExtensionsFolder + InternalPath(extension_path);
}

namespace {

typedef base::Callback<void(CefRefPtr<CefDictionaryValue>)> ManifestCallback;

void DeliverManifest(const ManifestCallback& callback, CefRefPtr<CefDictionaryValue> manifest) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&DeliverManifest, callback, manifest));
    return;
  }
  callback.Run(manifest);
}

CefRefPtr<CefDictionaryValue> ParseManifest(const std::string& path) {
  std::string text;
  // An empty file counts as a failed load, just like one that cannot be opened.
  if (!LoadBinaryResource(path.c_str(), text) || text.empty()) {
    cef_log::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__, "Failed to load manifest from " + path);
    return nullptr;
  }
  CefString error;
  CefRefPtr<CefValue> value = CefParseJSONAndReturnError(text, JSON_PARSER_RFC, error);
  // Valid JSON that is not an object, such as "[1]", fails here without a parser error, hence the
  // fallback message below.
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    std::string message = error.ToString();
    if (message.empty()) message = "Incorrectly formatted dictionary contents.";
    cef_log::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                   "Failed to parse manifest from " + path + "; " + message);
    return nullptr;
  }
  return value->GetDictionary();
}

// The file read blocks, so it is kept off the UI thread; the callback is taken back there by
// DeliverManifest.
void ReadInternalManifest(const std::string& extension_path, const ManifestCallback& callback) {
  if (!CefCurrentlyOn(TID_FILE)) {
    CefPostTask(TID_FILE, base::Bind(&ReadInternalManifest, extension_path, callback));
    return;
  }
  // The name is joined before the prefix is cut: "/R/set_page_color" becomes
  // "/R/set_page_color/manifest.json" and then "extensions/set_page_color/manifest.json".
  const std::string path =
      kExtensionsFolder + InternalPath(file_util::JoinPath(extension_path, kManifestFile));
  // A failed parse is delivered too, as a null manifest, so the callback must accept null.
  DeliverManifest(callback, ParseManifest(path));
}

void LoadWithManifest(CefRefPtr<CefRequestContext> request_context,
                      const std::string& extension_path, CefRefPtr<CefExtensionHandler> handler,
                      CefRefPtr<CefDictionaryValue> manifest) {
  request_context->LoadExtension(extension_path, manifest, handler);
}

}  // namespace

void LoadExtension(CefRefPtr<CefRequestContext> request_context, const std::string& extension_path,
                   CefRefPtr<CefExtensionHandler> handler) {
  if (!request_context) return;
  if (!CefCurrentlyOn(TID_UI)) {
    // The bound task holds its own references to the context and handler, so the caller may drop
    // its own after returning.
    CefPostTask(TID_UI, base::Bind(&LoadExtension, request_context, extension_path, handler));
    return;
  }
  if (IsInternalExtension(extension_path)) {
    ReadInternalManifest(extension_path,
                         base::Bind(&LoadWithManifest, request_context, extension_path, handler));
    return;
  }
  // The framework reads an outside extension's manifest from its folder.
  request_context->LoadExtension(extension_path, nullptr, handler);
}

void AddInternalExtensionToResourceManager(CefRefPtr<CefExtension> extension,
                                           CefRefPtr<CefResourceManager> resource_manager) {
  if (!extension || !resource_manager) return;
  if (!CefCurrentlyOn(TID_IO)) {
    CefPostTask(TID_IO, base::Bind(&AddInternalExtensionToResourceManager, extension,
                                   resource_manager));
    return;
  }
  // The trailing slash ends the origin at the identifier, so what follows it in a URL is looked up
  // as a path inside the extension's folder.
  const std::string origin = kExtensionOrigin + extension->GetIdentifier().ToString() + "/";
  std::string resource_dir;
  GetResourceDir(resource_dir);
  const std::string folder =
      resource_dir + "/" + GetInternalExtensionResourcePath(extension->GetPath().ToString());
  resource_manager->AddDirectoryProvider(origin, folder, kExtensionProviderOrder, std::string());
}

std::string GetExtensionURL(CefRefPtr<CefExtension> extension) {
  if (!extension) return std::string();
  CefRefPtr<CefDictionaryValue> manifest = extension->GetManifest();
  // A missing manifest, a missing action or an empty popup each falls through to the empty result.
  CefRefPtr<CefDictionaryValue> action =
      manifest ? manifest->GetDictionary("browser_action") : nullptr;
  const std::string popup = action ? action->GetString("default_popup").ToString() : std::string();
  if (popup.empty()) return std::string();
  return kExtensionOrigin + extension->GetIdentifier().ToString() + "/" + popup;
}

}  // namespace extension_util

}  // namespace client
