// Script functions captured in a context before any page script runs, so
// the page cannot redirect what the API relies on (Object.keys, JSON,
// Date, ...). Compiled once per context; every API call uses them as they
// are.
#pragma once

#include <jsc/jsc.h>

namespace cef_webkit {

class ScriptHelpers {
 public:
  // Source URI of the helpers: their frames are left out of stack traces.
  static const char* const kSourceUri;

  ScriptHelpers() = default;
  ~ScriptHelpers();

  // False when the context cannot compile them (logged).
  bool Capture(JSCContext* js);
  // Lets go of every captured function.
  void Clear();

  // native(raw, name, id): a script function that calls raw(this, ...args),
  // named `name`, recorded as `id`.
  JSCValue* native() const { return native_; }
  // accessor(object, key, get, set, enumerable, configurable).
  JSCValue* accessor() const { return accessor_; }
  // set(object, key, value): a strict assignment (throws when refused).
  JSCValue* set() const { return set_; }
  JSCValue* keys() const { return keys_; }
  // recordOf(object): the record id of an object made through the API.
  JSCValue* record_of() const { return record_of_; }
  // mark(object, id).
  JSCValue* mark() const { return mark_; }
  // call(function, this, argument array).
  JSCValue* call() const { return call_; }
  JSCValue* class_of() const { return class_of_; }
  JSCValue* date_time() const { return date_time_; }
  JSCValue* date() const { return date_; }
  // detach(buffer): the buffer lets go of its memory.
  JSCValue* detach() const { return detach_; }
  // json(value): the value as JSON text; "null" for undefined and functions.
  JSCValue* json() const { return json_; }
  // frames(): the stack of the script running now, as text.
  JSCValue* frames() const { return frames_; }
  // The page's console.error when it had one.
  JSCValue* console_error() const { return console_error_; }

 private:
  JSCValue* native_ = nullptr;
  JSCValue* accessor_ = nullptr;
  JSCValue* set_ = nullptr;
  JSCValue* keys_ = nullptr;
  JSCValue* record_of_ = nullptr;
  JSCValue* mark_ = nullptr;
  JSCValue* call_ = nullptr;
  JSCValue* class_of_ = nullptr;
  JSCValue* date_time_ = nullptr;
  JSCValue* date_ = nullptr;
  JSCValue* detach_ = nullptr;
  JSCValue* json_ = nullptr;
  JSCValue* frames_ = nullptr;
  JSCValue* console_error_ = nullptr;

  ScriptHelpers(const ScriptHelpers&) = delete;
  ScriptHelpers& operator=(const ScriptHelpers&) = delete;
};

}  // namespace cef_webkit
