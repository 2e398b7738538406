// Survives reads of a shared file that another process cuts shorter than our
// mapping of it: such a read raises SIGBUS, which would end the plug-in
// process and every tile in it. A size check before the read cannot help,
// since the file can shrink between the check and the read.
//
// Threads: any. Each thread has its own guard state; the handler is
// installed once for the process and hands faults outside a guarded call
// (or outside its ranges) to the handler that was there before.
#ifndef PLUGIN_BUSERRORGUARD_H_
#define PLUGIN_BUSERRORGUARD_H_

#include <cstddef>

namespace bus_error_guard {

struct Range {
  const void* begin = nullptr;
  size_t length = 0;
};

// Runs work(context). A bus error at an address inside one of the ranges
// abandons work at once and returns false; true when work ran to its end.
// Work is left by a jump, so it must hold nothing that needs cleaning up
// (no destructors, no locks of this process) while it touches the ranges.
// Not nested: a call from inside work returns false without running.
bool Run(const Range* ranges, size_t count, void (*work)(void*), void* context);

}  // namespace bus_error_guard

#endif  // PLUGIN_BUSERRORGUARD_H_
