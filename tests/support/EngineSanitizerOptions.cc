// Linked into the test programs that run the engine, in the AddressSanitizer
// build: the leak checker's tracer cannot walk the script engine's threads,
// so such a run checks memory errors only. Options given in ASAN_OPTIONS
// still win over these. And the engine's web processes load our
// instrumented extension, so what such a run starts gets the sanitizer's
// runtime first.
#include <cstdlib>
#include <string>

namespace {

// Before any test starts a program or the engine starts a web process.
// What it starts (Vantir, the helper, the engine's web processes) runs the
// engine as well: the same options hold there.
struct PreloadTheRuntimeIntoChildren {
  PreloadTheRuntimeIntoChildren() {
    setenv("LD_PRELOAD", VANTIR_ASAN_RUNTIME, 1);
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string with_leaks_off = options && *options ? std::string(options) + ":" : "";
    setenv("ASAN_OPTIONS", (with_leaks_off + "detect_leaks=0").c_str(), 1);
  }
} g_preload;

}  // namespace

// The sanitizer asks before the C library is ready: a constant answer.
extern "C" __attribute__((no_sanitize("address", "undefined"))) const char*
__asan_default_options() {
  return "detect_leaks=0";
}
