/*
 * Holds the program's own loads until the request that carries their token comes by. Read turns a
 * CefRequest into a LoadOverride, dropping names and values that could break the HTTP framing; Add
 * stores it under a new token; Take hands it out and removes it; Merge lays its headers over the
 * engine's. Read leaves `browser_id` at 0 and Take compares it, so it has to be set before Add.
 */
#include "net/LoadRequests.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "framework/FrameworkLog.h"
#include "net/RequestTag.h"

namespace cef_webkit {

namespace {

// A method or header name as HTTP writes it (RFC 9110, 5.6.2): nothing that
// could end the line or the field early.
bool IsToken(const std::string& text) {
  static const char kSymbols[] = "!#$%&'*+-.^_`|~";
  if (text.empty()) return false;
  for (unsigned char c : text) {
    // strchr also finds the terminating NUL, so '\0' is refused by itself. "X-Id" passes; "X Id"
    // fails at the space.
    if (c == '\0' || (!std::isalnum(c) && std::strchr(kSymbols, c) == nullptr)) return false;
  }
  return true;
}

bool SameName(const std::string& name, const char* lower) {
  return strcasecmp(name.c_str(), lower) == 0;
}

void Refuse(const std::string& what) {
  cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                                     "a loaded request's " + what + " is not sent");
}

}  // namespace

LoadRequests& LoadRequests::Get() {
  // Never deleted, so threads still running at exit can use it.
  static LoadRequests* const requests = new LoadRequests();
  return *requests;
}

std::string LoadRequests::Add(LoadOverride load) {
  std::string token = MakeTagSecret();
  if (token.empty()) return token;
  std::lock_guard<std::mutex> hold(lock_);
  entries_.push_back(Entry{token, std::move(load)});
  // The 33rd waiting load pushes out the oldest.
  if (entries_.size() > kKept) entries_.pop_front();
  return token;
}

bool LoadRequests::Take(const std::string& token, int browser_id, LoadOverride* load) {
  if (token.empty()) return false;
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->token != token) continue;
    // Another browser's request gets nothing, and the entry stays for its own browser.
    if (it->load.browser_id != browser_id) return false;
    *load = std::move(it->load);
    entries_.erase(it);
    return true;
  }
  return false;
}

LoadOverride LoadRequests::Read(CefRefPtr<CefRequest> request) {
  LoadOverride load;
  load.method = request->GetMethod().ToString();
  if (!IsToken(load.method)) {
    if (!load.method.empty()) Refuse("method " + load.method);
    load.method = "GET";
  }
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& header : headers) {
    const std::string name = header.first.ToString();
    const std::string value = header.second.ToString();
    // A line break in a value would start a new header line.
    if (!IsToken(name) || value.find_first_of("\r\n") != std::string::npos) {
      Refuse("header " + name);
      continue;
    }
    load.headers.insert(header);
  }
  CefRefPtr<CefPostData> post_data = request->GetPostData();
  if (!post_data) return load;
  // Set even when no bytes follow, which tells an empty body from none.
  load.has_body = true;
  CefPostData::ElementVector elements;
  post_data->GetElements(elements);
  for (const auto& element : elements) {
    if (!element) continue;
    if (element->GetType() == PDE_TYPE_FILE) {
      Refuse("file element");
      continue;
    }
    std::vector<char> bytes(element->GetBytesCount());
    if (bytes.empty()) continue;
    const size_t count = element->GetBytes(bytes.size(), bytes.data());
    load.body.append(bytes.data(), count);
  }
  return load;
}

CefRequest::HeaderMap LoadRequests::Merge(const CefRequest::HeaderMap& headers,
                                          const LoadOverride& load) {
  // Names are compared in lower case, and every engine value of a named header goes: {Accept: a,
  // Cookie: c} with a load's {accept: b} gives {Cookie: c, accept: b}. A load's Content-Length
  // removes the engine's too and is itself left out.
  std::set<std::string> replaced;
  for (const auto& header : load.headers) {
    std::string name = header.first.ToString();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    replaced.insert(name);
  }
  CefRequest::HeaderMap merged;
  for (const auto& header : headers) {
    std::string name = header.first.ToString();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!replaced.count(name)) merged.insert(header);
  }
  for (const auto& header : load.headers) {
    // The proxy frames the body it sends itself.
    if (!SameName(header.first.ToString(), "content-length")) merged.insert(header);
  }
  return merged;
}

}  // namespace cef_webkit
