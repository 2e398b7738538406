/*
 * Fans CEF's render-process callbacks out to a set of delegates that is filled once, in the
 * constructor. Notifications go to every delegate in the set, while the two calls that return an
 * answer, GetLoadHandler and OnProcessMessageReceived, stop at the first delegate that gives one.
 * The set is ordered by pointer, so delegates must not count on running in the order they were
 * added.
 */
#include "ClientAppRenderer.h"

#include "ClientRenderDelegate.h"
#include "PerformanceTest.h"

namespace client {

ClientAppRenderer::ClientAppRenderer() { CreateDelegates(delegates_); }

// Releases the set's references; a delegate that nothing else holds is deleted here.
ClientAppRenderer::~ClientAppRenderer() { delegates_.clear(); }

void ClientAppRenderer::CreateDelegates(DelegateSet& delegates) {
  // Both calls need their namespace: a plain CreateDelegates would find this member and recurse.
  renderer::CreateDelegates(delegates);
  performance_test::CreateDelegates(delegates);
}

void ClientAppRenderer::OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info) {
  for (const auto& delegate : delegates_) delegate->OnRenderThreadCreated(this, extra_info);
}

void ClientAppRenderer::OnWebKitInitialized() {
  for (const auto& delegate : delegates_) delegate->OnWebKitInitialized(this);
}

void ClientAppRenderer::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  for (const auto& delegate : delegates_) delegate->OnBrowserCreated(this, browser);
}

void ClientAppRenderer::OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {
  for (const auto& delegate : delegates_) delegate->OnBrowserDestroyed(this, browser);
}

CefRefPtr<CefLoadHandler> ClientAppRenderer::GetLoadHandler() {
  // A null handler means the delegate has none to offer, so the search goes on; if none offers
  // one, CEF gets null.
  for (const auto& delegate : delegates_) {
    CefRefPtr<CefLoadHandler> handler = delegate->GetLoadHandler(this);
    if (handler) return handler;
  }
  return nullptr;
}

void ClientAppRenderer::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefV8Context> context) {
  for (const auto& delegate : delegates_) delegate->OnContextCreated(this, browser, frame, context);
}

void ClientAppRenderer::OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefV8Context> context) {
  for (const auto& delegate : delegates_) delegate->OnContextReleased(this, browser, frame, context);
}

void ClientAppRenderer::OnUncaughtException(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame,
                                            CefRefPtr<CefV8Context> context,
                                            CefRefPtr<CefV8Exception> exception,
                                            CefRefPtr<CefV8StackTrace> stack_trace) {
  for (const auto& delegate : delegates_) {
    delegate->OnUncaughtException(this, browser, frame, context, exception, stack_trace);
  }
}

void ClientAppRenderer::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefRefPtr<CefDOMNode> node) {
  for (const auto& delegate : delegates_) delegate->OnFocusedNodeChanged(this, browser, frame, node);
}

bool ClientAppRenderer::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                 CefProcessId source_process,
                                                 CefRefPtr<CefProcessMessage> message) {
  for (const auto& delegate : delegates_) {
    // The first delegate to return true consumes the message and the rest do not see it. False at
    // the end tells CEF that nobody handled it.
    if (delegate->OnProcessMessageReceived(this, browser, source_process, message)) return true;
  }
  return false;
}

}  // namespace client
