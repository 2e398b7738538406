// The engine's load errors as the framework's error codes.
#pragma once

#include <glib.h>

#include "include/internal/cef_types_browser.h"

namespace cef_webkit {

// ERR_FAILED for an error the table does not know.
cef_errorcode_t LoadErrorCode(const GError* error);

}  // namespace cef_webkit
