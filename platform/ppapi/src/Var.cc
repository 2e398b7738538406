/*
 * Implements a tagged value: numbers and booleans sit in the object itself, while strings, arrays
 * and dictionaries live in a payload held by pointer. A VarArray or VarDictionary made from a
 * matching Var shares that payload, so a change through one shows in the other. Reads of the wrong
 * type or of a missing element give a default value instead of failing.
 */
#include "ppapi/cpp/var.h"

#include <cmath>
#include <sstream>

#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"

namespace pp {

Var::Var(const char* s) : Var(std::string(s ? s : "")) {}

Var::Var(const std::string& s)
    : type_(kString), payload_(std::make_shared<internal::VarPayload>()) {
  payload_->string_value = s;
}

// Allocates the payload at once, so the array and dictionary methods can use it without a null
// check.
Var::Var(Type reference_type)
    : type_(reference_type), payload_(std::make_shared<internal::VarPayload>()) {}

bool Var::AsBool() const { return type_ == kBool && bool_; }

int32_t Var::AsInt() const {
  if (type_ == kInt) return int_;
  // Casting NaN or an out-of-range double to an integer is undefined, so those cases are settled
  // before the cast: 3e9 gives 2147483647, NaN gives 0, and -2.7 is cut to -2.
  if (type_ != kDouble || std::isnan(double_)) return 0;
  if (double_ >= 2147483647.0) return 2147483647;
  if (double_ <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(double_);
}

double Var::AsDouble() const {
  if (type_ == kDouble) return double_;
  if (type_ == kInt) return int_;
  return 0;
}

std::string Var::AsString() const { return type_ == kString ? payload_->string_value : ""; }

std::string Var::DebugString() const {
  std::ostringstream out;
  switch (type_) {
    case kUndefined: return "undefined";
    case kNull: return "null";
    case kBool: return bool_ ? "true" : "false";
    case kInt: out << int_; break;
    case kDouble: out << double_; break;
    case kString: out << '"' << payload_->string_value << '"'; break;
    case kArray: out << "[" << payload_->array.size() << " items]"; break;
    case kDictionary: out << "{" << payload_->dictionary.size() << " keys}"; break;
  }
  return out.str();
}

// Types must match first, so the integer 1 differs from the double 1.0. Strings compare by
// content, but arrays and dictionaries by identity: two separate empty arrays are unequal.
bool Var::operator==(const Var& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case kUndefined:
    case kNull: return true;
    case kBool: return bool_ == other.bool_;
    case kInt: return int_ == other.int_;
    case kDouble: return double_ == other.double_;
    case kString: return payload_->string_value == other.payload_->string_value;
    default: return payload_ == other.payload_;
  }
}

VarArray::VarArray() : Var(kArray) {}

VarArray::VarArray(const Var& var) : Var(kArray) {
  // A Var of another type leaves the new, empty array in place.
  if (var.is_array()) payload_ = var.payload_;
}

Var VarArray::Get(uint32_t index) const {
  return index < payload_->array.size() ? payload_->array[index] : Var();
}

bool VarArray::Set(uint32_t index, const Var& value) {
  // Writing past the end fills the gap with undefined values: Set(3, v) on an empty array makes
  // its length 4.
  if (index >= payload_->array.size()) payload_->array.resize(index + 1);
  payload_->array[index] = value;
  return true;
}

uint32_t VarArray::GetLength() const { return static_cast<uint32_t>(payload_->array.size()); }

bool VarArray::SetLength(uint32_t length) {
  payload_->array.resize(length);
  return true;
}

VarDictionary::VarDictionary() : Var(kDictionary) {}

VarDictionary::VarDictionary(const Var& var) : Var(kDictionary) {
  if (var.is_dictionary()) payload_ = var.payload_;
}

Var VarDictionary::Get(const Var& key) const {
  auto it = payload_->dictionary.find(key.AsString());
  return it == payload_->dictionary.end() ? Var() : it->second;
}

bool VarDictionary::Set(const Var& key, const Var& value) {
  if (!key.is_string()) return false;
  payload_->dictionary[key.AsString()] = value;
  return true;
}

void VarDictionary::Delete(const Var& key) { payload_->dictionary.erase(key.AsString()); }

bool VarDictionary::HasKey(const Var& key) const {
  return key.is_string() && payload_->dictionary.count(key.AsString()) > 0;
}

// The keys are a snapshot in a new array; changing it leaves the dictionary alone.
VarArray VarDictionary::GetKeys() const {
  VarArray keys;
  uint32_t i = 0;
  for (const auto& entry : payload_->dictionary) keys.Set(i++, Var(entry.first));
  return keys;
}

}  // namespace pp
