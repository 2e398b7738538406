/*
 * Wraps jsoncpp with the fixed settings that the request handlers share for writing answers and
 * events and for reading event arguments.
 */
#include "JsonText.h"

#include <exception>
#include <memory>

namespace rzt {

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// jsoncpp keeps members sorted by key, so error is written before ok.
std::string ErrorText(const std::string& message) {
  Json::Value value(Json::objectValue);
  value["ok"] = false;
  value["error"] = message;
  return JsonText(value);
}

bool ParseJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  // Text after the first value fails the parse: "{} x" is refused. Callers should use value only
  // when the result is true.
  builder["failIfExtra"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), value, &errors);
  } catch (const std::exception&) {
    // Nesting past the reader's stack limit throws instead of failing.
    return false;
  }
}

}  // namespace rzt
