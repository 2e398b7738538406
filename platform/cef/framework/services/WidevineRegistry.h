// Content-decryption-module registrations: recorded, never loaded.
#pragma once

#include <mutex>
#include <string>

#include "include/cef_web_plugin.h"

namespace cef_framework {

class WidevineRegistry {
 public:
  static WidevineRegistry& Get();

  // Records `path`; `callback`, when given, hears on the UI thread that no
  // module runs here (or that the path is empty).
  void Register(const std::string& path, CefRefPtr<CefRegisterCdmCallback> callback);
  // The last path registered.
  std::string Path();

 private:
  WidevineRegistry() = default;

  std::mutex lock_;
  std::string path_;
};

}  // namespace cef_framework
