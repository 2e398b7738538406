/*
 * Converts the router's three kinds of message between structs and process messages. Build writes
 * each field to a fixed position in the argument list, and Parse reads it back only after
 * CheckedArguments has confirmed the list's length and the type at each position. The enums and
 * type tables describe that layout for both directions, so a change to a struct has to be made in
 * the enum, the table, Build and Parse together.
 */
#include "wrapper/script/MessageRouterMessages.h"

#include <cerrno>
#include <cstdlib>

#include "include/cef_values.h"
#include "include/base/cef_logging.h"

namespace cef_message_router {

namespace {

// The values are positions in the argument list. Both sides must use the same order, so inserting
// a field in the middle shifts those after it.
enum QueryField { kQueryBrowser, kQueryFrame, kQueryContext, kQueryRequestId, kQueryText,
                  kQueryPersistent, kQueryFieldCount };
enum CancelField { kCancelBrowser, kCancelContext, kCancelRequestId, kCancelFieldCount };
enum AnswerField { kAnswerContext, kAnswerRequestId, kAnswerSuccess, kAnswerResponse,
                   kAnswerErrorCode, kAnswerErrorMessage, kAnswerFieldCount };

struct FieldType {
  size_t index;
  cef_value_type_t type;
};

// One row for each field: the row count is also the length a list must have, so a field left out
// here makes each such message fail the check.
const FieldType kQueryTypes[] = {
    {kQueryBrowser, VTYPE_INT},  {kQueryFrame, VTYPE_STRING}, {kQueryContext, VTYPE_INT},
    {kQueryRequestId, VTYPE_INT}, {kQueryText, VTYPE_STRING}, {kQueryPersistent, VTYPE_BOOL},
};
const FieldType kCancelTypes[] = {
    {kCancelBrowser, VTYPE_INT}, {kCancelContext, VTYPE_INT}, {kCancelRequestId, VTYPE_INT},
};
const FieldType kAnswerTypes[] = {
    {kAnswerContext, VTYPE_INT},   {kAnswerRequestId, VTYPE_INT},
    {kAnswerSuccess, VTYPE_BOOL},  {kAnswerResponse, VTYPE_STRING},
    {kAnswerErrorCode, VTYPE_INT}, {kAnswerErrorMessage, VTYPE_STRING},
};

template <size_t N>
CefRefPtr<CefListValue> CheckedArguments(CefRefPtr<CefProcessMessage> message,
                                         const FieldType (&types)[N]) {
  // N is deduced from the table, six for a query and three for a cancel, and the list must have
  // exactly that many values. A null message leaves args null and is refused with an empty name in
  // the log.
  CefRefPtr<CefListValue> args = message ? message->GetArgumentList() : nullptr;
  bool ok = args && args->GetSize() == N;
  for (size_t i = 0; ok && i < N; ++i) ok = args->GetType(types[i].index) == types[i].type;
  if (!ok) {
    cef_log::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                   "message router: malformed message " +
                       (message ? message->GetName().ToString() : std::string()));
    return nullptr;
  }
  return args;
}

// On success *args is the message's own list, so what Build sets there travels with the message.
// If either is absent the result is null and *args must not be used.
CefRefPtr<CefProcessMessage> NewMessage(const std::string& name, CefRefPtr<CefListValue>* args) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  if (message) *args = message->GetArgumentList();
  return message && *args ? message : nullptr;
}

}  // namespace

// A query function named "ask" gives "askMsg" here and "askAnswerMsg" for the answers. Both sides
// must therefore be set up with the same function names.
std::string QueryName(const CefMessageRouterConfig& config) {
  return config.js_query_function.ToString() + "Msg";
}

// Must differ from the query name, since the receiver tests that one first.
std::string CancelName(const CefMessageRouterConfig& config) {
  return config.js_cancel_function.ToString() + "Msg";
}

std::string AnswerName(const CefMessageRouterConfig& config) {
  return config.js_query_function.ToString() + "AnswerMsg";
}

CefRefPtr<CefProcessMessage> Build(const std::string& name, const QueryMessage& query) {
  CefRefPtr<CefListValue> args;
  CefRefPtr<CefProcessMessage> message = NewMessage(name, &args);
  if (!message) return nullptr;
  args->SetInt(kQueryBrowser, query.browser_id);
  // List values carry 32-bit integers; frame ids are 64-bit.
  args->SetString(kQueryFrame, std::to_string(query.frame_id));
  args->SetInt(kQueryContext, query.context_id);
  args->SetInt(kQueryRequestId, query.request_id);
  args->SetString(kQueryText, query.request);
  args->SetBool(kQueryPersistent, query.persistent);
  return message;
}

CefRefPtr<CefProcessMessage> Build(const std::string& name, const CancelMessage& cancel) {
  CefRefPtr<CefListValue> args;
  CefRefPtr<CefProcessMessage> message = NewMessage(name, &args);
  if (!message) return nullptr;
  args->SetInt(kCancelBrowser, cancel.browser_id);
  args->SetInt(kCancelContext, cancel.context_id);
  args->SetInt(kCancelRequestId, cancel.request_id);
  return message;
}

CefRefPtr<CefProcessMessage> Build(const std::string& name, const AnswerMessage& answer) {
  CefRefPtr<CefListValue> args;
  CefRefPtr<CefProcessMessage> message = NewMessage(name, &args);
  if (!message) return nullptr;
  // All six fields are set whether the answer is a success or a failure, because the check on
  // arrival refuses a list with a value absent or of another type.
  args->SetInt(kAnswerContext, answer.context_id);
  args->SetInt(kAnswerRequestId, answer.request_id);
  args->SetBool(kAnswerSuccess, answer.success);
  args->SetString(kAnswerResponse, answer.response);
  args->SetInt(kAnswerErrorCode, answer.error_code);
  args->SetString(kAnswerErrorMessage, answer.error_message);
  return message;
}

// On failure *query is left untouched and the reason is logged.
bool Parse(CefRefPtr<CefProcessMessage> message, QueryMessage* query) {
  CefRefPtr<CefListValue> args = CheckedArguments(message, kQueryTypes);
  if (!args) return false;
  const std::string frame = args->GetString(kQueryFrame).ToString();
  char* end = nullptr;
  // strtoll sets errno only on an error, so an old value would pass for an overflow.
  errno = 0;
  const long long frame_id = std::strtoll(frame.c_str(), &end, 10);
  // Each test catches its own case: an empty text parses as 0 with end at the NUL, "12x" stops at
  // the x, and a number too large for 64 bits sets errno.
  if (frame.empty() || *end != '\0' || errno != 0) {
    cef_log::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                   "message router: bad frame id in a query");
    return false;
  }
  query->browser_id = args->GetInt(kQueryBrowser);
  query->frame_id = frame_id;
  query->context_id = args->GetInt(kQueryContext);
  query->request_id = args->GetInt(kQueryRequestId);
  query->request = args->GetString(kQueryText);
  query->persistent = args->GetBool(kQueryPersistent);
  return true;
}

// False leaves *cancel as it was.
bool Parse(CefRefPtr<CefProcessMessage> message, CancelMessage* cancel) {
  CefRefPtr<CefListValue> args = CheckedArguments(message, kCancelTypes);
  if (!args) return false;
  cancel->browser_id = args->GetInt(kCancelBrowser);
  cancel->context_id = args->GetInt(kCancelContext);
  cancel->request_id = args->GetInt(kCancelRequestId);
  return true;
}

// Reads all fields regardless of success, so the caller has to look at success to know which of
// them count.
bool Parse(CefRefPtr<CefProcessMessage> message, AnswerMessage* answer) {
  CefRefPtr<CefListValue> args = CheckedArguments(message, kAnswerTypes);
  if (!args) return false;
  answer->context_id = args->GetInt(kAnswerContext);
  answer->request_id = args->GetInt(kAnswerRequestId);
  answer->success = args->GetBool(kAnswerSuccess);
  answer->response = args->GetString(kAnswerResponse);
  answer->error_code = args->GetInt(kAnswerErrorCode);
  answer->error_message = args->GetString(kAnswerErrorMessage);
  return true;
}

}  // namespace cef_message_router
