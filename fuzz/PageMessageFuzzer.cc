// A page's message to a plug-in instance, as the plug-in host turns its JSON
// into a Var and back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/VarJson.h"
#include "ppapi/cpp/var.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pp::Var var;
  if (!ppapi_host::VarFromJson(std::string(reinterpret_cast<const char*>(data), size), &var))
    return 0;
  // What came in as a Var goes out again as JSON that reads back.
  const std::string json = ppapi_host::VarToJson(var);
  pp::Var again;
  if (!ppapi_host::VarFromJson(json, &again)) __builtin_trap();
  return 0;
}
