/*
 * Keeps one process-wide configuration behind a mutex; Get returns a copy, so a caller's snapshot
 * outlives a later Set or Clear.
 */
#include "framework/browser/BrowserProcessConfig.h"

namespace cef_framework {

namespace {
std::mutex g_lock;
BrowserProcessConfig* g_config = nullptr;
}  // namespace

BrowserProcessConfig BrowserProcessConfig::Get() {
  std::lock_guard<std::mutex> guard(g_lock);
  // Before Set or after Clear, callers get the defaults: empty strings, log_severity 0 and a null
  // handler.
  return g_config ? *g_config : BrowserProcessConfig();
}

void BrowserProcessConfig::Set(const BrowserProcessConfig& config) {
  std::lock_guard<std::mutex> guard(g_lock);
  delete g_config;
  g_config = new BrowserProcessConfig(config);
}

void BrowserProcessConfig::Clear() {
  BrowserProcessConfig* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    old = g_config;
    g_config = nullptr;
  }
  // The handler is the program's; released outside the lock.
  delete old;
}

}  // namespace cef_framework
