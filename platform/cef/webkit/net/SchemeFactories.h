// The scheme handler factories the client registered, by scheme and domain.
// Any thread; one lock. The proxy asks it for http requests no request
// handler claimed.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "include/cef_scheme.h"

namespace cef_webkit {

class SchemeFactories {
 public:
  static SchemeFactories& Get();

  // Names are compared lower-cased. A null factory removes the entry.
  bool Register(const std::string& scheme, const std::string& domain,
                CefRefPtr<CefSchemeHandlerFactory> factory);
  void Clear();
  // The factory for this host, else the one for every host of the scheme.
  CefRefPtr<CefSchemeHandlerFactory> Find(const std::string& scheme, const std::string& host);

 private:
  SchemeFactories() = default;

  std::mutex lock_;
  std::map<std::pair<std::string, std::string>, CefRefPtr<CefSchemeHandlerFactory>> factories_;
};

}  // namespace cef_webkit
