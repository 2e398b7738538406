/*
 * Forwards each call to the framework's services entry table and turns a missing table into an
 * empty result, or into no action for the calls that return nothing. No state is kept here, and
 * the table is looked up again on each use, so a test cannot tell an unloaded framework from a
 * service with nothing to report.
 */
#include "testing/ServicesTestHooks.h"

#include "common/ServicesEntryTable.h"

namespace cef_testing {

namespace {
const CefServicesEntryTable* Table() { return cef_wrapper::ServicesTable(); }
}  // namespace

std::map<std::string, std::string> CrashKeys() {
  return Table() ? Table()->crash_keys() : std::map<std::string, std::string>();
}

std::vector<std::string> CookieSchemes() {
  return Table() ? Table()->cookie_schemes() : std::vector<std::string>();
}

std::string WidevineCdmPath() { return Table() ? Table()->widevine_cdm_path() : std::string(); }

std::vector<CefCookie> StoredCookies() {
  return Table() ? Table()->stored_cookies() : std::vector<CefCookie>();
}

std::string CookieHeaderFor(const std::string& url) {
  return Table() ? Table()->cookie_header_for(url) : std::string();
}

void StoreResponseCookies(const std::string& url, const std::vector<std::string>& lines) {
  if (Table()) Table()->store_response_cookies(url, lines);
}

void ReloadCookieStore(const std::string& cache_path) {
  if (Table()) Table()->reload_cookie_store(cache_path);
}

std::string CookieFilePath(const std::string& cache_path) {
  return Table() ? Table()->cookie_file_path(cache_path) : std::string();
}

std::string ResourcesDirFor(const std::string& executable_path) {
  return Table() ? Table()->resources_dir_for(executable_path) : std::string();
}

void* EngineWebContext() {
  // The entry itself is tested as well as the table, since it may be unset; both cases give null.
  return Table() && Table()->engine_web_context ? Table()->engine_web_context() : nullptr;
}

}  // namespace cef_testing
