// Files that ship inside the bundle.
#pragma once

#include <string>

#include "include/cef_extension.h"
#include "include/cef_extension_handler.h"
#include "include/cef_request_context.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_resource_manager.h"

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

// Any thread; the load happens on the UI thread. An internal extension's
// manifest is read from the resources first (on the file thread).
void LoadExtension(CefRefPtr<CefRequestContext> request_context, const std::string& extension_path,
                   CefRefPtr<CefExtensionHandler> handler);
// Any thread; done on the IO thread. Serves an internal extension's files
// under its origin from the resources.
void AddInternalExtensionToResourceManager(CefRefPtr<CefExtension> extension,
                                           CefRefPtr<CefResourceManager> resource_manager);
// The origin + the manifest's browser_action.default_popup; empty without one.
std::string GetExtensionURL(CefRefPtr<CefExtension> extension);
}  // namespace extension_util

}  // namespace client
