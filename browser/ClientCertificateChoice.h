// Which certificate the program presents to a server that asks for one.
#pragma once

#include <string>

#include "include/cef_request_handler.h"

namespace client {

// `wanted` is the "ssl-client-certificate" switch's value, null without the
// switch: then false (the framework's own choice). An empty value presents
// none; otherwise the first certificate whose subject's display name is
// `wanted` is selected, and none when no certificate has it. True then.
bool ChooseClientCertificate(const std::string* wanted,
                             const CefRequestHandler::X509CertificateList& certificates,
                             CefRefPtr<CefSelectClientCertificateCallback> callback);

}  // namespace client
