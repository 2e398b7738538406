// Starting a program that this process does not wait for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Starts `program` with `args` (argv[1...]; argv[0] is the program path) in
// a session of its own with /dev/null as standard input, output and error.
// Its exit is collected in the background. The pid, or -1 with `error`
// set to an errno value.
pid_t StartDetachedProcess(const std::string& program, const std::vector<std::string>& args,
                           int* error);

// The executable that launching `path` runs: X.app/Contents/MacOS/X (or the
// only file in that folder) for a bundle, `path` itself for a program;
// "" when there is none.
std::string ExecutableForApplication(const std::string& path);

}  // namespace platform
