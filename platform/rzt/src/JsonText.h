// Compact JSON texts of the engine's answers and events.
#ifndef RZT_JSON_TEXT_H_
#define RZT_JSON_TEXT_H_

#include <json/json.h>

#include <string>

namespace rzt {

// One line, no spaces, no trailing line feed.
std::string JsonText(const Json::Value& value);
// {"ok":false,"error":message}
std::string ErrorText(const std::string& message);
// Parses `text` as one JSON value; false when it is not JSON (nested too
// deeply included).
bool ParseJson(const std::string& text, Json::Value* value);

}  // namespace rzt

#endif  // RZT_JSON_TEXT_H_
