#ifndef PPAPI_CPP_MODULE_H_
#define PPAPI_CPP_MODULE_H_

#include <map>

#include "ppapi/c/pp_types.h"
#include "ppapi/cpp/core.h"

namespace pp {

class Instance;

class Module {
 public:
  Module();
  virtual ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The module of this plug-in; null before it is made and after shutdown.
  static Module* Get();

  // Called once after construction; false fails the load.
  virtual bool Init();
  virtual Instance* CreateInstance(PP_Instance instance) = 0;

  PP_Module pp_module() const { return pp_module_; }
  Core* core() { return &core_; }
  Instance* InstanceForPPInstance(PP_Instance instance);

  // Used by the entry points.
  bool InternalInit(PP_Module module);

 private:
  PP_Module pp_module_ = 0;
  Core core_;
};

// Defined by the plug-in: makes its module.
Module* CreateModule();

}  // namespace pp

#endif  // PPAPI_CPP_MODULE_H_
