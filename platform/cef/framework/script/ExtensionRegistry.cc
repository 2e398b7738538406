/*
 * Keeps script extensions, whose code may declare native functions, and installs them into script
 * worlds. Register turns those declarations into ordinary functions that forward to numbered
 * slots, checks that the result compiles and stores it. InstallInto fills the slots in one world,
 * then evaluates the extensions in the order they were registered. The numbers run on across
 * extensions, so code rewritten once fits each world. lock_ guards the registered list and the
 * counter; installing works on a copy, so script runs without the lock.
 */
#include "framework/script/ExtensionRegistry.h"

#include <duktape.h>

#include <regex>

#include "framework/FrameworkLog.h"
#include "framework/script/DukTasks.h"
#include "framework/script/DukText.h"
#include "framework/script/NativeBindings.h"
#include "framework/script/ScriptWorldState.h"

namespace cef_framework {

namespace {

void Log(cef_log_severity_t severity, const std::string& text) {
  FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

// Stack: [source filename]. Compiles without running, and as program code, the way InstallInto
// later evaluates it.
duk_ret_t CompileTask(duk_context* ctx, void* /*udata*/) {
  duk_compile(ctx, 0);
  return 1;
}

}  // namespace

const char* const ExtensionRegistry::kNativesName = "__cefNativeFunctions";

ExtensionRegistry& ExtensionRegistry::Get() {
  // Goes with the library, releasing the handlers it holds.
  static ExtensionRegistry registry;
  return registry;
}

// With first_native 4, "native function Foo();" becomes "function Foo() { return
// __cefNativeFunctions[4].apply(this, arguments); }" and "Foo" is added to `natives`. Only
// declarations with an empty parameter list match; the arguments get through by way of
// `arguments`.
std::string ExtensionRegistry::Rewrite(const std::string& code, size_t first_native,
                                       std::vector<std::string>* natives) {
  // A hoisted declaration, as the native one would be, forwarding to the
  // native function of the same name.
  static const std::regex kDeclaration(
      R"(native\s+function\s+([A-Za-z_$][A-Za-z0-9_$]*)\s*\(\s*\)\s*;?)");
  std::string out;
  auto begin = std::sregex_iterator(code.begin(), code.end(), kDeclaration);
  size_t copied = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    out.append(code, copied, static_cast<size_t>(match.position(0)) - copied);
    const std::string name = match[1].str();
    out += "function " + name + "() { return " + kNativesName + "[" +
           std::to_string(first_native + natives->size()) + "].apply(this, arguments); }";
    // Added after its number was taken from the size, so the first function gets first_native
    // itself.
    natives->push_back(name);
    copied = static_cast<size_t>(match.position(0) + match.length(0));
  }
  out.append(code, copied, std::string::npos);
  return out;
}

bool ExtensionRegistry::Compiles(const std::string& name, const std::string& code) {
  // A heap for this check alone, so no script world is needed. The error text has to be read
  // before the heap is destroyed.
  duk_context* ctx = duk_create_heap_default();
  if (!ctx) return false;
  PushUtf8(ctx, code);
  PushUtf8(ctx, name);
  const bool ok = duk_tasks::ProtectedCall(ctx, nullptr, &CompileTask, nullptr, 2);
  if (!ok) Log(LOGSEVERITY_ERROR, "extension " + name + " does not compile: " + SafeUtf8(ctx, -1));
  duk_destroy_heap(ctx);
  return ok;
}

bool ExtensionRegistry::Register(const std::string& name, const std::string& code,
                                 CefRefPtr<CefV8Handler> handler) {
  if (name.empty() || code.empty()) {
    Log(LOGSEVERITY_ERROR, "CefRegisterExtension needs a name and code");
    return false;
  }
  // Held up to the append, so two threads cannot register the same name or take the same numbers.
  std::lock_guard<std::mutex> guard(lock_);
  for (const Extension& extension : extensions_) {
    if (extension.name == name) {
      Log(LOGSEVERITY_ERROR, "extension " + name + " is registered already");
      return false;
    }
  }
  Extension extension;
  extension.name = name;
  extension.handler = handler;
  extension.first_native = native_count_;
  extension.code = Rewrite(code, native_count_, &extension.natives);
  if (!extension.natives.empty() && !handler) {
    Log(LOGSEVERITY_ERROR, "extension " + name + " declares native functions but has no handler");
    return false;
  }
  if (!Compiles(name, extension.code)) return false;
  // Advanced only after all checks, so a rejected extension uses up no numbers. With a count of 3,
  // two natives take 3 and 4, and the next extension starts at 5.
  native_count_ += extension.natives.size();
  extensions_.push_back(std::move(extension));
  return true;
}

std::vector<ExtensionRegistry::Extension> ExtensionRegistry::Snapshot() {
  std::lock_guard<std::mutex> guard(lock_);
  return extensions_;
}

void ExtensionRegistry::InstallInto(ScriptWorldState* state) {
  const std::vector<Extension> extensions = Snapshot();
  if (extensions.empty()) return;
  duk_context* ctx = state->ctx();
  // The native functions, by number, on a fixed global out of enumeration.
  duk_push_global_object(ctx);
  duk_push_string(ctx, kNativesName);
  duk_push_array(ctx);
  for (const Extension& extension : extensions) {
    for (size_t i = 0; i < extension.natives.size(); ++i) {
      NativeBindings::PushFunction(state, extension.natives[i], extension.handler);
      // The same number Rewrite put into the code. The array is at -2 here because the function
      // lies on top of it.
      duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(extension.first_native + i));
    }
  }
  // The stack holds global, name and array, hence -3. The property is read-only and fixed, so the
  // forwarding functions keep finding the array under this name.
  duk_def_prop(ctx, -3,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                   DUK_DEFPROP_CLEAR_CONFIGURABLE);
  duk_pop(ctx);
  for (const Extension& extension : extensions) {
    // Program code, so its top-level declarations become globals.
    PushUtf8(ctx, extension.code);
    PushUtf8(ctx, extension.name);
    duk_uint_t flags = 0;
    // A failing extension is logged and reported, and the ones after it are still installed.
    if (!state->SafeCall(&duk_tasks::Evaluate, &flags, 2)) {
      Log(LOGSEVERITY_ERROR, "extension " + extension.name + " failed: " + SafeUtf8(ctx, -1));
      state->ReportUncaught(-1);
    }
    // Removes the result or the thrown value; either way the call left exactly one.
    duk_pop(ctx);
  }
}

}  // namespace cef_framework
