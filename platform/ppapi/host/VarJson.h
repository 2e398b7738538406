// Page values as JSON text, for messages that cross the host interface.
#ifndef PLATFORM_PPAPI_HOST_VARJSON_H_
#define PLATFORM_PPAPI_HOST_VARJSON_H_

#include <string>

#include "ppapi/cpp/var.h"

namespace ppapi_host {

// Objects become dictionaries, arrays arrays, integral numbers that fit int
// vars and other numbers doubles. False when the text is not JSON.
bool VarFromJson(const std::string& json, pp::Var* var);
// jsoncpp's compact form; undefined is written as null.
std::string VarToJson(const pp::Var& var);

}  // namespace ppapi_host

#endif  // PLATFORM_PPAPI_HOST_VARJSON_H_
