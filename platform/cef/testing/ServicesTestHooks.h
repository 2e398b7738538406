// What tests may read back from, or feed into, the framework's services.
// Empty results when no framework is loaded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "include/cef_cookie.h"

namespace cef_testing {

// Crash keys set in this process (only while reporting is on).
std::map<std::string, std::string> CrashKeys();
// The schemes the cookie store keeps cookies for.
std::vector<std::string> CookieSchemes();
// The last content-decryption-module folder registered.
std::string WidevineCdmPath();

// Every live cookie in the store.
std::vector<CefCookie> StoredCookies();
// The HTTP loader's two calls: the Cookie header for a request, and the
// Set-Cookie values of a response.
std::string CookieHeaderFor(const std::string& url);
void StoreResponseCookies(const std::string& url, const std::vector<std::string>& lines);
// Forgets the cookies in memory and loads those saved under `cache_path`.
void ReloadCookieStore(const std::string& cache_path);
std::string CookieFilePath(const std::string& cache_path);

// PK_DIR_RESOURCES as it would be for an executable at `executable_path`.
std::string ResourcesDirFor(const std::string& executable_path);

// The engine's WebKitWebContext (main thread); null without an engine.
void* EngineWebContext();

}  // namespace cef_testing
