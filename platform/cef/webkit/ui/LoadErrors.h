// The engine's load errors as the framework's error codes.
#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include "include/internal/cef_types_browser.h"

namespace cef_webkit {

// ERR_FAILED for an error the table does not know.
cef_errorcode_t LoadErrorCode(const GError* error);

// The failure the framework's proxy answered in place of the network for
// an http response; ERR_NONE for any other response.
cef_errorcode_t ProxyNetworkError(WebKitURIResponse* response);

}  // namespace cef_webkit
