/*
 * Converts between JSON text and plug-in values, with a Json::Value tree as the middle step.
 * Reading parses the text and then builds vars from the tree; writing builds a tree from the vars
 * and then prints it. Both directions recurse into arrays and dictionaries.
 */
#include "host/VarJson.h"

#include <json/json.h>

#include <memory>

#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"

namespace ppapi_host {

namespace {

pp::Var FromValue(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue: return pp::Var(pp::Var::Null());
    case Json::booleanValue: return pp::Var(value.asBool());
    case Json::intValue:
    case Json::uintValue:
      // Tests the range, not just the kind: 5 becomes an int, while 3000000000 is above 2147483647
      // and becomes a double. Integers beyond 2^53 may lose their last digits that way.
      if (value.isInt()) return pp::Var(static_cast<int32_t>(value.asInt()));
      return pp::Var(value.asDouble());
    // A number written with a fraction or an exponent, such as 2.0, stays a double even when its
    // value is whole.
    case Json::realValue: return pp::Var(value.asDouble());
    case Json::stringValue: return pp::Var(value.asString());
    case Json::arrayValue: {
      pp::VarArray array;
      for (Json::ArrayIndex i = 0; i < value.size(); ++i) array.Set(i, FromValue(value[i]));
      return array;
    }
    case Json::objectValue: {
      pp::VarDictionary dictionary;
      for (const std::string& key : value.getMemberNames())
        dictionary.Set(pp::Var(key), FromValue(value[key]));
      return dictionary;
    }
  }
  return pp::Var();
}

Json::Value ToValue(const pp::Var& var) {
  switch (var.type()) {
    case pp::Var::kBool: return Json::Value(var.AsBool());
    case pp::Var::kInt: return Json::Value(var.AsInt());
    case pp::Var::kDouble: return Json::Value(var.AsDouble());
    case pp::Var::kString: return Json::Value(var.AsString());
    case pp::Var::kArray: {
      Json::Value array(Json::arrayValue);
      pp::VarArray source(var);
      for (uint32_t i = 0; i < source.GetLength(); ++i) array.append(ToValue(source.Get(i)));
      return array;
    }
    case pp::Var::kDictionary: {
      Json::Value object(Json::objectValue);
      pp::VarDictionary source(var);
      pp::VarArray keys = source.GetKeys();
      for (uint32_t i = 0; i < keys.GetLength(); ++i) {
        // Json::Value sorts its members by name, so the written order does not follow the order of
        // the keys here.
        const std::string key = keys.Get(i).AsString();
        object[key] = ToValue(source.Get(pp::Var(key)));
      }
      return object;
    }
    // Null, undefined and the kinds not handled above all become null, inside arrays and
    // dictionaries too.
    default: return Json::Value();
  }
}

}  // namespace

bool VarFromJson(const std::string& json, pp::Var* var) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  // On failure var is left untouched. A null var turns the call into a plain syntax check.
  if (!reader->parse(json.data(), json.data() + json.size(), &value, &errors)) return false;
  if (var) *var = FromValue(value);
  return true;
}

std::string VarToJson(const pp::Var& var) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, ToValue(var));
}

}  // namespace ppapi_host
