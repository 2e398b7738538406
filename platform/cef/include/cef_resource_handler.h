// A resource served by the client in place of the network (IO thread), and
// the callbacks that resume a paused request.
#pragma once

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_cookie.h"
#include "include/cef_request.h"
#include "include/cef_response.h"

class CefResourceHandler : public virtual CefBaseRefCounted {
 public:
  // True to handle the request: now, or once `callback` is told to go on.
  // False cancels it.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) = 0;
  // Status, MIME type and headers. `response_length` is -1 when unknown; a
  // non-empty `redirect_url` answers with a redirect there.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                                  CefString& redirect_url) = 0;
  // True with `bytes_read` > 0 for data now; true with 0 and `callback`
  // later for data to come; false at the end (or on failure).
  virtual bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                            CefRefPtr<CefCallback> callback) = 0;
  virtual bool CanGetCookie(const CefCookie& /*cookie*/) { return true; }
  virtual bool CanSetCookie(const CefCookie& /*cookie*/) { return true; }
  // The request went away before it ended.
  virtual void Cancel() = 0;
};

// Return values of OnBeforeResourceLoad.
typedef enum {
  RV_CANCEL = 0,
  RV_CONTINUE,
  // The handler answers later through its CefRequestCallback.
  RV_CONTINUE_ASYNC,
} cef_return_value_t;

// How a resource request ended.
typedef enum {
  UR_UNKNOWN = 0,
  UR_SUCCESS,
  UR_IO_PENDING,
  UR_CANCELED,
  UR_FAILED,
} cef_urlrequest_status_t;

// Resumes a request that OnBeforeResourceLoad paused. Any thread.
class CefRequestCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};
