// The requests the engine understands: a prefix naming what to do, then its
// argument. What a request does reaches the client through `RequestActions`.
#ifndef RZT_REQUEST_LANGUAGE_H_
#define RZT_REQUEST_LANGUAGE_H_

#include <cstdint>
#include <string>

#include "EngineWorker.h"

namespace rzt {

class RequestActions {
 public:
  // Answers on the calling thread, inside HandleQuery.
  virtual void AnswerInline(int64_t query_id, const std::string& text) = 0;
  // Runs `task` later on the engine's own thread.
  virtual void Post(EngineWorker::Task task) = 0;

 protected:
  ~RequestActions() = default;
};

class RequestLanguage {
 public:
  static void Handle(const std::string& request, int64_t query_id, RequestActions& actions);

  // Upper bound for "flood:", so that a typo cannot keep the engine busy for hours.
  static constexpr long kMaxFlood = 10000000;
};

}  // namespace rzt

#endif  // RZT_REQUEST_LANGUAGE_H_
