// Linked into the test programs that run the engine, in the ThreadSanitizer
// build. The engine's libraries (WebKitGTK, JavaScriptCore, GLib, GTK) are
// not instrumented and synchronise their threads in code the run cannot
// see: what they do through the intercepted calls is left out, our own code
// is still checked. Options given in TSAN_OPTIONS still win.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
