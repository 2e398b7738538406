// The framework tests' helpers serve the services tests too.
#pragma once

#include "../platform_cef/CefTestSupport.h"

namespace services_test {
using namespace cef_test;
}  // namespace services_test
