#ifndef PPAPI_CPP_VAR_DICTIONARY_H_
#define PPAPI_CPP_VAR_DICTIONARY_H_

#include <string>

#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"

namespace pp {

class VarDictionary : public Var {
 public:
  VarDictionary();
  // Shares the dictionary of var; an empty dictionary when var is none.
  explicit VarDictionary(const Var& var);

  Var Get(const Var& key) const;  // undefined when missing
  bool Set(const Var& key, const Var& value);
  void Delete(const Var& key);
  bool HasKey(const Var& key) const;
  VarArray GetKeys() const;  // ascending order
};

}  // namespace pp

#endif  // PPAPI_CPP_VAR_DICTIONARY_H_
