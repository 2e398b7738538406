// A request context's preferences: the registered names with their types
// and defaults, the values set over them, and the engine setting each one
// drives where the engine has it. UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "include/cef_values.h"

namespace cef_webkit {

class Preferences {
 public:
  bool Has(const std::string& name) const;
  // The value set, else the default; null for a name not registered.
  CefRefPtr<CefValue> Get(const std::string& name) const;
  CefRefPtr<CefDictionaryValue> GetAll(bool include_defaults) const;
  // False with `error` for a name not registered or a value of another
  // type; a null value restores the default.
  bool Set(const std::string& name, CefRefPtr<CefValue> value, std::string* error);

  // The values in effect, onto a view's settings.
  void ApplyTo(WebKitSettings* settings) const;

 private:
  std::map<std::string, CefRefPtr<CefValue>> values_;
};

}  // namespace cef_webkit
