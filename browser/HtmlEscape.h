// Text from outside (addresses, certificate names) as it goes into a page the
// program builds: shown as text, never read as markup.
#pragma once

#include <string>

namespace client {

// "&", "<", ">", '"' and "'" as character references.
std::string EscapeHtml(const std::string& text);

}  // namespace client
