#ifndef PPAPI_CPP_INSTANCE_HANDLE_H_
#define PPAPI_CPP_INSTANCE_HANDLE_H_

#include "ppapi/c/pp_types.h"
#include "ppapi/cpp/instance.h"

namespace pp {

class InstanceHandle {
 public:
  InstanceHandle(Instance* instance)  // NOLINT: implicit as in the plug-in API
      : pp_instance_(instance ? instance->pp_instance() : 0) {}
  explicit InstanceHandle(PP_Instance instance) : pp_instance_(instance) {}
  PP_Instance pp_instance() const { return pp_instance_; }

 private:
  PP_Instance pp_instance_;
};

}  // namespace pp

#endif  // PPAPI_CPP_INSTANCE_HANDLE_H_
