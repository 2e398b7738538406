/*
 * Fills the global object with the page's fixed API and passes its calls on to the PageHost found
 * through the heap. Without a host, reads give empty text, null or false and actions do nothing.
 * Elements are built from a PageElement on first lookup and cached in the global stash, which
 * script cannot reach. Install must run before PushElementById, since it puts the element
 * prototype and the cache into that stash.
 */
#include "framework/script/PageGlobals.h"

#include <string>

#include "framework/plugin/EmbedScript.h"
#include "framework/script/DukText.h"
#include "framework/script/ScriptWorld.h"
#include "framework/script/ScriptWorldState.h"

namespace cef_framework {

namespace {

// A hidden copy of the id: ElementFocus uses it, so a page that overwrites `element.id` does not
// redirect the focus.
const char kElementIdKey[] = "\xFF" "cefElementId";
const char kAttributesKey[] = "\xFF" "cefAttributes";
// Element objects by id: the same object each time, so what the page keeps
// on one (message listeners) stays.
const char kElementCache[] = "elementCache";

struct ConsoleLevel {
  const char* name;
  cef_log_severity_t severity;
};

// The position in this table is the magic number of the function: "warn" is entry 2, and
// ConsoleWrite reads its severity back from kConsoleLevels[2].
const ConsoleLevel kConsoleLevels[] = {
    {"log", LOGSEVERITY_INFO},     {"info", LOGSEVERITY_INFO},   {"warn", LOGSEVERITY_WARNING},
    {"error", LOGSEVERITY_ERROR}, {"debug", LOGSEVERITY_DEBUG},
};

struct GlobalFunction {
  const char* name;
  duk_c_function function;
  duk_idx_t nargs;
};

PageHost* HostOf(duk_context* ctx) {
  ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
  return state ? state->host() : nullptr;
}

void PutFunction(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function function,
                 duk_idx_t nargs, duk_int_t magic = 0) {
  // Fixed before the push; otherwise -1 would come to mean the new function.
  object = duk_normalize_index(ctx, object);
  duk_push_c_function(ctx, function, nargs);
  duk_set_magic(ctx, -1, magic);
  duk_put_prop_string(ctx, object, name);
}

// An enumerable, configurable accessor on the object at `object`.
void PutAccessor(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function getter,
                 duk_c_function setter) {
  object = duk_normalize_index(ctx, object);
  duk_push_string(ctx, name);
  duk_push_c_function(ctx, getter, 0);
  duk_push_c_function(ctx, setter, 1);
  duk_def_prop(ctx, object,
               DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_ENUMERABLE |
                   DUK_DEFPROP_SET_CONFIGURABLE);
}

// A fixed global: not writable, not deletable.
void PutFixed(duk_context* ctx, duk_idx_t object, const char* name) {
  object = duk_normalize_index(ctx, object);
  duk_push_string(ctx, name);
  // duk_def_prop wants the key below the value, but the caller has already pushed the value, so
  // the two change places. The value is consumed.
  duk_swap_top(ctx, -2);
  duk_def_prop(ctx, object,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                   DUK_DEFPROP_CLEAR_CONFIGURABLE);
}

// Missing and undefined arguments both become empty text, so alert() shows an empty message, not
// "undefined".
std::string ArgumentText(duk_context* ctx, duk_idx_t index) {
  return duk_get_top(ctx) > index && !duk_is_undefined(ctx, index) ? SafeUtf8(ctx, index)
                                                                    : std::string();
}

}  // namespace

void PageGlobals::Install(duk_context* ctx) {
  duk_push_global_object(ctx);
  // The engine's own global has no place in a page.
  duk_del_prop_string(ctx, -1, "Duktape");
  // Both names lead back to the global object itself, so `window.x` and a global `x` are one
  // property.
  duk_push_global_object(ctx);
  PutFixed(ctx, -2, "window");
  duk_push_global_object(ctx);
  PutFixed(ctx, -2, "self");
  duk_pop(ctx);
  InstallConsole(ctx);
  InstallDocument(ctx);
  InstallLocation(ctx);
  InstallDialogs(ctx);
}

void PageGlobals::InstallConsole(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_push_object(ctx);
  for (size_t i = 0; i < sizeof(kConsoleLevels) / sizeof(kConsoleLevels[0]); ++i) {
    PutFunction(ctx, -1, kConsoleLevels[i].name, &PageGlobals::ConsoleWrite, DUK_VARARGS,
                static_cast<duk_int_t>(i));
  }
  // An ordinary property, unlike `document`: a page may replace its console.
  duk_put_prop_string(ctx, -2, "console");
  duk_pop(ctx);
}

void PageGlobals::InstallDocument(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_push_object(ctx);
  PutFunction(ctx, -1, "getAttribute", &PageGlobals::ElementGetAttribute, 1);
  PutFunction(ctx, -1, "focus", &PageGlobals::ElementFocus, 0);
  duk_put_prop_string(ctx, -2, "elementPrototype");
  // Without a prototype, an id such as "toString" is not mistaken for a cached element.
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, -2, kElementCache);
  duk_pop(ctx);
  EmbedScript::InstallPrototype(ctx);

  duk_push_global_object(ctx);
  duk_push_object(ctx);
  PutAccessor(ctx, -1, "title", &PageGlobals::GetTitle, &PageGlobals::SetTitle);
  PutFunction(ctx, -1, "getElementById", &PageGlobals::GetElementById, 1);
  // The name is fixed, but the object behind it can still be extended by the page.
  PutFixed(ctx, -2, "document");
  duk_pop(ctx);
}

void PageGlobals::InstallLocation(duk_context* ctx) {
  // The object lives in the stash because the global `location` is an accessor: reading it yields
  // this object, and assigning text to it navigates where a plain property would be overwritten.
  duk_push_global_stash(ctx);
  duk_push_object(ctx);
  PutAccessor(ctx, -1, "href", &PageGlobals::GetHref, &PageGlobals::Navigate);
  PutFunction(ctx, -1, "assign", &PageGlobals::Navigate, 1);
  PutFunction(ctx, -1, "replace", &PageGlobals::Navigate, 1);
  // Lets the object turn into its address when used as text.
  PutFunction(ctx, -1, "toString", &PageGlobals::GetHref, 0);
  duk_put_prop_string(ctx, -2, "location");
  duk_pop(ctx);

  duk_push_global_object(ctx);
  PutAccessor(ctx, -1, "location", &PageGlobals::GetLocation, &PageGlobals::Navigate);
  duk_pop(ctx);
}

void PageGlobals::InstallDialogs(duk_context* ctx) {
  // The counts are fixed, so Duktape fills missing arguments with undefined, which ArgumentText
  // reads as empty.
  static const GlobalFunction kFunctions[] = {
      {"open", &PageGlobals::Open, 2},
      {"alert", &PageGlobals::Alert, 1},
      {"confirm", &PageGlobals::Confirm, 1},
      {"prompt", &PageGlobals::Prompt, 2},
  };
  duk_push_global_object(ctx);
  for (const GlobalFunction& entry : kFunctions) {
    PutFunction(ctx, -1, entry.name, entry.function, entry.nargs);
  }
  duk_pop(ctx);
}

duk_ret_t PageGlobals::ConsoleWrite(duk_context* ctx) {
  // Counted before the call stack entry is pushed.
  const duk_idx_t count = duk_get_top(ctx);
  // Where the calling script is: its line, and its file on the stack.
  int line = 0;
  // Level -1 is this native function, -2 the code that called it.
  duk_inspect_callstack_entry(ctx, -2);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "lineNumber");
    line = duk_get_int_default(ctx, -1, 0);
    duk_pop(ctx);
    duk_get_prop_string(ctx, -1, "function");
    if (duk_is_object(ctx, -1)) {
      duk_get_prop_string(ctx, -1, "fileName");
      // Removes the function from under its file name. Each branch leaves one value on top for the
      // file, whatever its type, and ReadUtf8 takes it from there.
      duk_remove(ctx, -2);
    }
  } else {
    duk_push_undefined(ctx);
  }
  {
    PageHost* host = HostOf(ctx);
    if (host) {
      std::string text;
      for (duk_idx_t i = 0; i < count; ++i) {
        // console.log("a", 1) is sent as "a 1".
        if (i) text += ' ';
        text += SafeUtf8(ctx, i);
      }
      const duk_int_t level = duk_get_current_magic(ctx);
      host->OnConsoleMessage(kConsoleLevels[level].severity, text, ReadUtf8(ctx, -1), line);
    }
  }
  return 0;
}

duk_ret_t PageGlobals::GetTitle(duk_context* ctx) {
  {
    PageHost* host = HostOf(ctx);
    PushUtf8(ctx, host ? host->GetTitle() : std::string());
  }
  return 1;
}

duk_ret_t PageGlobals::SetTitle(duk_context* ctx) {
  {
    PageHost* host = HostOf(ctx);
    if (host) host->SetTitle(ArgumentText(ctx, 0));
  }
  return 0;
}

// Takes a snapshot: getAttribute answers from the attributes copied here, so later changes in the
// document do not show on an element already made.
void PageGlobals::PushElement(duk_context* ctx, const PageElement& element) {
  duk_push_object(ctx);
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, "elementPrototype");
  duk_remove(ctx, -2);
  duk_set_prototype(ctx, -2);
  PushUtf8(ctx, element.id);
  duk_put_prop_string(ctx, -2, "id");
  PushUtf8(ctx, element.tag_name);
  duk_put_prop_string(ctx, -2, "tagName");
  PushUtf8(ctx, element.id);
  duk_put_prop_string(ctx, -2, kElementIdKey);
  duk_push_bare_object(ctx);
  for (const auto& attribute : element.attributes) {
    PushUtf8(ctx, attribute.first);
    PushUtf8(ctx, attribute.second);
    duk_put_prop(ctx, -3);
  }
  duk_put_prop_string(ctx, -2, kAttributesKey);
}

bool PageGlobals::PushElementById(duk_context* ctx, const std::string& id) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kElementCache);
  duk_remove(ctx, -2);
  PushUtf8(ctx, id);
  // The lookup consumes the key and tells whether the entry exists; on a hit only the cache below
  // it has to go.
  if (duk_get_prop(ctx, -2)) {
    duk_remove(ctx, -2);
    return true;
  }
  duk_pop(ctx);
  PageHost* host = HostOf(ctx);
  PageElement element;
  // A miss is not cached, so an element that appears later under this id can still be found.
  if (!host || !host->FindElement(id, &element)) {
    duk_pop(ctx);
    duk_push_null(ctx);
    return false;
  }
  PushElement(ctx, element);
  // Plug-in elements are completed before they enter the cache, so later lookups get them ready
  // for use.
  if (EmbedScript::IsEmbed(element)) EmbedScript::Decorate(ctx, -1, element.id);
  PushUtf8(ctx, id);
  duk_dup(ctx, -2);
  // The stack is [cache element id element], which puts the cache at -4; the store takes the top
  // two and the element remains.
  duk_put_prop(ctx, -4);
  duk_remove(ctx, -2);
  return true;
}

duk_ret_t PageGlobals::GetElementById(duk_context* ctx) {
  PushElementById(ctx, ArgumentText(ctx, 0));
  return 1;
}

duk_ret_t PageGlobals::ElementGetAttribute(duk_context* ctx) {
  duk_push_this(ctx);
  const bool is_element = duk_is_object(ctx, -1);
  if (is_element) duk_get_prop_string(ctx, -1, kAttributesKey);
  // The method can be called on any `this`; one without the hidden attributes gives null.
  if (!is_element || !duk_is_object(ctx, -1)) {
    duk_push_null(ctx);
    return 1;
  }
  // The attributes object has no prototype: only real attributes are found.
  duk_to_string(ctx, 0);
  // Both the test and the read consume their key, so each gets a copy.
  duk_dup(ctx, 0);
  if (!duk_has_prop(ctx, -2)) {
    // An absent attribute is null, while one that is present but empty gives "".
    duk_push_null(ctx);
    return 1;
  }
  duk_dup(ctx, 0);
  duk_get_prop(ctx, -2);
  return 1;
}

duk_ret_t PageGlobals::ElementFocus(duk_context* ctx) {
  duk_push_this(ctx);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, kElementIdKey);
  } else {
    duk_push_undefined(ctx);
  }
  {
    PageHost* host = HostOf(ctx);
    // `this` may be no element at all; then there is no hidden id and nothing is focused.
    if (host && duk_is_string(ctx, -1)) host->FocusElement(ReadUtf8(ctx, -1));
  }
  return 0;
}

duk_ret_t PageGlobals::GetHref(duk_context* ctx) {
  {
    PageHost* host = HostOf(ctx);
    PushUtf8(ctx, host ? host->GetLocation() : std::string());
  }
  return 1;
}

duk_ret_t PageGlobals::Navigate(duk_context* ctx) {
  {
    PageHost* host = HostOf(ctx);
    // Reached by setting location or location.href and by assign and replace, with the address as
    // argument 0 each time.
    if (host) host->Navigate(ArgumentText(ctx, 0));
  }
  return 0;
}

duk_ret_t PageGlobals::GetLocation(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, "location");
  return 1;
}

duk_ret_t PageGlobals::Open(duk_context* ctx) {
  bool opened = false;
  {
    PageHost* host = HostOf(ctx);
    opened = host && host->OpenWindow(ArgumentText(ctx, 0), ArgumentText(ctx, 1));
  }
  if (opened) {
    // An empty object stands for the new window: script can test that opening worked, but gets no
    // access through it.
    duk_push_object(ctx);
  } else {
    duk_push_null(ctx);
  }
  return 1;
}

duk_ret_t PageGlobals::Alert(duk_context* ctx) {
  {
    PageHost* host = HostOf(ctx);
    if (host) host->Alert(ArgumentText(ctx, 0));
  }
  return 0;
}

duk_ret_t PageGlobals::Confirm(duk_context* ctx) {
  bool confirmed = false;
  {
    PageHost* host = HostOf(ctx);
    // With no host the answer is false, as if the user had declined.
    confirmed = host && host->Confirm(ArgumentText(ctx, 0));
  }
  duk_push_boolean(ctx, confirmed);
  return 1;
}

duk_ret_t PageGlobals::Prompt(duk_context* ctx) {
  {
    PageHost* host = HostOf(ctx);
    std::string answer;
    // A refused prompt gives null, which script can tell from an empty answer, "".
    if (host && host->Prompt(ArgumentText(ctx, 0), ArgumentText(ctx, 1), &answer)) {
      PushUtf8(ctx, answer);
    } else {
      duk_push_null(ctx);
    }
  }
  return 1;
}

}  // namespace cef_framework
