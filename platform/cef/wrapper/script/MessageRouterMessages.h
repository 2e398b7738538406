// The process messages between the two sides of the message router. Both
// sides build them here, so their layouts cannot drift apart.
#pragma once

#include <cstdint>
#include <string>

#include "include/cef_process_message.h"
#include "include/wrapper/cef_message_router.h"

namespace cef_message_router {

// Renderer to browser: a new query.
struct QueryMessage {
  int browser_id = 0;
  int64_t frame_id = 0;
  int context_id = 0;
  int request_id = 0;
  CefString request;
  bool persistent = false;
};

// Renderer to browser: the page canceled a query, or (request_id
// kAllRequests) its context went away.
struct CancelMessage {
  int browser_id = 0;
  int context_id = 0;
  int request_id = 0;
};

// Browser to renderer: an answer. A failure ends the query.
struct AnswerMessage {
  int context_id = 0;
  int request_id = 0;
  bool success = false;
  CefString response;
  int error_code = 0;
  CefString error_message;
};

constexpr int kAllRequests = -1;

std::string QueryName(const CefMessageRouterConfig& config);
std::string CancelName(const CefMessageRouterConfig& config);
std::string AnswerName(const CefMessageRouterConfig& config);

// Null when the framework is not loaded.
CefRefPtr<CefProcessMessage> Build(const std::string& name, const QueryMessage& query);
CefRefPtr<CefProcessMessage> Build(const std::string& name, const CancelMessage& cancel);
CefRefPtr<CefProcessMessage> Build(const std::string& name, const AnswerMessage& answer);

// False (logged) for a message of the wrong shape.
bool Parse(CefRefPtr<CefProcessMessage> message, QueryMessage* query);
bool Parse(CefRefPtr<CefProcessMessage> message, CancelMessage* cancel);
bool Parse(CefRefPtr<CefProcessMessage> message, AnswerMessage* answer);

}  // namespace cef_message_router
