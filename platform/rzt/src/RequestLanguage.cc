/*
 * Turns a request's text into work for the client. Handle passes the text after a known prefix to
 * that prefix's handler, and a request with no known prefix goes whole to Other. The handlers keep
 * no state; most post a task that captures copies, because it runs later on the engine's thread
 * and can outlive the request and the engine. EchoInline answers before Handle returns, and Silent
 * leaves the query unanswered.
 */
#include "RequestLanguage.h"

#include <cstdlib>

#include "CallOperations.h"
#include "JsonText.h"

namespace rzt {
namespace {

using Handler = void (*)(const std::string& argument, int64_t id, RequestActions& actions);

void Echo(const std::string& text, int64_t id, RequestActions& actions) {
  actions.Post([id, text](CallbackLink& link) { link.Answer(id, text); });
}

void EchoInline(const std::string& text, int64_t id, RequestActions& actions) {
  actions.AnswerInline(id, text);
}

void Silent(const std::string&, int64_t, RequestActions&) {}

std::string EventName(const Json::Value& event) {
  // The isObject test comes first because jsoncpp does not allow a member lookup by name on a
  // number or string. "event:5" is valid JSON and is raised as engineEvent.
  if (event.isObject() && event["name"].isString() && !event["name"].asString().empty()) {
    return event["name"].asString();
  }
  return "engineEvent";
}

void Event(const std::string& json, int64_t id, RequestActions& actions) {
  Json::Value event;
  if (!ParseJson(json, &event)) {
    actions.Post([id](CallbackLink& link) { link.Answer(id, ErrorText("event: not JSON")); });
    return;
  }
  const std::string name = EventName(event);
  // The answer goes out before the event, and the event carries the JSON text as received, not
  // written anew.
  actions.Post([id, name, json](CallbackLink& link) {
    link.Answer(id, "ok");
    link.RaiseEvent(name, json);
  });
}

void Call(const std::string& text, int64_t id, RequestActions& actions) {
  actions.Post([id, text](CallbackLink& link) { link.Answer(id, CallOperations::Run(text, link)); });
}

bool ParseCount(const std::string& text, long* count) {
  // At most nine digits, so strtol cannot overflow even a 32-bit long; leading zeros count towards
  // the nine. Signs and spaces fail the digit test below.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *count = std::strtol(text.c_str(), nullptr, 10);
  return *count <= RequestLanguage::kMaxFlood;
}

void Flood(const std::string& text, int64_t id, RequestActions& actions) {
  long count = 0;
  if (!ParseCount(text, &count)) {
    actions.Post([id](CallbackLink& link) {
      link.Answer(id, ErrorText("flood: count must be 0 to " +
                                std::to_string(RequestLanguage::kMaxFlood)));
    });
    return;
  }
  actions.Post([id, count](CallbackLink& link) {
    link.Answer(id, "ok");
    Json::Value event(Json::objectValue);
    event["name"] = "flood";
    event["count"] = static_cast<Json::Int64>(count);
    // A count of 3 raises seq 0, 1 and 2; a count of 0 raises none. Testing Stopped on each round
    // ends a long flood soon after a stop, which otherwise would have to wait for the remaining
    // rounds before joining the thread.
    for (long seq = 0; seq < count && !link.Stopped(); ++seq) {
      event["seq"] = static_cast<Json::Int64>(seq);
      link.RaiseEvent("flood", JsonText(event));
    }
  });
}

void Other(const std::string& request, int64_t id, RequestActions& actions) {
  Json::Value answer(Json::objectValue);
  answer["ok"] = true;
  answer["request"] = request;
  const std::string text = JsonText(answer);
  actions.Post([id, text](CallbackLink& link) { link.Answer(id, text); });
}

struct Prefix {
  const char* text;
  Handler handler;
};

// Order does not matter here: each prefix ends in its only colon, so none is the start of another,
// and "echo-sync:" does not match "echo:".
const Prefix kPrefixes[] = {
    {"echo:", Echo},   {"echo-sync:", EchoInline}, {"silent:", Silent},
    {"event:", Event}, {"call:", Call},            {"flood:", Flood},
};

}  // namespace

// Before C++17 a static constexpr member needs this definition wherever it is used by reference or
// address.
constexpr long RequestLanguage::kMaxFlood;

void RequestLanguage::Handle(const std::string& request, int64_t query_id,
                             RequestActions& actions) {
  for (const Prefix& prefix : kPrefixes) {
    const std::string head = prefix.text;
    // A request shorter than the prefix compares as unequal, so an empty request falls through to
    // Other.
    if (request.compare(0, head.size(), head) == 0) {
      prefix.handler(request.substr(head.size()), query_id, actions);
      return;
    }
  }
  Other(request, query_id, actions);
}

}  // namespace rzt
