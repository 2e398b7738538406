// Messages between the browser process and a renderer process.
#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

typedef enum {
  PID_BROWSER,
  PID_RENDERER,
} cef_process_id_t;
typedef cef_process_id_t CefProcessId;

class CefProcessMessage : public virtual CefBaseRefCounted {
 public:
  // A new writable message; null when the framework is not loaded or the name
  // is empty.
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  virtual bool IsValid() = 0;
  // Received messages are read-only; so is a message once it was sent.
  virtual bool IsReadOnly() = 0;
  // A writable deep copy.
  virtual CefRefPtr<CefProcessMessage> Copy() = 0;
  virtual CefString GetName() = 0;
  // The arguments; writable while the message is.
  virtual CefRefPtr<CefListValue> GetArgumentList() = 0;
};
