/*
 * Keeps the program's script extensions and installs them into each context that asks.
 * Registration rewrites native declarations into plain JavaScript that calls a numbered slot, and
 * checks the syntax before the extension is stored. Installation then fills the slots with
 * functions bound to the handlers and runs the extensions in the order of their registration. The
 * numbers are fixed at registration and run through all extensions, so the rewritten code fits
 * every context.
 */
#include "script/ExtensionRegistry.h"

#include <jsc/jsc.h>

#include <regex>

#include "framework/FrameworkLog.h"
#include "script/ContextState.h"
#include "script/JscText.h"
#include "script/JscV8Exception.h"
#include "script/NativeBindings.h"

namespace cef_webkit {

namespace {

void Log(cef_log_severity_t severity, const std::string& text) {
  cef_framework::FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

}  // namespace

const char* const ExtensionRegistry::kNativesName = "__cefNativeFunctions";

ExtensionRegistry& ExtensionRegistry::Get() {
  // Goes with the library, releasing the handlers it holds.
  static ExtensionRegistry registry;
  return registry;
}

// With first_native 3, "native function foo();" becomes "function foo() { return
// __cefNativeFunctions[3].apply(this, arguments); }", and a second declaration gets 4. Only an
// empty parameter list matches; the arguments still arrive through `arguments`. The names are
// added to `natives` in slot order.
std::string ExtensionRegistry::Rewrite(const std::string& code, size_t first_native,
                                       std::vector<std::string>* natives) {
  // A hoisted declaration, as the native one would be, forwarding to the
  // native function of the same name.
  static const std::regex kDeclaration(
      R"(native\s+function\s+([A-Za-z_$][A-Za-z0-9_$]*)\s*\(\s*\)\s*;?)");
  std::string out;
  size_t copied = 0;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), kDeclaration);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    // `copied` marks the end of the last match, so the text between declarations is carried over
    // unchanged.
    out.append(code, copied, static_cast<size_t>(match.position(0)) - copied);
    const std::string name = match[1].str();
    out += "function " + name + "() { return " + kNativesName + "[" +
           std::to_string(first_native + natives->size()) + "].apply(this, arguments); }";
    natives->push_back(name);
    copied = static_cast<size_t>(match.position(0) + match.length(0));
  }
  out.append(code, copied, std::string::npos);
  return out;
}

bool ExtensionRegistry::Compiles(const std::string& name, const std::string& code) {
  // A context of its own: registration may come before any page exists.
  JSCContext* js = jsc_context_new();
  JSCException* exception = nullptr;
  // Only parses the code and runs none of it, so registration has no script side effects.
  const JSCCheckSyntaxResult result =
      jsc_context_check_syntax(js, code.data(), static_cast<gssize>(code.size()),
                               JSC_CHECK_SYNTAX_MODE_SCRIPT, name.c_str(), 1, &exception);
  if (result != JSC_CHECK_SYNTAX_RESULT_SUCCESS) {
    const char* text = exception ? jsc_exception_get_message(exception) : nullptr;
    Log(LOGSEVERITY_ERROR,
        "extension " + name + " does not compile: " + (text ? text : "syntax error"));
  }
  if (exception) g_object_unref(exception);
  g_object_unref(js);
  return result == JSC_CHECK_SYNTAX_RESULT_SUCCESS;
}

// Holds the lock from the duplicate check to the insertion, so two threads cannot store the same
// name or hand out the same slot numbers.
bool ExtensionRegistry::Register(const std::string& name, const std::string& code,
                                 CefRefPtr<CefV8Handler> handler) {
  if (name.empty() || code.empty()) {
    Log(LOGSEVERITY_ERROR, "CefRegisterExtension needs a name and code");
    return false;
  }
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
  // The rewritten code is checked, not the original, since a native declaration is not valid
  // JavaScript.
  if (!Compiles(name, extension.code)) return false;
  // Counted only once nothing can be refused any more, so a failed registration uses up no
  // numbers. After a first extension with two natives, in slots 0 and 1, the next one starts at 2.
  native_count_ += extension.natives.size();
  extensions_.push_back(std::move(extension));
  return true;
}

std::vector<ExtensionRegistry::Extension> ExtensionRegistry::Snapshot() {
  // Gives out a copy, so the lock is not held while extension code runs. That code may lead to
  // another registration, which takes the same lock.
  std::lock_guard<std::mutex> guard(lock_);
  return extensions_;
}

void ExtensionRegistry::InstallInto(ContextState* state) {
  const std::vector<Extension> extensions = Snapshot();
  if (extensions.empty()) return;
  JSCContext* js = state->js();
  std::shared_ptr<ContextState> owner = state->shared_from_this();
  // The native functions, by number, on a fixed global out of enumeration.
  JSCValue* natives = jsc_value_new_array(js, G_TYPE_NONE);
  for (const Extension& extension : extensions) {
    for (size_t i = 0; i < extension.natives.size(); ++i) {
      uint64_t id = 0;
      JSCValue* function =
          NativeBindings::MakeFunction(owner, extension.natives[i], extension.handler, &id);
      // A function that could not be made leaves its slot empty. The others keep their numbers,
      // which the rewritten code relies on.
      if (!function) continue;
      jsc_value_object_set_property_at_index(
          natives, static_cast<guint>(extension.first_native + i), function);
      g_object_unref(function);
    }
  }
  JSCValue* global = jsc_context_get_global_object(js);
  // In place before any extension code runs, as that code may call its native functions at top
  // level. With no flags set, script can neither overwrite nor reconfigure the property.
  jsc_value_object_define_property_data(global, kNativesName, static_cast<JSCValuePropertyFlags>(0), natives);
  g_object_unref(global);
  g_object_unref(natives);
  // Discards an exception left by the setup above, so it is not blamed on an extension.
  state->TakeException();
  for (const Extension& extension : extensions) {
    // Program code, so its top-level declarations become globals.
    CefRefPtr<JscV8Exception> exception;
    jsc_context_clear_exception(js);
    JSCValue* result = jsc_context_evaluate_with_source_uri(
        js, extension.code.data(), static_cast<gssize>(extension.code.size()),
        extension.name.c_str(), 1);
    if (result) g_object_unref(result);
    exception = state->TakeException();
    // A failing extension is logged and reported, and the loop goes on, so the later ones are
    // still installed.
    if (exception) {
      Log(LOGSEVERITY_ERROR, "extension " + extension.name + " failed: " +
                                 exception->details().message);
      state->ReportUncaught(exception);
    }
  }
}

}  // namespace cef_webkit
