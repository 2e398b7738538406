// Files that ship inside the bundle.
#pragma once

#include <string>

#include "include/cef_stream.h"

namespace client {

// The bundle's resources folder; always true.
bool GetResourceDir(std::string& dir);
// Appends the whole resource file to `data`; false when it cannot be opened.
bool LoadBinaryResource(const char* resource_name, std::string& resource_data);
// A reader of the resource file, or null when it cannot be opened.
CefRefPtr<CefStreamReader> GetBinaryResourceReader(const char* resource_name);

namespace file_util {
std::string JoinPath(const std::string& path1, const std::string& path2);
}  // namespace file_util

namespace extension_util {
// Extensions shipped as resources under "extensions/".
bool IsInternalExtension(const std::string& extension_path);
std::string GetInternalExtensionResourcePath(const std::string& extension_path);
}  // namespace extension_util

}  // namespace client
