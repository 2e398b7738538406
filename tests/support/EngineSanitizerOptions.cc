// Linked into the test programs that also run against the web engine, in the
// AddressSanitizer build: the leak checker's tracer cannot walk the script
// engine's threads, so a run against that engine checks memory errors only.
// Options given in ASAN_OPTIONS still win over these. And the engine's web
// processes load our instrumented extension, so what such a run starts gets
// the sanitizer's runtime first.
//
// The sanitizer asks before the C library or its own shadow memory is ready:
// so the environment is read with raw system calls, uninstrumented, and
// compared by hand.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

__attribute__((no_sanitize("address", "undefined"))) bool RunsAgainstTheEngine() {
  static char environment[1 << 16];
  static const char kEngine[] = "VANTIR_BROWSER_ENGINE=webkit";
  const long fd = syscall(SYS_open, "/proc/self/environ", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  long size = 0;
  for (long got; size < static_cast<long>(sizeof(environment)); size += got) {
    got = syscall(SYS_read, fd, environment + size, sizeof(environment) - size);
    if (got <= 0) break;
  }
  syscall(SYS_close, fd);
  long start = 0;
  for (long end = 0; end <= size; ++end) {
    if (end < size && environment[end] != '\0') continue;
    long k = 0;
    while (kEngine[k] && start + k < end && environment[start + k] == kEngine[k]) ++k;
    if (!kEngine[k] && start + k == end) return true;
    start = end + 1;
  }
  return false;
}

// Before any test starts a program or the engine starts a web process.
// What it starts (Vantir, the helper, the engine's web processes) runs
// against the engine as well: the same options hold there.
struct PreloadTheRuntimeIntoChildren {
  PreloadTheRuntimeIntoChildren() {
    if (!RunsAgainstTheEngine()) return;
    setenv("LD_PRELOAD", VANTIR_ASAN_RUNTIME, 1);
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string with_leaks_off = options && *options ? std::string(options) + ":" : "";
    setenv("ASAN_OPTIONS", (with_leaks_off + "detect_leaks=0").c_str(), 1);
  }
} g_preload;

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) const char*
__asan_default_options() {
  return RunsAgainstTheEngine() ? "detect_leaks=0" : "";
}
