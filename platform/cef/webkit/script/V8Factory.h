// The static calls of the script API, behind the entry table. Returned
// objects carry one reference for the caller.
#pragma once

#include "include/cef_v8.h"

namespace cef_webkit {

// Has no state of its own: each call finds its context through the context stack. The signatures
// have to match the members of the entry table, which stores the addresses of these functions.
class V8Factory {
 public:
  static CefV8Context* GetCurrentContext();
  static CefV8Context* GetEnteredContext();
  static bool InContext();

  // The makers from here to CreateString work without a current context; those from CreateDate to
  // CreateFunction return null then.
  static CefV8Value* CreateUndefined();
  static CefV8Value* CreateNull();
  static CefV8Value* CreateBool(bool value);
  static CefV8Value* CreateInt(int32 value);
  static CefV8Value* CreateUInt(uint32 value);
  static CefV8Value* CreateDouble(double value);
  static CefV8Value* CreateString(const CefString& value);
  static CefV8Value* CreateDate(const CefTime& date);
  static CefV8Value* CreateObject(CefV8Accessor* accessor, CefV8Interceptor* interceptor);
  static CefV8Value* CreateArray(int length);
  // `buffer` may be null only when `length` is 0.
  static CefV8Value* CreateArrayBuffer(void* buffer, size_t length,
                                       CefV8ArrayBufferReleaseCallback* release_callback);
  static CefV8Value* CreateFunction(const CefString& name, CefV8Handler* handler);

  // A limit of zero or less means no limit.
  static CefV8StackTrace* GetCurrentStackTrace(int frame_limit);
  static bool RegisterExtension(const CefString& extension_name,
                                const CefString& javascript_code, CefV8Handler* handler);
};

}  // namespace cef_webkit
