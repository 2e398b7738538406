// Reads a room launch and a returned login address from the command line.
#pragma once

#include "include/cef_command_line.h"

namespace client {

// Appends "url" for a room launch argument (storing its launch data in the
// engine host) and for a "-loginurl=...-endloginurl" argument.
void CmdLineParser(CefRefPtr<CefCommandLine> command_line);

}  // namespace client
