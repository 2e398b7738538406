// The custom scheme "client" of the test pages.
#pragma once

#include <vector>

#include "include/cef_scheme.h"

namespace client {
namespace scheme_test {

void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar,
                           std::vector<CefString>& cookiable_schemes);

// Browser process, after the framework started: serves "client://tests/".
void RegisterSchemeHandlers();

}  // namespace scheme_test
}  // namespace client
