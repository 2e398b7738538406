/*
 * Holds one process-wide map from scheme and domain to factory. Register and Find lower-case both
 * parts in the same way, so they meet on the same key, and an empty domain serves as the scheme's
 * fallback entry.
 */
#include "net/SchemeFactories.h"

#include <algorithm>
#include <cctype>

namespace cef_webkit {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

SchemeFactories& SchemeFactories::Get() {
  // Never destroyed, so threads still running at exit can use it.
  static SchemeFactories* factories = new SchemeFactories();
  return *factories;
}

bool SchemeFactories::Register(const std::string& scheme, const std::string& domain,
                               CefRefPtr<CefSchemeHandlerFactory> factory) {
  if (scheme.empty()) return false;
  const auto key = std::make_pair(Lower(scheme), Lower(domain));
  std::lock_guard<std::mutex> guard(lock_);
  if (factory) {
    factories_[key] = factory;
  } else {
    factories_.erase(key);
  }
  return true;
}

void SchemeFactories::Clear() {
  // The references are dropped after the inner block has released the lock, so a factory's
  // destructor may call back into this class without a deadlock.
  std::map<std::pair<std::string, std::string>, CefRefPtr<CefSchemeHandlerFactory>> gone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    gone.swap(factories_);
  }
}

CefRefPtr<CefSchemeHandlerFactory> SchemeFactories::Find(const std::string& scheme,
                                                         const std::string& host) {
  const std::string name = Lower(scheme);
  std::lock_guard<std::mutex> guard(lock_);
  auto found = factories_.find(std::make_pair(name, Lower(host)));
  // Find("HTTP", "Example.com") tries ("http", "example.com"), then ("http", ""). Parent domains
  // are not tried.
  if (found == factories_.end()) found = factories_.find(std::make_pair(name, std::string()));
  return found == factories_.end() ? nullptr : found->second;
}

}  // namespace cef_webkit
