// The program's log files: its own and the framework's. Both hold text
// from pages and the engine, so each is readable and writable by the user
// only, whatever the umask.
#pragma once

#include <string>

namespace client {

// Sets up the program's log as Utility::ConfigLog does, its file created
// with mode 0600. False without a log folder. Main thread, before any other
// thread exists (it narrows the process's umask for the moment).
bool ConfigPrivateLog();

// A new, empty framework log file with mode 0600 ("debug_" + local time in
// the log folder), which the framework then appends to; empty when there
// is no log folder or the file cannot be made.
std::string CreateFrameworkLogFile();

}  // namespace client
