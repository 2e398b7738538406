// A frame of a browser: the main frame or a sub-frame of an iframe element.
// Browser-process frames exist on both sides with the same identifier.
#pragma once

#include "include/cef_base.h"

class CefBrowser;
class CefRequest;
class CefV8Context;
class CefStringVisitor;

class CefFrame : public virtual CefBaseRefCounted {
 public:
  // False once the frame's document went away or its browser closed.
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  virtual bool IsFocused() = 0;
  // The iframe element's name attribute (its id when it has no name); empty
  // for the main frame.
  virtual CefString GetName() = 0;
  // Unique in the browser process; the same number in the renderer.
  virtual int64 GetIdentifier() = 0;
  // Null for the main frame.
  virtual CefRefPtr<CefFrame> GetParent() = 0;
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Renderer process, main thread: the frame's script context; null in the
  // browser process.
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;

  // Browser process: any thread, only posts the work to the renderer.
  // Renderer: runs at once in the frame's context.
  virtual void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                 int start_line) = 0;
  // Any thread; only posts the navigation.
  virtual void LoadURL(const CefString& url) = 0;
  // Any thread; only posts the navigation. Loads `request` with its method,
  // headers and body, read when called (http addresses; elsewhere only the
  // address is loaded).
  virtual void LoadRequest(CefRefPtr<CefRequest> /*request*/) {}

  // Any thread. The visitor gets the document's markup (GetSource) or its
  // rendered text (GetText) once on the UI thread; nothing when the page is
  // gone. Main frame only; sub-frames give nothing.
  virtual void GetSource(CefRefPtr<CefStringVisitor> /*visitor*/) {}
  virtual void GetText(CefRefPtr<CefStringVisitor> /*visitor*/) {}
  // Any thread. Shows `string_val` as a page whose address is `url`.
  virtual void LoadString(const CefString& /*string_val*/, const CefString& /*url*/) {}
};
