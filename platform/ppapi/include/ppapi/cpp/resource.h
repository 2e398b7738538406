#ifndef PPAPI_CPP_RESOURCE_H_
#define PPAPI_CPP_RESOURCE_H_

#include <memory>

#include "ppapi/c/pp_types.h"

namespace pp {

namespace internal {
struct ResourceData {
  virtual ~ResourceData() = default;
  PP_Resource id = 0;
  PP_Instance instance = 0;
};
}  // namespace internal

// A counted handle to a browser-side object; copies share it.
class Resource {
 public:
  Resource() = default;
  virtual ~Resource() = default;
  bool is_null() const { return !data_; }
  PP_Resource pp_resource() const { return data_ ? data_->id : 0; }

 protected:
  explicit Resource(std::shared_ptr<internal::ResourceData> data) : data_(std::move(data)) {}
  const std::shared_ptr<internal::ResourceData>& data() const { return data_; }

 private:
  std::shared_ptr<internal::ResourceData> data_;
};

}  // namespace pp

#endif  // PPAPI_CPP_RESOURCE_H_
