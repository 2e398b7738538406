#ifndef PPAPI_CPP_VAR_H_
#define PPAPI_CPP_VAR_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pp {

class Var;

namespace internal {
// Shared payload of the reference types: copies of a Var share it, as page
// values do.
struct VarPayload {
  std::string string_value;
  std::vector<Var> array;
  std::map<std::string, Var> dictionary;
};
}  // namespace internal

class Var {
 public:
  enum Type { kUndefined, kNull, kBool, kInt, kDouble, kString, kArray, kDictionary };
  struct Null {};

  Var() = default;
  explicit Var(Null) : type_(kNull) {}
  Var(bool b) : type_(kBool), bool_(b) {}  // NOLINT: implicit as in the page API
  Var(int32_t i) : type_(kInt), int_(i) {}  // NOLINT
  Var(double d) : type_(kDouble), double_(d) {}  // NOLINT
  Var(const char* s);  // NOLINT
  Var(const std::string& s);  // NOLINT

  bool is_undefined() const { return type_ == kUndefined; }
  bool is_null() const { return type_ == kNull; }
  bool is_bool() const { return type_ == kBool; }
  bool is_int() const { return type_ == kInt; }
  bool is_double() const { return type_ == kDouble; }
  bool is_number() const { return type_ == kInt || type_ == kDouble; }
  bool is_string() const { return type_ == kString; }
  bool is_array() const { return type_ == kArray; }
  bool is_dictionary() const { return type_ == kDictionary; }
  Type type() const { return type_; }

  // Values of another type give the type's zero value.
  bool AsBool() const;
  int32_t AsInt() const;  // doubles truncate toward zero
  double AsDouble() const;
  std::string AsString() const;

  // A readable form for logs.
  std::string DebugString() const;

  bool operator==(const Var& other) const;

 protected:
  friend class VarArray;
  friend class VarDictionary;
  explicit Var(Type reference_type);

 private:
  Type type_ = kUndefined;
  bool bool_ = false;
  int32_t int_ = 0;
  double double_ = 0;
  std::shared_ptr<internal::VarPayload> payload_;
};

}  // namespace pp

#endif  // PPAPI_CPP_VAR_H_
