// The script API's static calls, forwarded through the entry table.
#include "common/ScriptEntryTable.h"
#include "include/cef_v8.h"
#include "wrapper/FrameworkLibrary.h"

namespace {

// Fetched again on each call rather than kept. Every function below checks it, so without a table
// each has a fallback: null for objects, false for bool results.
const CefScriptEntryTable* Table() { return cef_wrapper::ScriptTable(); }

}  // namespace

// Null is an ordinary result that callers must handle; the message router's Query turns it into a
// script exception.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->get_current_context()) : nullptr;
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->get_entered_context()) : nullptr;
}

// False also when there is no table, so it does not tell "outside a context" from "no framework".
bool CefV8Context::InContext() {
  const CefScriptEntryTable* table = Table();
  return table && table->in_context();
}

// Without a table this is a null pointer, not a JavaScript undefined. The same difference holds
// for CreateNull.
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_undefined()) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_null()) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_bool(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_int(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_uint(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_double(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDate(const CefTime& date) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_date(date)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_string(value)) : nullptr;
}

// The raw pointers carry no reference of their own; the parameters keep the objects alive for the
// length of the call. Either may be null and is then passed on as null.
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                               CefRefPtr<CefV8Interceptor> interceptor) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_object(accessor.get(), interceptor.get()))
               : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_array(length)) : nullptr;
}

// The buffer is passed by address, not copied here. With no table nothing is called, and the null
// result is the only sign.
CefRefPtr<CefV8Value> CefV8Value::CreateArrayBuffer(
    void* buffer, size_t length, CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(
                     table->create_array_buffer(buffer, length, release_callback.get()))
               : nullptr;
}

// The handler receives the function's name when it runs, so one handler can serve several
// functions, as the message router does with its query and cancel functions.
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->create_function(name, handler.get()))
               : nullptr;
}

// `frame_limit` goes through unchanged. A null result has to be checked before frames are read.
CefRefPtr<CefV8StackTrace> CefV8StackTrace::GetCurrent(int frame_limit) {
  const CefScriptEntryTable* table = Table();
  return table ? cef_wrapper::AdoptReference(table->get_current_stack_trace(frame_limit))
               : nullptr;
}

// False either when there is no table to register with or when the framework refuses the
// extension; the two look alike to the caller.
bool CefRegisterExtension(const CefString& extension_name, const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  const CefScriptEntryTable* table = Table();
  return table && table->register_extension(extension_name, javascript_code, handler.get());
}
