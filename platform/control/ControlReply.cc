/*
 * Copies of a reply share one State, whose atomic flag lets the first answer through and turns
 * later ones away. The answer goes to the sink directly on the main thread and is posted there
 * from any other. When the last copy goes unanswered, the State's destructor sends an error the
 * same way.
 */
#include "ControlReply.h"

#include <atomic>

#include "MainRunLoop.h"

namespace platform {

struct ControlReply::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  ~State() {
    if (!answered.exchange(true)) Deliver(ErrorAnswer("the command gave no answer"));
  }

  static Json::Value ErrorAnswer(const std::string& message) {
    Json::Value answer(Json::objectValue);
    answer["ok"] = false;
    answer["error"] = message;
    return answer;
  }

  void Deliver(Json::Value answer) {
    if (MainRunLoop::IsMainThread()) {
      sink(answer);
      return;
    }
    // The sink is copied, since the State may be gone when the task runs.
    MainRunLoop::Get().Post([sink = sink, answer = std::move(answer)] { sink(answer); });
  }

  Sink sink;
  std::atomic<bool> answered{false};
};

ControlReply::ControlReply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void ControlReply::Ok(const Json::Value& fields) const {
  if (state_->answered.exchange(true)) return;
  Json::Value answer(Json::objectValue);
  answer["ok"] = true;
  if (fields.isObject()) {
    for (const std::string& name : fields.getMemberNames()) {
      // A handler's own "ok" member cannot overwrite the true set above.
      if (name != "ok") answer[name] = fields[name];
    }
  }
  state_->Deliver(std::move(answer));
}

void ControlReply::Error(const std::string& message) const {
  if (state_->answered.exchange(true)) return;
  state_->Deliver(State::ErrorAnswer(message));
}

}  // namespace platform
