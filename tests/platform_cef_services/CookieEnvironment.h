// The cookie program initialises the framework once, with a cache folder
// whose cookie file was written before the start.
#pragma once

#include <string>
#include <vector>

#include "include/cef_cookie.h"

namespace services_test {

std::string CacheDir();
std::string LogPath();
// What the store held right after CefInitialize.
const std::vector<CefCookie>& InitialCookies();

}  // namespace services_test
