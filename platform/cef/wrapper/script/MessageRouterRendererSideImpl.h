// The renderer side of the message router: the page's query functions, and
// the answers run in the context that asked. Renderer main thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "include/wrapper/cef_message_router.h"
#include "wrapper/script/MessageRouterMessages.h"

namespace cef_message_router {

// Keeps two tables: the contexts it was told of and the queries still waiting, tied together by
// context id. Neither has a lock.
class MessageRouterRendererSideImpl : public CefMessageRouterRendererSide {
 public:
  explicit MessageRouterRendererSideImpl(const CefMessageRouterConfig& config);

  // A null `context` widens the count to the whole browser.
  int GetPendingCount(CefRefPtr<CefBrowser> browser, CefRefPtr<CefV8Context> context) override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  // Must be called for each context that ends, otherwise its entry keeps the context referenced.
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // The page functions; false with `exception` set for bad arguments.
  bool Query(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
             CefString& exception);
  bool CancelQuery(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                   CefString& exception);

 private:
  // A registered context with the ids its messages carry; the reference lasts until
  // OnContextReleased.
  struct ContextEntry {
    int id = 0;
    int browser_id = 0;
    int64 frame_id = 0;
    CefRefPtr<CefV8Context> context;
  };

  // A query waiting for an answer. Either callback may be null, and that outcome is then not
  // reported to the page.
  struct Request {
    int browser_id = 0;
    bool persistent = false;
    CefRefPtr<CefV8Value> on_success;
    CefRefPtr<CefV8Value> on_failure;
  };

  // (context id, request id)
  typedef std::pair<int, int> RequestKey;

  ~MessageRouterRendererSideImpl() override = default;

  ContextEntry* FindContext(CefRefPtr<CefV8Context> context);
  ContextEntry* FindContext(int context_id);
  void SendCancel(const ContextEntry& entry, int request_id);
  void Deliver(const AnswerMessage& answer, const Request& request, const ContextEntry& entry);

  const CefMessageRouterConfig config_;
  const std::string query_name_;
  const std::string cancel_name_;
  const std::string answer_name_;
  // Searched from front to back. Adding or erasing moves entries, so pointers from FindContext are
  // short-lived.
  std::vector<ContextEntry> contexts_;
  // Ordered by context first; an entry exists from just before the send until the final answer, a
  // cancel or the context's release.
  std::map<RequestKey, Request> requests_;
  int next_context_id_ = 1;
  // Shared by all contexts; the page receives this number as its query id.
  int next_request_id_ = 1;

  IMPLEMENT_REFCOUNTING(MessageRouterRendererSideImpl);
  DISALLOW_COPY_AND_ASSIGN(MessageRouterRendererSideImpl);
};

}  // namespace cef_message_router
