#ifndef PPAPI_CPP_VAR_ARRAY_H_
#define PPAPI_CPP_VAR_ARRAY_H_

#include <cstdint>

#include "ppapi/cpp/var.h"

namespace pp {

class VarArray : public Var {
 public:
  VarArray();
  // Shares the array of var; an empty array when var is none.
  explicit VarArray(const Var& var);

  Var Get(uint32_t index) const;  // undefined past the end
  bool Set(uint32_t index, const Var& value);  // grows with undefined
  uint32_t GetLength() const;
  bool SetLength(uint32_t length);
};

}  // namespace pp

#endif  // PPAPI_CPP_VAR_ARRAY_H_
