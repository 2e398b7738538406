/*
 * Installs a query and a cancel function in each script context it is told of and carries their
 * calls to the browser process. OnContextCreated registers the context under a new id; Query
 * records a request under that id and sends it; OnProcessMessageReceived matches an answer to its
 * record and has Deliver run the page's callback. CancelQuery and OnContextReleased drop records
 * and tell the browser side. The state shared by all of them is the context list and the request
 * map, neither of which is locked, so the calls must stay on one thread.
 */
#include "wrapper/script/MessageRouterRendererSideImpl.h"

#include "include/base/cef_logging.h"

namespace cef_message_router {

namespace {

// Page script can neither overwrite nor delete the two functions, and they do not show up when it
// enumerates the global object.
const cef_v8_propertyattribute_t kFunctionAttributes = static_cast<cef_v8_propertyattribute_t>(
    V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM |
    V8_PROPERTY_ATTRIBUTE_DONTDELETE);

// The query and cancel functions of every context.
class RouterFunction : public CefV8Handler {
 public:
  // Holds a reference to the router, so the router lives at least as long as a function the page
  // can still call.
  RouterFunction(CefRefPtr<MessageRouterRendererSideImpl> router, const CefString& query_name)
      : router_(router), query_name_(query_name) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> /*object*/,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    // One handler serves both functions, so the name decides: whatever is not the query name goes
    // to CancelQuery.
    return name == query_name_ ? router_->Query(arguments, retval, exception)
                               : router_->CancelQuery(arguments, retval, exception);
  }

 private:
  const CefRefPtr<MessageRouterRendererSideImpl> router_;
  const CefString query_name_;

  IMPLEMENT_REFCOUNTING(RouterFunction);
};

// A member of the query's argument object: absent (undefined) or of `type`.
bool OptionalMember(CefRefPtr<CefV8Value> object, const char* key,
                    bool (CefV8Value::*is_type)(), CefRefPtr<CefV8Value>* member) {
  // A null result means the member could not be read and counts as an error. A JavaScript
  // undefined or null counts as absent: `member` becomes null and the check passes.
  CefRefPtr<CefV8Value> value = object->GetValue(key);
  if (!value || value->IsUndefined() || value->IsNull()) {
    *member = nullptr;
    return value != nullptr;
  }
  // For example, onSuccess: 5 fails IsFunction, and Query then throws its usage text.
  if (!((*value).*is_type)()) return false;
  *member = value;
  return true;
}

}  // namespace

MessageRouterRendererSideImpl::MessageRouterRendererSideImpl(const CefMessageRouterConfig& config)
    : config_(config),
      query_name_(QueryName(config)),
      cancel_name_(CancelName(config)),
      answer_name_(AnswerName(config)) {}

// Compares with IsSame, since two CefV8Context objects can stand for the same underlying context.
// The result points into contexts_ and holds only until an entry is added or erased.
MessageRouterRendererSideImpl::ContextEntry* MessageRouterRendererSideImpl::FindContext(
    CefRefPtr<CefV8Context> context) {
  if (!context) return nullptr;
  for (ContextEntry& entry : contexts_) {
    if (entry.context->IsSame(context)) return &entry;
  }
  return nullptr;
}

// Answers carry only the context's id, so they are matched through this overload; the same limit
// on the pointer's life applies.
MessageRouterRendererSideImpl::ContextEntry* MessageRouterRendererSideImpl::FindContext(
    int context_id) {
  for (ContextEntry& entry : contexts_) {
    if (entry.id == context_id) return &entry;
  }
  return nullptr;
}

// Without a context, counts the browser's pending queries in all contexts. With two queries in
// context 1 and one in context 2, a null context gives 3 and context 1 gives 2. A context that is
// not registered gives 0.
int MessageRouterRendererSideImpl::GetPendingCount(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefV8Context> context) {
  if (!browser) return 0;
  const ContextEntry* entry = context ? FindContext(context) : nullptr;
  if (context && !entry) return 0;
  int count = 0;
  for (const auto& request : requests_) {
    if (request.second.browser_id == browser->GetIdentifier() &&
        (!entry || request.first.first == entry->id)) {
      ++count;
    }
  }
  return count;
}

void MessageRouterRendererSideImpl::OnContextCreated(CefRefPtr<CefBrowser> browser,
                                                     CefRefPtr<CefFrame> frame,
                                                     CefRefPtr<CefV8Context> context) {
  // A context already in the list is left alone; a second entry would give it two ids, and lookups
  // would find only the first.
  if (!browser || !frame || !context || !context->IsValid() || FindContext(context)) return;
  ContextEntry entry;
  // Ids count up and are not reused after a release, so a late answer for a released context
  // cannot reach a newer one.
  entry.id = next_context_id_++;
  entry.browser_id = browser->GetIdentifier();
  entry.frame_id = frame->GetIdentifier();
  entry.context = context;
  contexts_.push_back(entry);

  // V8 values have to be created and set inside an entered context; the Exit below balances this
  // call.
  context->Enter();
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Handler> handler = new RouterFunction(this, config_.js_query_function);
  const CefString names[] = {config_.js_query_function, config_.js_cancel_function};
  for (const CefString& name : names) {
    // A failed install is only logged: the other function is still tried, and the context stays
    // registered.
    if (!global || !global->SetValue(name, CefV8Value::CreateFunction(name, handler),
                                     kFunctionAttributes)) {
      cef_log::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                     "message router: cannot install " + name.ToString());
    }
  }
  context->Exit();
}

void MessageRouterRendererSideImpl::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                                      CefRefPtr<CefFrame> /*frame*/,
                                                      CefRefPtr<CefV8Context> context) {
  ContextEntry* found = FindContext(context);
  if (!found) return;
  // A copy, because erasing from contexts_ below invalidates `found`.
  const ContextEntry entry = *found;
  bool had_requests = false;
  // The requests go without a call to onFailure, as the context that would run it is going away.
  for (auto it = requests_.begin(); it != requests_.end();) {
    if (it->first.first == entry.id) {
      had_requests = true;
      it = requests_.erase(it);
    } else {
      ++it;
    }
  }
  // One message with kAllRequests covers all queries of the context; with none pending, nothing is
  // sent.
  if (had_requests && browser) {
    CancelMessage cancel;
    cancel.browser_id = entry.browser_id;
    cancel.context_id = entry.id;
    cancel.request_id = kAllRequests;
    CefRefPtr<CefProcessMessage> message = Build(cancel_name_, cancel);
    if (message) browser->SendProcessMessage(PID_BROWSER, message);
  }
  for (auto it = contexts_.begin(); it != contexts_.end(); ++it) {
    if (it->id == entry.id) {
      contexts_.erase(it);
      break;
    }
  }
}

// Returns true in every case, meaning the call was handled. Errors travel in `exception`, which
// CEF throws into the calling script.
bool MessageRouterRendererSideImpl::Query(const CefV8ValueList& arguments,
                                          CefRefPtr<CefV8Value>& retval, CefString& exception) {
  const std::string usage = config_.js_query_function.ToString() +
                            " expects one object with a string 'request', optional functions "
                            "'onSuccess' and 'onFailure' and an optional boolean 'persistent'";
  if (arguments.size() != 1 || !arguments[0]->IsObject()) {
    exception = usage;
    return true;
  }
  CefRefPtr<CefV8Value> request = arguments[0]->GetValue("request");
  Request pending;
  CefRefPtr<CefV8Value> persistent;
  // The request is not converted: {request: 5} is refused, and the page must pass a string.
  if (!request || !request->IsString() ||
      !OptionalMember(arguments[0], "onSuccess", &CefV8Value::IsFunction, &pending.on_success) ||
      !OptionalMember(arguments[0], "onFailure", &CefV8Value::IsFunction, &pending.on_failure) ||
      !OptionalMember(arguments[0], "persistent", &CefV8Value::IsBool, &persistent)) {
    exception = usage;
    return true;
  }
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  const ContextEntry* entry = FindContext(context);
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  // Reached when the running context was never registered or has been released already.
  if (!entry || !browser) {
    exception = config_.js_query_function.ToString() + " is not available in this context";
    return true;
  }
  QueryMessage query;
  query.browser_id = entry->browser_id;
  query.frame_id = entry->frame_id;
  query.context_id = entry->id;
  // One counter serves all contexts, so two queries do not share a request id even across frames.
  query.request_id = next_request_id_++;
  query.request = request->GetStringValue();
  query.persistent = persistent && persistent->GetBoolValue();
  pending.browser_id = entry->browser_id;
  pending.persistent = query.persistent;
  const RequestKey key(entry->id, query.request_id);
  // Recorded first: an answer may come while the message is being sent.
  requests_[key] = pending;
  CefRefPtr<CefProcessMessage> message = Build(query_name_, query);
  // When sending fails, the record is withdrawn and the page gets an exception instead of an id,
  // so the query does not stay pending.
  if (!message || !browser->SendProcessMessage(PID_BROWSER, message)) {
    requests_.erase(key);
    exception = config_.js_query_function.ToString() + ": the browser process is not reachable";
    return true;
  }
  retval = CefV8Value::CreateInt(query.request_id);
  return true;
}

bool MessageRouterRendererSideImpl::CancelQuery(const CefV8ValueList& arguments,
                                                CefRefPtr<CefV8Value>& retval,
                                                CefString& exception) {
  if (arguments.size() != 1 || !arguments[0]->IsInt()) {
    exception = config_.js_cancel_function.ToString() + " expects the id of a query";
    return true;
  }
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  // The key uses the calling context's id, so a page can cancel only its own queries. If request 5
  // belongs to context 1, a call from context 2 looks up (2, 5), finds nothing and returns false.
  const ContextEntry* entry = FindContext(context);
  const int request_id = arguments[0]->GetIntValue();
  bool canceled = false;
  // With the record gone, an answer already on its way is dropped on arrival, and neither callback
  // runs.
  if (entry && requests_.erase(RequestKey(entry->id, request_id)) != 0) {
    canceled = true;
    CancelMessage cancel;
    cancel.browser_id = entry->browser_id;
    cancel.context_id = entry->id;
    cancel.request_id = request_id;
    CefRefPtr<CefBrowser> browser = context->GetBrowser();
    CefRefPtr<CefProcessMessage> message = Build(cancel_name_, cancel);
    if (browser && message) browser->SendProcessMessage(PID_BROWSER, message);
  }
  // True means the record was removed here, not that the browser process received the message.
  retval = CefV8Value::CreateBool(canceled);
  return true;
}

// False leaves the message to other handlers. Once the name matches, the result is true even if
// the answer is malformed, late or for another browser.
bool MessageRouterRendererSideImpl::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser, CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  if (!browser || !message || source_process != PID_BROWSER ||
      message->GetName().ToString() != answer_name_) {
    return false;
  }
  AnswerMessage answer;
  if (!Parse(message, &answer)) return true;
  auto it = requests_.find(RequestKey(answer.context_id, answer.request_id));
  if (it == requests_.end() || it->second.browser_id != browser->GetIdentifier()) return true;
  // Copied because the record may be erased on the next line, and because the page's callback can
  // itself start or cancel queries.
  const Request request = it->second;
  // A persistent query stays recorded through any number of successes and ends with the first
  // failure; any other ends with its first answer.
  if (!answer.success || !request.persistent) requests_.erase(it);
  const ContextEntry* entry = FindContext(answer.context_id);
  // The context went away meanwhile: nobody is left to tell.
  if (!entry || !entry->context->IsValid()) return true;
  Deliver(answer, request, *entry);
  return true;
}

void MessageRouterRendererSideImpl::Deliver(const AnswerMessage& answer, const Request& request,
                                            const ContextEntry& entry) {
  CefRefPtr<CefV8Value> function = answer.success ? request.on_success : request.on_failure;
  if (!function) return;
  // A reference of its own: the page's function may change contexts_ while it runs, after which
  // `entry` must not be touched.
  CefRefPtr<CefV8Context> context = entry.context;
  if (!context->Enter()) return;
  CefV8ValueList arguments;
  // The page sees onSuccess(response) or onFailure(error_code, error_message).
  if (answer.success) {
    arguments.push_back(CefV8Value::CreateString(answer.response));
  } else {
    arguments.push_back(CefV8Value::CreateInt(answer.error_code));
    arguments.push_back(CefV8Value::CreateString(answer.error_message));
  }
  // With a null object, the function runs with the context's global object as `this`.
  function->ExecuteFunctionWithContext(context, nullptr, arguments);
  context->Exit();
}

}  // namespace cef_message_router

CefRefPtr<CefMessageRouterRendererSide> CefMessageRouterRendererSide::Create(
    const CefMessageRouterConfig& config) {
  // Both functions need a name to be installed under; without one the caller gets null and must
  // check for it.
  if (config.js_query_function.empty() || config.js_cancel_function.empty()) return nullptr;
  return new cef_message_router::MessageRouterRendererSideImpl(config);
}
