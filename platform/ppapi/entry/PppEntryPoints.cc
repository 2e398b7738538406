// Linked into every plug-in: the C entry points the host looks up.
#include "ppapi/c/pp_errors.h"
#include "ppapi/cpp/module.h"

namespace {
pp::Module* g_module = nullptr;
}

extern "C" {

__attribute__((visibility("default"))) int32_t PPP_InitializeModule(PP_Module module,
                                                                     const void*) {
  // A second initialisation without a shutdown between fails and leaves the first module in place.
  if (g_module) return PP_ERROR_FAILED;
  pp::Module* made = pp::CreateModule();
  if (!made) return PP_ERROR_FAILED;
  if (!made->InternalInit(module)) {
    delete made;
    return PP_ERROR_FAILED;
  }
  // Set only after InternalInit succeeds, so a failed attempt leaves it null and can be repeated.
  g_module = made;
  return PP_OK;
}

__attribute__((visibility("default"))) void PPP_ShutdownModule() {
  // Deleting null does nothing, so a shutdown without a module has no effect.
  delete g_module;
  g_module = nullptr;
}

__attribute__((visibility("default"))) const void* PPP_GetInterface(const char*) {
  return nullptr;
}

}  // extern "C"
