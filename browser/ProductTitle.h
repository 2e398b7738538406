// The product name of the bundle's localisation: it leads every window's
// title, and a page showing exactly it leaves that title alone.
#pragma once

#include <string>

namespace client {

std::string LocalizedProductTitle();

}  // namespace client
