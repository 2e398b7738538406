// Reads a bundle's string table: lines of "key" = "value"; with C escapes
// and comments, as the localisation folders carry them.
#pragma once

#include <map>
#include <string>

namespace platform {

// False when the file cannot be read; entries parsed before an error stay.
bool ReadStringsTable(const std::string& path, std::map<std::string, std::string>* table);

}  // namespace platform
