#include "ResourceUtil.h"

#include <cstdio>
#include <memory>

#include "Foundation/Foundation.h"
#include "include/cef_path_util.h"

namespace client {

namespace {

const char kInternalExtensions[][16] = {"set_page_color"};
const char kExtensionsFolder[] = "extensions/";

bool AmIBundled() {
  static const bool bundled = [] {
    NSString* path = NSBundle::mainBundle()->bundlePath();
    return path && path->hasSuffix(NSString::stringWithUTF8String(".app"));
  }();
  return bundled;
}

std::string ExecutableFolder() {
  NSString* path = NSBundle::mainBundle()->executablePath();
  const std::string executable = path ? path->UTF8String() : "";
  const std::size_t slash = executable.rfind('/');
  return slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
}

// The part of `extension_path` below the framework's resources folder.
std::string InternalPath(const std::string& extension_path) {
  CefString resources;
  if (CefGetPath(PK_DIR_RESOURCES, resources)) {
    const std::string prefix = resources.ToString() + "/";
    if (extension_path.compare(0, prefix.size(), prefix) == 0) return extension_path.substr(prefix.size());
  }
  return extension_path;
}

}  // namespace

bool GetResourceDir(std::string& dir) {
  dir = ExecutableFolder();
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
    if (internal_path.compare(0, extension.size() + 1, extension + "/") == 0) return true;
  }
  return false;
}

std::string GetInternalExtensionResourcePath(const std::string& extension_path) {
  return kExtensionsFolder + InternalPath(extension_path);
}

}  // namespace extension_util

}  // namespace client
