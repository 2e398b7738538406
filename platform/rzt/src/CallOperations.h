// "call:" requests: one operation of the client's callback table by name,
// with its arguments as words separated by single spaces.
#ifndef RZT_CALL_OPERATIONS_H_
#define RZT_CALL_OPERATIONS_H_

#include <string>

#include "CallbackLink.h"

namespace rzt {

class CallOperations {
 public:
  // Runs `text` ("Name arg ..."), returning the answer for the query: an
  // "ok" object, or an error object when the name or an argument is bad
  // (nothing is called then).
  static std::string Run(const std::string& text, CallbackLink& link);
};

}  // namespace rzt

#endif  // RZT_CALL_OPERATIONS_H_
