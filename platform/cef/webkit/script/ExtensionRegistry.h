// Script extensions registered with CefRegisterExtension. Each new context
// runs them all, in the order registered, before any page script. Inside
// their code `native function NAME();` declares NAME as a function whose
// calls reach the extension's handler with that name.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "include/cef_v8.h"

namespace cef_webkit {

class ContextState;

class ExtensionRegistry {
 public:
  // The global object's property that holds the native functions.
  static const char* const kNativesName;

  static ExtensionRegistry& Get();

  // Any thread. False (logged) for an empty name or code, a name used
  // already, or code that does not compile.
  bool Register(const std::string& name, const std::string& code,
                CefRefPtr<CefV8Handler> handler);
  // Runs every extension in the context; failures are reported as the
  // context's uncaught exceptions.
  void InstallInto(ContextState* state);

  // The code as the engine runs it: each declaration becomes a hoisted
  // function forwarding to native function number first_native + i.
  static std::string Rewrite(const std::string& code, size_t first_native,
                             std::vector<std::string>* natives);

 private:
  struct Extension {
    std::string name;
    std::string code;
    CefRefPtr<CefV8Handler> handler;
    // Names of its native functions, numbered from first_native on.
    std::vector<std::string> natives;
    size_t first_native = 0;
  };

  ExtensionRegistry() = default;
  static bool Compiles(const std::string& name, const std::string& code);
  std::vector<Extension> Snapshot();

  std::mutex lock_;
  std::vector<Extension> extensions_;
  size_t native_count_ = 0;
};

}  // namespace cef_webkit
