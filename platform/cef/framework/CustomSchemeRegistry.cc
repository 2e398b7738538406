/*
 * Validates custom scheme names and their options and records the accepted ones in registration
 * order. Add runs its checks on the input before it takes the lock, then looks for a duplicate and
 * appends under one hold of the lock, so two threads cannot both register the same name. Readers
 * get a copy of the list.
 */
#include "framework/CustomSchemeRegistry.h"

#include <algorithm>
#include <cctype>

#include "framework/FrameworkLog.h"
#include "include/cef_scheme.h"

namespace cef_framework {

namespace {

// The complement of this mask finds bits that no listed option covers.
constexpr int kKnownOptions = CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_LOCAL |
                              CEF_SCHEME_OPTION_DISPLAY_ISOLATED | CEF_SCHEME_OPTION_SECURE |
                              CEF_SCHEME_OPTION_CORS_ENABLED | CEF_SCHEME_OPTION_CSP_BYPASSING |
                              CEF_SCHEME_OPTION_FETCH_ENABLED;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Logs the reason and returns false, so that Add can refuse in a single return statement.
bool Refuse(const std::string& name, const char* reason) {
  FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                      "custom scheme \"" + name + "\" refused: " + reason);
  return false;
}

}  // namespace

bool CustomSchemeRegistry::Add(const std::string& name, int options) {
  if (!IsValidName(name)) return Refuse(name, "invalid name");
  if (options & ~kKnownOptions) return Refuse(name, "unknown options");
  // Lower-casing before the search makes "App" and "app" the same scheme.
  const std::string scheme = Lower(name);
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : entries_) {
    if (entry.first == scheme) return Refuse(name, "already registered");
  }
  entries_.emplace_back(scheme, options);
  return true;
}

CustomSchemeRegistry::Entries CustomSchemeRegistry::Registered() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_;
}

// A URL scheme: a letter, then letters, digits, "+", "-" or ".".
bool CustomSchemeRegistry::IsValidName(const std::string& name) {
  // The cast is needed because std::isalpha is undefined for negative char values.
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace cef_framework
