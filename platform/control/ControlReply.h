// The answer to one control request. A handler answers exactly once, at
// once or later, from any thread; the answer is written on the main loop.
// Later answers are ignored. A request whose every reply copy is dropped
// unanswered gets an error answer.
#pragma once

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>

namespace platform {

class ControlReply {
 public:
  using Sink = std::function<void(const Json::Value& answer)>;

  // `sink` receives the whole answer object on the main thread.
  explicit ControlReply(Sink sink);

  // {"ok":true} with the members of `fields` (an object) added.
  void Ok(const Json::Value& fields = Json::Value(Json::objectValue)) const;
  // {"ok":false,"error":message}.
  void Error(const std::string& message) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
