// Requests the browser process makes itself, outside any page.
#pragma once

#include <cstdint>

#include "include/cef_base.h"
#include "include/cef_request.h"
#include "include/cef_request_context.h"
#include "include/cef_resource_handler.h"

class CefURLRequest;

// Told about one request's progress and end, on the thread that created it.
class CefURLRequestClient : public virtual CefBaseRefCounted {
 public:
  // Once, when the request ended: its status and error say how.
  virtual void OnRequestComplete(CefRefPtr<CefURLRequest> request) = 0;
  virtual void OnUploadProgress(CefRefPtr<CefURLRequest> request, int64 current, int64 total) = 0;
  // `total` is -1 when the response names no length.
  virtual void OnDownloadProgress(CefRefPtr<CefURLRequest> request, int64 current,
                                  int64 total) = 0;
  virtual void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data,
                              size_t data_length) = 0;
  // A server asking for credentials: true to offer them. No credentials can
  // be given here, so a server that asks fails the request either way.
  virtual bool GetAuthCredentials(bool /*isProxy*/, const CefString& /*host*/, int /*port*/,
                                  const CefString& /*realm*/, const CefString& /*scheme*/) {
    return false;
  }
};

class CefURLRequest : public virtual CefBaseRefCounted {
 public:
  typedef cef_urlrequest_status_t Status;
  typedef cef_errorcode_t ErrorCode;

  // Starts the request at once; must be called on the UI thread. The
  // request context is unused: every request goes out directly.
  static CefRefPtr<CefURLRequest> Create(CefRefPtr<CefRequest> request,
                                         CefRefPtr<CefURLRequestClient> client,
                                         CefRefPtr<CefRequestContext> request_context);

  virtual CefRefPtr<CefRequest> GetRequest() = 0;
  virtual CefRefPtr<CefURLRequestClient> GetClient() = 0;
  virtual Status GetRequestStatus() = 0;
  virtual ErrorCode GetRequestError() = 0;
  // Ends the request; its client is told with UR_CANCELED and ERR_ABORTED.
  virtual void Cancel() = 0;
};
