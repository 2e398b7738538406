/*
 * Evaluates one script in a JSCContext and keeps the functions it returns as owned JSCValue
 * references. Capture runs the script, takes the returned object apart by property name and
 * reports whether the required functions are there. The script reads Object, JSON, Date and the
 * rest while it is evaluated, so Capture has to come before any code that could replace them.
 * Clear, which the destructor also runs, gives the references back.
 */
#include "script/ScriptHelpers.h"

#include <string>

#include "framework/FrameworkLog.h"

namespace cef_webkit {

namespace {

// The wrapper of native functions is sloppy code on purpose: a plain call
// hands the handler the global object as `this`, as page engines do.
const char kHelpersSource[] =
    "(function (global) {\n"
    "  var apply = Reflect.apply;\n"
    "  var call = Function.prototype.call;\n"
    "  var defineProperty = Object.defineProperty;\n"
    "  var records = new WeakMap();\n"
    "  var recordOf = WeakMap.prototype.get.bind(records);\n"
    "  var setRecord = WeakMap.prototype.set.bind(records);\n"
    "  var stringify = JSON.stringify;\n"
    "  var transfer = ArrayBuffer.prototype.transfer;\n"
    "  var ErrorType = Error;\n"
    "  var console = global.console;\n"
    "  return {\n"
    "    native: function (raw, name, id) {\n"
    "      var f = function () {\n"
    "        var all = [this];\n"
    "        for (var i = 0; i < arguments.length; i++) all[i + 1] = arguments[i];\n"
    "        return apply(raw, undefined, all);\n"
    "      };\n"
    "      defineProperty(f, 'name', {value: name});\n"
    "      setRecord(f, id);\n"
    "      return f;\n"
    "    },\n"
    "    accessor: function (o, key, get, set, enumerable, configurable) {\n"
    "      defineProperty(o, key, {\n"
    "        get: function () { return get(this); },\n"
    "        set: set ? function (v) { set(this, v); } : undefined,\n"
    "        enumerable: enumerable, configurable: configurable});\n"
    "    },\n"
    "    set: function (o, k, v) { 'use strict'; o[k] = v; },\n"
    "    keys: Object.keys,\n"
    "    recordOf: function (o) { return recordOf(o); },\n"
    "    mark: function (o, id) { setRecord(o, id); },\n"
    "    call: function (f, self, args) { return apply(f, self, args); },\n"
    "    classOf: call.bind(Object.prototype.toString),\n"
    "    dateTime: call.bind(Date.prototype.getTime),\n"
    "    Date: Date,\n"
    "    detach: function (b) { call.call(transfer, b, 0); },\n"
    "    json: function (v) {\n"
    "      if (typeof v === 'function') return 'null';\n"
    "      var s = stringify(v);\n"
    "      return typeof s === 'string' ? s : 'null';\n"
    "    },\n"
    "    frames: function () { var s = new ErrorType().stack; return typeof s === 'string' ? s : ''; },\n"
    "    consoleError: console && typeof console.error === 'function'\n"
    "        ? call.bind(console.error, console) : undefined\n"
    "  };\n"
    "})(this)";

// The property getter returns a new reference, which passes to the caller. Undefined and null
// become nullptr, so a missing helper can be found with a plain pointer test.
JSCValue* Take(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  if (value && (jsc_value_is_undefined(value) || jsc_value_is_null(value))) {
    g_object_unref(value);
    return nullptr;
  }
  return value;
}

// Resets the pointer after the unref, so Clear can run by hand and again from the destructor
// without releasing twice.
void Drop(JSCValue** value) {
  if (*value) g_object_unref(*value);
  *value = nullptr;
}

}  // namespace

const char* const ScriptHelpers::kSourceUri = "cef-internal://script-helpers";

ScriptHelpers::~ScriptHelpers() { Clear(); }

// Assigns the fields without releasing what they held, so it needs a fresh or cleared object.
// After a false return some fields may be set; Clear or the destructor drops them.
bool ScriptHelpers::Capture(JSCContext* js) {
  // An exception left from earlier script would otherwise be taken below for a failure of the
  // helpers.
  jsc_context_clear_exception(js);
  JSCValue* helpers =
      jsc_context_evaluate_with_source_uri(js, kHelpersSource, -1, kSourceUri, 1);
  JSCException* exception = jsc_context_get_exception(js);
  if (exception || !helpers || !jsc_value_is_object(helpers)) {
    cef_framework::FrameworkLog::Write(
        LOGSEVERITY_ERROR, __FILE__, __LINE__,
        std::string("cannot set up a script context: ") +
            (exception ? jsc_exception_get_message(exception) : "no helpers"));
    // Comes after the message is read: the exception belongs to the context, and clearing lets go
    // of it. That is also why it gets no unref here.
    jsc_context_clear_exception(js);
    if (helpers) g_object_unref(helpers);
    return false;
  }
  native_ = Take(helpers, "native");
  accessor_ = Take(helpers, "accessor");
  set_ = Take(helpers, "set");
  keys_ = Take(helpers, "keys");
  record_of_ = Take(helpers, "recordOf");
  mark_ = Take(helpers, "mark");
  call_ = Take(helpers, "call");
  class_of_ = Take(helpers, "classOf");
  date_time_ = Take(helpers, "dateTime");
  date_ = Take(helpers, "Date");
  detach_ = Take(helpers, "detach");
  json_ = Take(helpers, "json");
  frames_ = Take(helpers, "frames");
  console_error_ = Take(helpers, "consoleError");
  // Each field has its own reference by now, so the object that carried the functions can go.
  g_object_unref(helpers);
  // console_error_ is left out of the test because a context without a console gives undefined for
  // it, and that is no failure.
  return native_ && accessor_ && set_ && keys_ && record_of_ && mark_ && call_ && class_of_ &&
         date_time_ && date_ && detach_ && json_ && frames_;
}

void ScriptHelpers::Clear() {
  // A new JSCValue field has to be listed here too, or its reference leaks.
  JSCValue** all[] = {&native_,    &accessor_, &set_,    &keys_,   &record_of_,
                      &mark_,      &call_,     &class_of_, &date_time_, &date_,
                      &detach_,    &json_,     &frames_, &console_error_};
  for (JSCValue** value : all) Drop(value);
}

}  // namespace cef_webkit
