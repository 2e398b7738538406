// A small HTTP and WebSocket server on a local address. Every handler call
// comes on one of the server's own threads; the server's methods may be
// called from any thread.
#pragma once

#include <cstdint>

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_request.h"
#include "include/cef_response.h"

class CefServerHandler;

class CefServer : public virtual CefBaseRefCounted {
 public:
  // The handler hears OnServerCreated (IsRunning false when the address
  // could not be bound) and, at the end, OnServerDestroyed.
  static void CreateServer(const CefString& address, uint16_t port, int backlog,
                           CefRefPtr<CefServerHandler> handler);

  // Stops listening and closes every connection; OnServerDestroyed follows.
  virtual void Shutdown() = 0;
  virtual bool IsRunning() = 0;
  // "address:port".
  virtual CefString GetAddress() = 0;
  virtual bool HasConnection() = 0;
  virtual bool IsValidConnection(int connection_id) = 0;

  // HTTP connections: the status line and headers, then the body's bytes.
  // A negative length sends none and closes the connection at the end.
  virtual void SendHttp200Response(int connection_id, const CefString& content_type,
                                   const void* data, size_t data_size) = 0;
  virtual void SendHttp404Response(int connection_id) = 0;
  virtual void SendHttp500Response(int connection_id, const CefString& error_message) = 0;
  virtual void SendHttpResponse(int connection_id, int response_code,
                                const CefString& content_type, int64 content_length,
                                const CefResponse::HeaderMap& extra_headers) = 0;
  virtual void SendRawData(int connection_id, const void* data, size_t data_size) = 0;
  virtual void CloseConnection(int connection_id) = 0;
  // WebSocket connections: one binary-safe message.
  virtual void SendWebSocketMessage(int connection_id, const void* data, size_t data_size) = 0;
};

class CefServerHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnServerCreated(CefRefPtr<CefServer> server) = 0;
  virtual void OnServerDestroyed(CefRefPtr<CefServer> server) = 0;
  virtual void OnClientConnected(CefRefPtr<CefServer> server, int connection_id) = 0;
  virtual void OnClientDisconnected(CefRefPtr<CefServer> server, int connection_id) = 0;
  // The request's URL is "http://" + the server's address + the path.
  virtual void OnHttpRequest(CefRefPtr<CefServer> server, int connection_id,
                             const CefString& client_address, CefRefPtr<CefRequest> request) = 0;
  // Continue accepts the upgrade, Cancel refuses it.
  virtual void OnWebSocketRequest(CefRefPtr<CefServer> server, int connection_id,
                                  const CefString& client_address, CefRefPtr<CefRequest> request,
                                  CefRefPtr<CefCallback> callback) = 0;
  virtual void OnWebSocketConnected(CefRefPtr<CefServer> server, int connection_id) = 0;
  virtual void OnWebSocketMessage(CefRefPtr<CefServer> server, int connection_id,
                                  const void* data, size_t data_size) = 0;
};
