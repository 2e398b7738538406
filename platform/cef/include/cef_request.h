// A resource or navigation request as the browser process sees it.
#pragma once

#include <map>
#include <vector>

#include "include/cef_base.h"
#include "include/internal/cef_types_browser.h"

// One part of a request body.
class CefPostDataElement : public virtual CefBaseRefCounted {
 public:
  typedef cef_postdataelement_type_t Type;
  // A writable, empty element for the browser process's own requests.
  static CefRefPtr<CefPostDataElement> Create();
  // Makes the element a copy of `size` bytes; elements of requests the
  // engine sent are read-only and ignore it.
  virtual void SetToBytes(size_t /*size*/, const void* /*bytes*/) {}
  virtual Type GetType() = 0;
  // PDE_TYPE_FILE: the file's path.
  virtual CefString GetFile() = 0;
  // PDE_TYPE_BYTES.
  virtual size_t GetBytesCount() = 0;
  // Copies up to `size` bytes to `bytes`; the number copied.
  virtual size_t GetBytes(size_t size, void* bytes) = 0;
};

// The body of a request, as its elements.
class CefPostData : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<CefRefPtr<CefPostDataElement>> ElementVector;
  // A writable body without elements.
  static CefRefPtr<CefPostData> Create();
  // Appends `element`; false for a read-only body or a null element.
  virtual bool AddElement(CefRefPtr<CefPostDataElement> /*element*/) { return false; }
  virtual size_t GetElementCount() = 0;
  virtual void GetElements(ElementVector& elements) = 0;
};

class CefRequest : public virtual CefBaseRefCounted {
 public:
  typedef cef_transition_type_t TransitionType;

  // A writable request for the browser process's own loads (a GET of no
  // address until set).
  static CefRefPtr<CefRequest> Create();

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
  // The body the page sent; null without one (or one too large to keep).
  virtual CefRefPtr<CefPostData> GetPostData() { return nullptr; }
  // Writable requests (Create) only. A request whose method is "GET" then
  // goes out as "POST", the method a body comes with.
  virtual void SetPostData(CefRefPtr<CefPostData> /*post_data*/) {}
  // Unique among the process's requests; 0 for none.
  virtual uint64 GetIdentifier() { return 0; }
};
