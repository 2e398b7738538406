// The page script API of the renderer process. Every call comes on the
// renderer's main thread (the thread of the context). Values belong to the
// context they were made in: once it is released they report IsValid() false
// and every call on them returns the default. Text crosses as UTF-8.
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/internal/cef_time.h"

typedef int32_t int32;
typedef uint32_t uint32;

class CefV8Exception;
class CefV8Handler;
class CefV8StackFrame;
class CefV8Value;

typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

typedef enum {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
} cef_v8_propertyattribute_t;

typedef enum {
  V8_ACCESS_CONTROL_DEFAULT = 0,
  V8_ACCESS_CONTROL_ALL_CAN_READ = 1,
  V8_ACCESS_CONTROL_ALL_CAN_WRITE = 1 << 1,
  V8_ACCESS_CONTROL_PROHIBITS_OVERWRITING = 1 << 2,
} cef_v8_accesscontrol_t;

// A script context: the global scope of one frame's document.
class CefV8Context : public virtual CefBaseRefCounted {
 public:
  // The context whose script runs now (innermost), or null.
  static CefRefPtr<CefV8Context> GetCurrentContext();
  // The context entered last (by Enter() or by running script), or null.
  static CefRefPtr<CefV8Context> GetEnteredContext();
  static bool InContext();

  // False once the context was released.
  virtual bool IsValid() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefFrame> GetFrame() = 0;
  // The global (window) object.
  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  // Makes this the current and entered context until Exit(); calls nest.
  virtual bool Enter() = 0;
  // False when this is not the innermost entered context.
  virtual bool Exit() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
  // Runs `code` in the global scope. True with `retval` set to the completion
  // value; false with `exception` set when it threw (or the context is gone).
  virtual bool Eval(const CefString& code, const CefString& script_url, int start_line,
                    CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) = 0;
};

// Native functions. `exception`, when set, is thrown in script as an Error
// with that message; a null `retval` means undefined.
class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // False when the function is not handled (it returns undefined).
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

// Native properties of an object made with CreateObject(accessor, ...).
class CefV8Accessor : public virtual CefBaseRefCounted {
 public:
  // True when handled: `retval` is the value (null means undefined).
  virtual bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
  virtual bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value, CefString& exception) = 0;
};

// Sees every named and indexed property access of its object first; when it
// returns false the object's own properties are used.
class CefV8Interceptor : public virtual CefBaseRefCounted {
 public:
  virtual bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
  virtual bool Get(int index, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
                   CefString& exception) = 0;
  virtual bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value, CefString& exception) = 0;
  virtual bool Set(int index, const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value, CefString& exception) = 0;
};

// A thrown script exception.
class CefV8Exception : public virtual CefBaseRefCounted {
 public:
  // "Uncaught " and the thrown value as text: "Uncaught Error: text".
  virtual CefString GetMessage() = 0;
  // The source line where it was thrown, when known.
  virtual CefString GetSourceLine() = 0;
  virtual CefString GetScriptResourceName() = 0;
  // 1-based; 0 when unknown.
  virtual int GetLineNumber() = 0;
  virtual int GetStartPosition() = 0;
  virtual int GetEndPosition() = 0;
  virtual int GetStartColumn() = 0;
  virtual int GetEndColumn() = 0;
};

// Called once, when the array buffer over caller memory is no longer used.
class CefV8ArrayBufferReleaseCallback : public virtual CefBaseRefCounted {
 public:
  virtual void ReleaseBuffer(void* buffer) = 0;
};

class CefV8Value : public virtual CefBaseRefCounted {
 public:
  typedef cef_v8_accesscontrol_t AccessControl;
  typedef cef_v8_propertyattribute_t PropertyAttribute;

  // Plain values (undefined to string) may be made anywhere; made while a
  // context is current they belong to it. Objects, arrays, functions, dates
  // and array buffers need a current context: null (logged) without one.
  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int32 value);
  static CefRefPtr<CefV8Value> CreateUInt(uint32 value);
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateDate(const CefTime& date);
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  // `accessor` serves properties set with SetValue(key, AccessControl, ...);
  // `interceptor` sees every property access first. Both may be null.
  static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                            CefRefPtr<CefV8Interceptor> interceptor);
  static CefRefPtr<CefV8Value> CreateArray(int length);
  // Over `buffer` itself, not a copy; `release_callback` (may be null) gets
  // the buffer back once, when script no longer uses it or the context goes.
  static CefRefPtr<CefV8Value> CreateArrayBuffer(
      void* buffer, size_t length, CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback);
  static CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                              CefRefPtr<CefV8Handler> handler);

  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  // Whole numbers in the int32 range.
  virtual bool IsInt() = 0;
  // Whole numbers in the uint32 range.
  virtual bool IsUInt() = 0;
  // Every number.
  virtual bool IsDouble() = 0;
  virtual bool IsDate() = 0;
  virtual bool IsString() = 0;
  // Objects, arrays, functions, dates and array buffers.
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsArrayBuffer() = 0;
  virtual bool IsFunction() = 0;
  // The same script value (identity for objects, equality for plain values).
  virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;

  virtual bool GetBoolValue() = 0;
  virtual int32 GetIntValue() = 0;
  virtual uint32 GetUIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefTime GetDateValue() = 0;
  virtual CefString GetStringValue() = 0;

  // Objects only from here on.
  // True for objects made through this API (not by page script).
  virtual bool IsUserCreated() = 0;
  // The exception of the last call on this value that threw.
  virtual bool HasException() = 0;
  virtual CefRefPtr<CefV8Exception> GetException() = 0;
  virtual bool ClearException() = 0;
  // When true, an exception in a call on this value from inside script goes
  // on to the calling script instead of only being recorded.
  virtual bool WillRethrowExceptions() = 0;
  virtual bool SetRethrowExceptions(bool rethrow) = 0;

  virtual bool HasValue(const CefString& key) = 0;
  virtual bool HasValue(int index) = 0;
  // False for don't-delete properties.
  virtual bool DeleteValue(const CefString& key) = 0;
  virtual bool DeleteValue(int index) = 0;
  // Null on failure; undefined for a missing property.
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
  // False for read-only properties and values of another context.
  virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                        PropertyAttribute attribute) = 0;
  virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
  // A property served by the object's accessor.
  virtual bool SetValue(const CefString& key, AccessControl settings,
                        PropertyAttribute attribute) = 0;
  // Own enumerable keys, in order.
  virtual bool GetKeys(std::vector<CefString>& keys) = 0;
  virtual bool SetUserData(CefRefPtr<CefBaseRefCounted> user_data) = 0;
  virtual CefRefPtr<CefBaseRefCounted> GetUserData() = 0;
  // Not supported; always 0.
  virtual int GetExternallyAllocatedMemory() { return 0; }
  virtual int AdjustExternallyAllocatedMemory(int /*change_in_bytes*/) { return 0; }

  virtual int GetArrayLength() = 0;
  virtual CefRefPtr<CefV8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback() = 0;
  // Detaches the buffer from script (it reads as empty); true once.
  virtual bool NeuterArrayBuffer() = 0;

  virtual CefString GetFunctionName() = 0;
  // Null for functions not made with CreateFunction.
  virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
  // In the current context. `object` is `this` (null: the global object).
  // Null when it threw (see GetException) or on failure.
  virtual CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                const CefV8ValueList& arguments) = 0;
  virtual CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                           CefRefPtr<CefV8Value> object,
                                                           const CefV8ValueList& arguments) = 0;
};

// A minimal stack trace: the frames of the script running now.
class CefV8StackTrace : public virtual CefBaseRefCounted {
 public:
  // Null outside a context.
  static CefRefPtr<CefV8StackTrace> GetCurrent(int frame_limit);

  virtual bool IsValid() = 0;
  virtual int GetFrameCount() = 0;
};

// Registers script code run in every new context before page scripts. Inside
// it, `native function NAME();` declares a function whose calls reach
// `handler` with that NAME. False (logged) for an empty name or code, a name
// used before, or code that does not parse.
bool CefRegisterExtension(const CefString& extension_name, const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler);
