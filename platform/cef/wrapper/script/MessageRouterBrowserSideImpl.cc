/*
 * Routes page queries to registered handlers and sends back their answers.
 * OnProcessMessageReceived parses a message; a query is stored as pending, then offered to the
 * handlers in turn until one takes it. The callback given to them shares the pending map with the
 * router, and whoever removes an entry first, an answer or a cancellation, decides how the query
 * ends. The map has a lock and may be used from any thread, but the handler list has none, so
 * calls on the router itself must not overlap.
 */
#include "wrapper/script/MessageRouterBrowserSideImpl.h"

#include <algorithm>
#include <utility>

#include "include/base/cef_logging.h"

namespace cef_message_router {

namespace {

// Canceled and unhandled queries share this code; only the text tells them apart.
const int kCanceledCode = -1;
const char kCanceledText[] = "The query has been canceled";
const char kUnhandledText[] = "The query was not handled";

void Log(cef_log_severity_t severity, const std::string& text) {
  cef_log::Write(severity, __FILE__, __LINE__, "message router: " + text);
}

// The answer carries the page's own context and request ids. The router's query id is not part of
// it.
AnswerMessage Failure(int context_id, int request_id, int code, const CefString& text) {
  AnswerMessage answer;
  answer.context_id = context_id;
  answer.request_id = request_id;
  answer.error_code = code;
  answer.error_message = text;
  return answer;
}

}  // namespace

// Answers one query; inert once the query ended.
class MessageRouterBrowserSideImpl::CallbackImpl : public CefMessageRouterBrowserSide::Callback {
 public:
  // Shares ownership of the pending map, so a callback kept longer than the router still has a
  // valid object to call; after Close it finds nothing there.
  CallbackImpl(std::shared_ptr<Queries> queries, int64_t query_id, int context_id, int request_id)
      : queries_(std::move(queries)),
        query_id_(query_id),
        context_id_(context_id),
        request_id_(request_id) {}

  // May be called repeatedly for a persistent query. For any other, the first call ends the query
  // and later ones are logged and ignored.
  void Success(const CefString& response) override {
    AnswerMessage answer;
    answer.context_id = context_id_;
    answer.request_id = request_id_;
    answer.success = true;
    answer.response = response;
    queries_->Answer(query_id_, answer);
  }

  void Failure(int error_code, const CefString& error_message) override {
    queries_->Answer(query_id_,
                     cef_message_router::Failure(context_id_, request_id_, error_code, error_message));
  }

 private:
  const std::shared_ptr<Queries> queries_;
  const int64_t query_id_;
  const int context_id_;
  const int request_id_;

  IMPLEMENT_REFCOUNTING(CallbackImpl);
};

void MessageRouterBrowserSideImpl::Queries::Add(int64_t query_id, Pending pending) {
  std::lock_guard<std::mutex> guard(lock_);
  // After Close nothing may enter the map, since no router is left to cancel it.
  if (!closed_) pending_[query_id] = std::move(pending);
}

// Called before each offer. False tells OnQuery to stop, as the query was answered or canceled
// during an earlier offer.
bool MessageRouterBrowserSideImpl::Queries::SetHandler(int64_t query_id, Handler* handler) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = pending_.find(query_id);
  if (it == pending_.end()) return false;
  it->second.handler = handler;
  return true;
}

bool MessageRouterBrowserSideImpl::Queries::Contains(int64_t query_id) {
  std::lock_guard<std::mutex> guard(lock_);
  return pending_.count(query_id) != 0;
}

bool MessageRouterBrowserSideImpl::Queries::Answer(int64_t query_id, const AnswerMessage& answer) {
  // Holds its own reference, because erasing the entry below destroys the stored one before the
  // message is sent.
  CefRefPtr<CefBrowser> browser;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = pending_.find(query_id);
    if (it == pending_.end()) {
      Log(LOGSEVERITY_WARNING,
          "an answer to query " + std::to_string(query_id) + " that is no longer pending ignored");
      return false;
    }
    browser = it->second.browser;
    // A persistent success stays pending; a persistent failure and any answer to a plain query end
    // it. Erasing under the lock before sending means that of two threads answering a plain query
    // only one gets through.
    if (!answer.success || !it->second.persistent) pending_.erase(it);
  }
  // Sent outside the lock: the browser may call back into the router.
  CefRefPtr<CefProcessMessage> message = Build(answer_name_, answer);
  if (!message || !browser->SendProcessMessage(PID_RENDERER, message)) {
    Log(LOGSEVERITY_WARNING, "the answer to query " + std::to_string(query_id) +
                                 " could not be sent; its renderer is gone");
  }
  // True means the query was pending, not that the answer arrived.
  return true;
}

std::map<int64_t, MessageRouterBrowserSideImpl::Pending>
MessageRouterBrowserSideImpl::Queries::Take(const std::function<bool(const Pending&)>& match) {
  std::map<int64_t, Pending> taken;
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (match(it->second)) {
      taken.insert(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

int MessageRouterBrowserSideImpl::Queries::Count(
    const std::function<bool(const Pending&)>& match) {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(std::count_if(pending_.begin(), pending_.end(),
                                        [&](const auto& entry) { return match(entry.second); }));
}

void MessageRouterBrowserSideImpl::Queries::Close() {
  // Declared before the guard and so destroyed after it: the browser and frame references are
  // released once the lock is free.
  std::map<int64_t, Pending> dropped;
  std::lock_guard<std::mutex> guard(lock_);
  closed_ = true;
  dropped.swap(pending_);
}

MessageRouterBrowserSideImpl::MessageRouterBrowserSideImpl(const CefMessageRouterConfig& config)
    : config_(config),
      query_name_(QueryName(config)),
      cancel_name_(CancelName(config)),
      queries_(std::make_shared<Queries>(AnswerName(config))) {}

// Drops the pending queries silently: handlers get no OnQueryCanceled and pages get no failure.
// Call CancelPending beforehand where they should.
MessageRouterBrowserSideImpl::~MessageRouterBrowserSideImpl() { queries_->Close(); }

bool MessageRouterBrowserSideImpl::IsHandler(Handler* handler) const {
  return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

// Handlers are kept as plain pointers and not owned, so each must be removed before it is
// destroyed. A null or already registered one is refused; with first it is offered queries ahead
// of the others.
bool MessageRouterBrowserSideImpl::AddHandler(Handler* handler, bool first) {
  if (!handler || IsHandler(handler)) return false;
  handlers_.insert(first ? handlers_.begin() : handlers_.end(), handler);
  return true;
}

bool MessageRouterBrowserSideImpl::RemoveHandler(Handler* handler) {
  if (!handler || !IsHandler(handler)) return false;
  // Ends the handler's queries first, so that no pending entry still points to it once it has left
  // the list.
  Cancel([handler](const Pending& pending) { return pending.handler == handler; }, true);
  handlers_.erase(std::find(handlers_.begin(), handlers_.end(), handler));
  return true;
}

void MessageRouterBrowserSideImpl::CancelPending(CefRefPtr<CefBrowser> browser,
                                                 Handler* handler) {
  // A null browser or handler matches all, so two nulls cancel everything pending.
  Cancel(
      [browser, handler](const Pending& pending) {
        return (!browser || pending.browser->IsSame(browser)) &&
               (!handler || pending.handler == handler);
      },
      true);
}

int MessageRouterBrowserSideImpl::GetPendingCount(CefRefPtr<CefBrowser> browser,
                                                  Handler* handler) {
  return queries_->Count([browser, handler](const Pending& pending) {
    // An entry without a handler has been added but not yet offered, and is not counted.
    return pending.handler && (!browser || pending.browser->IsSame(browser)) &&
           (!handler || pending.handler == handler);
  });
}

void MessageRouterBrowserSideImpl::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  if (!browser) return;
  // The pages are not told, as the one that asked is going away; the handlers still are.
  Cancel([browser](const Pending& pending) { return pending.browser->IsSame(browser); }, false);
}

void MessageRouterBrowserSideImpl::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) {
  OnBeforeClose(browser);
}

void MessageRouterBrowserSideImpl::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefFrame> frame) {
  if (!browser || !frame) return;
  // A new main page ends the queries of all frames in the browser, while a subframe ends only its
  // own.
  if (frame->IsMain()) {
    OnBeforeClose(browser);
    return;
  }
  const int64 frame_id = frame->GetIdentifier();
  Cancel(
      [browser, frame_id](const Pending& pending) {
        return pending.browser->IsSame(browser) && pending.frame->GetIdentifier() == frame_id;
      },
      false);
}

// True claims the message by its name, even when Parse refuses its contents, so that nobody else
// tries to read a malformed router message.
bool MessageRouterBrowserSideImpl::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                            CefProcessId /*source_process*/,
                                                            CefRefPtr<CefProcessMessage> message) {
  if (!browser || !message) return false;
  const std::string name = message->GetName().ToString();
  if (name == query_name_) {
    QueryMessage query;
    if (Parse(message, &query)) OnQuery(browser, query);
    return true;
  }
  if (name == cancel_name_) {
    CancelMessage cancel;
    if (Parse(message, &cancel)) OnCancel(browser, cancel);
    return true;
  }
  return false;
}

void MessageRouterBrowserSideImpl::OnQuery(CefRefPtr<CefBrowser> browser,
                                           const QueryMessage& query) {
  // The id written by the page's side must agree with the browser that delivered the message.
  // Dropped queries, here and below, get no answer.
  if (query.browser_id != browser->GetIdentifier()) {
    Log(LOGSEVERITY_WARNING, "a query for another browser dropped");
    return;
  }
  CefRefPtr<CefFrame> frame = browser->GetFrame(query.frame_id);
  if (!frame) {
    Log(LOGSEVERITY_WARNING, "a query from a frame that is gone dropped");
    return;
  }
  // Ids start at 1 and are not reused by this router, so a late callback cannot hit a newer query.
  const int64_t query_id = next_query_id_++;
  Pending pending;
  pending.browser = browser;
  pending.frame = frame;
  pending.context_id = query.context_id;
  pending.request_id = query.request_id;
  pending.persistent = query.persistent;
  // Stored before the first offer, because a handler may answer from inside its OnQuery and the
  // answer must find the entry.
  queries_->Add(query_id, pending);
  CefRefPtr<CallbackImpl> callback =
      new CallbackImpl(queries_, query_id, query.context_id, query.request_id);
  // A handler may add or remove handlers while it runs.
  const std::vector<Handler*> handlers = handlers_;
  for (Handler* handler : handlers) {
    // The loop runs over a copy, so a handler removed by an earlier one is still in it and may be
    // gone; it must not be called.
    if (!IsHandler(handler)) continue;
    if (!queries_->SetHandler(query_id, handler)) return;
    // A handler that returns true keeps the query, which stays pending until its callback or a
    // cancellation ends it.
    if (handler->OnQuery(browser, frame, query_id, query.request, query.persistent,
                         callback.get())) {
      return;
    }
  }
  // A handler may have answered and still returned false. The check avoids a second answer, and
  // the warning it would log.
  if (queries_->Contains(query_id)) {
    queries_->Answer(query_id, Failure(query.context_id, query.request_id, kCanceledCode,
                                       kUnhandledText));
  }
}

void MessageRouterBrowserSideImpl::OnCancel(CefRefPtr<CefBrowser> browser,
                                            const CancelMessage& cancel) {
  // The ids are the page's own, so the browser has to match as well. kAllRequests ends every query
  // of the context, and the page, which asked for this, gets no failure.
  Cancel(
      [browser, cancel](const Pending& pending) {
        return pending.browser->IsSame(browser) && pending.context_id == cancel.context_id &&
               (cancel.request_id == kAllRequests || pending.request_id == cancel.request_id);
      },
      false);
}

void MessageRouterBrowserSideImpl::Cancel(const std::function<bool(const Pending&)>& match,
                                          bool tell_page) {
  // The entries leave the map before the handlers hear of it. A handler that answers from
  // OnQueryCanceled is therefore ignored, and it can call the router again without meeting a held
  // lock.
  std::map<int64_t, Pending> canceled = queries_->Take(match);
  const std::string answer_name = AnswerName(config_);
  for (auto& entry : canceled) {
    Pending& pending = entry.second;
    // The handler is null when the query was canceled before its first offer.
    if (pending.handler) pending.handler->OnQueryCanceled(pending.browser, pending.frame, entry.first);
    if (!tell_page) continue;
    CefRefPtr<CefProcessMessage> message = Build(
        answer_name, Failure(pending.context_id, pending.request_id, kCanceledCode, kCanceledText));
    if (message) pending.browser->SendProcessMessage(PID_RENDERER, message);
  }
}

}  // namespace cef_message_router

CefRefPtr<CefMessageRouterBrowserSide> CefMessageRouterBrowserSide::Create(
    const CefMessageRouterConfig& config) {
  // The message names are built from both function names, so neither may be empty.
  if (config.js_query_function.empty() || config.js_cancel_function.empty()) return nullptr;
  return new cef_message_router::MessageRouterBrowserSideImpl(config);
}
