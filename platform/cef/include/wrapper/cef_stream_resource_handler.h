// Serves a stream as a resource: fixed status, MIME type and headers.
#pragma once

#include <string>

#include "include/cef_resource_handler.h"
#include "include/cef_response.h"
#include "include/cef_stream.h"

// One instance answers one request: the status, type and headers are fixed at construction, and
// the body comes from a stream that reading uses up.
class CefStreamResourceHandler : public CefResourceHandler {
 public:
  // Status 200 "OK", no extra headers.
  CefStreamResourceHandler(const CefString& mime_type, CefRefPtr<CefStreamReader> stream);
  // The header map is taken by value and kept in a const member, so later changes to the caller's
  // map do not reach the response.
  CefStreamResourceHandler(int status_code, const CefString& status_text,
                           const CefString& mime_type, CefResponse::HeaderMap header_map,
                           CefRefPtr<CefStreamReader> stream);

  bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                          CefString& redirect_url) override;
  bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                    CefRefPtr<CefCallback> callback) override;
  // Nothing to stop here; the handler's stream reference goes away with the handler itself.
  void Cancel() override {}

 private:
  const int status_code_;
  const CefString status_text_;
  const CefString mime_type_;
  const CefResponse::HeaderMap header_map_;
  // Const fixes which stream is held, not its read position, which still moves as the body is
  // read.
  const CefRefPtr<CefStreamReader> stream_;

  IMPLEMENT_REFCOUNTING(CefStreamResourceHandler);
  DISALLOW_COPY_AND_ASSIGN(CefStreamResourceHandler);
};
