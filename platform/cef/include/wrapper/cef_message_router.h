// Page queries between a renderer's script contexts and the browser process.
// The renderer side installs the query functions in every context; a page
// calls
//   var id = cefQuery({request: text, persistent: false,
//                      onSuccess: function(response) {},
//                      onFailure: function(error_code, error_message) {}});
//   cefQueryCancel(id);
// and the browser side offers each query to its handlers. Both sides must use
// the same configuration.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

struct CefMessageRouterConfig {
  CefMessageRouterConfig() : js_query_function("cefQuery"), js_cancel_function("cefQueryCancel") {}

  // Names of the page functions (and the base of the process message names).
  CefString js_query_function;
  CefString js_cancel_function;
};

// Browser process. Create, AddHandler, RemoveHandler and the On* calls come on
// the UI thread; callbacks may answer from any thread.
class CefMessageRouterBrowserSide : public virtual CefBaseRefCounted {
 public:
  // Answers one query. Success may be called many times for a persistent
  // query and once for the others; Failure ends the query either way. Calls
  // after the end (or after the query was canceled) are ignored and logged.
  class Callback : public virtual CefBaseRefCounted {
   public:
    virtual void Success(const CefString& response) = 0;
    virtual void Failure(int error_code, const CefString& error_message) = 0;
  };

  class Handler {
   public:
    typedef CefMessageRouterBrowserSide::Callback Callback;

    virtual ~Handler() {}
    // True to claim the query (answer it through `callback`, now or later);
    // false lets the next handler see it.
    virtual bool OnQuery(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                         int64 /*query_id*/, const CefString& /*request*/, bool /*persistent*/,
                         CefRefPtr<Callback> /*callback*/) {
      return false;
    }
    // A claimed query ended without an answer: the page canceled it, its
    // frame navigated or closed, or the renderer went away. The callback of
    // the query does nothing from now on.
    virtual void OnQueryCanceled(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                 int64 /*query_id*/) {}
  };

  // Null for a configuration with empty function names.
  static CefRefPtr<CefMessageRouterBrowserSide> Create(const CefMessageRouterConfig& config);

  // Queries are offered to handlers in the order they were added; `first`
  // puts the handler in front. False when it was added already or is null.
  virtual bool AddHandler(Handler* handler, bool first) = 0;
  // Cancels the handler's pending queries (the pages get failure -1). False
  // when it was not added.
  virtual bool RemoveHandler(Handler* handler) = 0;
  // Cancels the pending queries of `browser`, of `handler`, of both, or (both
  // null) all of them; the pages get failure -1.
  virtual void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) = 0;
  // Pending queries of `browser` and/or `handler` (null: any).
  virtual int GetPendingCount(CefRefPtr<CefBrowser> browser, Handler* handler) = 0;

  // Forward from the client's handlers of the same names. They cancel the
  // pending queries of the browser (of the frame for OnBeforeBrowse, of the
  // whole browser when it is the main frame) without answering the page.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) = 0;
  // True when the message was the router's.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) = 0;
};

// Renderer process, main thread.
class CefMessageRouterRendererSide : public virtual CefBaseRefCounted {
 public:
  // Null for a configuration with empty function names.
  static CefRefPtr<CefMessageRouterRendererSide> Create(const CefMessageRouterConfig& config);

  // Queries waiting for an answer in `browser`, in `context` when given.
  virtual int GetPendingCount(CefRefPtr<CefBrowser> browser, CefRefPtr<CefV8Context> context) = 0;

  // Forward from the render-process handler. OnContextCreated installs the
  // query functions in the context; OnContextReleased drops its queries and
  // tells the browser side to cancel them.
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) = 0;
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) = 0;
  // True when the message was the router's.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) = 0;
};
