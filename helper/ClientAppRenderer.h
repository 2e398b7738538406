// The application object of renderer processes: hands every render-process
// callback to its delegates.
#pragma once

#include <set>

#include "ClientApp.h"
#include "include/cef_render_process_handler.h"

namespace client {

// Combines the CEF application object and its render-process handler in one reference-counted
// object, which returns itself from GetRenderProcessHandler. The work is left to Delegate objects:
// the constructor collects them, and the private overrides pass each callback on with this object
// as an extra first argument.
class ClientAppRenderer : public ClientApp, public CefRenderProcessHandler {
 public:
  // Default bodies do nothing, so a delegate overrides just the callbacks it needs. The base is
  // virtual so that a class joining this interface with another CEF one can still have a single
  // reference-counted base. Concrete delegates supply the count with IMPLEMENT_REFCOUNTING.
  class Delegate : public virtual CefBaseRefCounted {
   public:
    virtual void OnRenderThreadCreated(CefRefPtr<ClientAppRenderer> /*app*/,
                                       CefRefPtr<CefListValue> /*extra_info*/) {}
    virtual void OnWebKitInitialized(CefRefPtr<ClientAppRenderer> /*app*/) {}
    virtual void OnBrowserCreated(CefRefPtr<ClientAppRenderer> /*app*/,
                                  CefRefPtr<CefBrowser> /*browser*/) {}
    virtual void OnBrowserDestroyed(CefRefPtr<ClientAppRenderer> /*app*/,
                                    CefRefPtr<CefBrowser> /*browser*/) {}
    // Null passes the question on to the next delegate; the first non-null handler is the one CEF
    // gets.
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler(CefRefPtr<ClientAppRenderer> /*app*/) {
      return nullptr;
    }
    virtual void OnContextCreated(CefRefPtr<ClientAppRenderer> /*app*/,
                                  CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                  CefRefPtr<CefV8Context> /*context*/) {}
    virtual void OnContextReleased(CefRefPtr<ClientAppRenderer> /*app*/,
                                   CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                   CefRefPtr<CefV8Context> /*context*/) {}
    virtual void OnUncaughtException(CefRefPtr<ClientAppRenderer> /*app*/,
                                     CefRefPtr<CefBrowser> /*browser*/,
                                     CefRefPtr<CefFrame> /*frame*/,
                                     CefRefPtr<CefV8Context> /*context*/,
                                     CefRefPtr<CefV8Exception> /*exception*/,
                                     CefRefPtr<CefV8StackTrace> /*stack_trace*/) {}
    // The node can be null, when focus is lost and no other node takes it.
    virtual void OnFocusedNodeChanged(CefRefPtr<ClientAppRenderer> /*app*/,
                                      CefRefPtr<CefBrowser> /*browser*/,
                                      CefRefPtr<CefFrame> /*frame*/,
                                      CefRefPtr<CefDOMNode> /*node*/) {}
    // Return true to claim the message, which keeps it from the remaining delegates; the default
    // false lets them look at it.
    virtual bool OnProcessMessageReceived(CefRefPtr<ClientAppRenderer> /*app*/,
                                          CefRefPtr<CefBrowser> /*browser*/,
                                          CefProcessId /*source_process*/,
                                          CefRefPtr<CefProcessMessage> /*message*/) {
      return false;
    }
  };

  // Holds references, so membership keeps a delegate alive. Inserting the same pointer twice has
  // no effect, and iteration follows pointer order, not insertion order.
  typedef std::set<CefRefPtr<Delegate>> DelegateSet;

  ClientAppRenderer();
  ~ClientAppRenderer() override;

 private:
  // Static because it works on the set it is given and needs no object state. The constructor
  // calls it, so the set is complete before CEF can call back.
  static void CreateDelegates(DelegateSet& delegates);

  // CefApp
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  // CefRenderProcessHandler
  void OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info) override;
  void OnWebKitInitialized() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
  CefRefPtr<CefLoadHandler> GetLoadHandler() override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> stack_trace) override;
  void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // Filled in the constructor and emptied in the destructor; in between, the callbacks just
  // iterate over it.
  DelegateSet delegates_;

  IMPLEMENT_REFCOUNTING(ClientAppRenderer);
  ClientAppRenderer(const ClientAppRenderer&) = delete;
  ClientAppRenderer& operator=(const ClientAppRenderer&) = delete;
};

}  // namespace client
