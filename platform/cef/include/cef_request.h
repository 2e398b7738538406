// A resource or navigation request as the browser process sees it.
#pragma once

#include <map>

#include "include/cef_base.h"
#include "include/internal/cef_types_browser.h"

class CefRequest : public virtual CefBaseRefCounted {
 public:
  typedef cef_transition_type_t TransitionType;

  virtual bool IsReadOnly() = 0;
  virtual CefString GetURL() = 0;
  virtual CefString GetMethod() = 0;
  virtual TransitionType GetTransitionType() = 0;

  // Resource requests (IO thread). Writable only while a request handler's
  // OnBeforeResourceLoad or OnResourceResponse has it; otherwise the setters
  // do nothing. Defaults for requests that carry no more than the above.
  typedef std::multimap<CefString, CefString> HeaderMap;
  virtual void SetURL(const CefString& /*url*/) {}
  virtual void SetMethod(const CefString& /*method*/) {}
  virtual CefString GetReferrerURL() { return CefString(); }
  virtual void GetHeaderMap(HeaderMap& headers) { headers.clear(); }
  virtual void SetHeaderMap(const HeaderMap& /*headers*/) {}
  // Unique among the process's requests; 0 for none.
  virtual uint64 GetIdentifier() { return 0; }
};
