/*
 * Loads extension manifests, derives identifiers from folder paths and answers the engine's
 * requests for extension files. Register puts an extension into a registry keyed by identifier;
 * ServeRequest and ForUrl both split an address with SplitUrl and look its host up there. A
 * request then passes through FileInside, which confines it to the extension's folder, before the
 * file is read and handed to WebKit as a stream. The registry and the scheme flag are reset at
 * shutdown and, having no lock, belong to the UI thread.
 */
#include "ui/Extensions.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"
#include "include/cef_parser.h"
#include "services/JsonValueReader.h"
#include "ui/EngineContext.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

constexpr char kScheme[] = "chrome-extension";
constexpr char kManifestName[] = "manifest.json";
// Identifiers are this many letters, each one of 16.
constexpr size_t kIdentifierLength = 32;

// UI thread.
std::map<std::string, CefRefPtr<WebExtension>>& Registry() {
  // Allocated once and not destroyed at exit, so no static destructor releases extensions late;
  // the module's OnShutdown empties the map instead.
  static auto* registry = new std::map<std::string, CefRefPtr<WebExtension>>();
  return *registry;
}
bool g_scheme_registered = false;

// Extensions do not outlive the engine (nor keep the library loaded).
struct ExtensionsModule : cef_framework::FrameworkModule {
  ExtensionsModule() { cef_framework::RegisterFrameworkModule(this); }
  // Places this module after the engine module, whose order is -100.
  int Order() const override { return -90; }
  void OnShutdown() override {
    Registry().clear();
    // The flag belongs to one web context; a context made after a restart needs the scheme
    // registered again.
    g_scheme_registered = false;
  }
} g_module;

// The extension's identifier and the path inside it, from a parsed address;
// false when the address is no extension address.
bool SplitUrl(const std::string& url, std::string* id, std::string* path) {
  // With these flags GLib decodes percent escapes, so "%2e%2e" reaches FileInside as "..". The
  // query and fragment are kept apart from the path.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool ok = scheme && host && g_ascii_strcasecmp(scheme, kScheme) == 0;
  if (ok) {
    *id = host;
    *path = g_uri_get_path(uri);
  }
  g_uri_unref(uri);
  return ok;
}

// Resolves links and dot segments; a path that does not exist gives an empty string.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The file that `path` names inside the extension's folder; empty when it
// would leave the folder (".." or a link out of it) or does not exist.
std::string FileInside(const std::string& folder, const std::string& path) {
  const std::string root = RealPath(folder);
  if (root.empty() || path.find('\0') != std::string::npos) return std::string();
  const std::string file = RealPath(root + "/" + path);
  // The slash is part of the comparison: with root "/a/ext", the file "/a/ext/x.js" passes while
  // "/a/ext-old/x.js" does not. An empty result from RealPath fails here as well.
  if (file.compare(0, root.size() + 1, root + "/") != 0) return std::string();
  return g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR) ? file : std::string();
}

void FinishNotFound(WebKitURISchemeRequest* request, const std::string& uri) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not served", uri.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Every path through here must finish the request, with an error or a stream, or the page would go
// on waiting for it.
void ServeRequest(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string id;
  std::string path;
  if (!SplitUrl(uri, &id, &path)) return FinishNotFound(request, uri);
  auto known = Registry().find(id);
  // Relative folders are the client's own (served by its resource manager).
  if (known == Registry().end() || !g_path_is_absolute(known->second->GetPath().ToString().c_str()))
    return FinishNotFound(request, uri);
  const std::string file = FileInside(known->second->GetPath().ToString(), path);
  gchar* data = nullptr;
  gsize length = 0;
  // A failed read leaves data null, so there is nothing to free on this path.
  if (file.empty() || !g_file_get_contents(file.c_str(), &data, &length, nullptr)) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "extension file refused or missing: " + uri);
    return FinishNotFound(request, uri);
  }
  gchar* type =
      g_content_type_guess(file.c_str(), reinterpret_cast<const guchar*>(data), length, nullptr);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  // The stream takes over data and releases it with g_free, so data must not be freed here.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(data, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length),
                                   mime ? mime : "application/octet-stream");
  // Drops this function's own reference; the request keeps the stream for as long as it reads from
  // it.
  g_object_unref(stream);
  g_free(mime);
  g_free(type);
}

void RegisterScheme() {
  EngineContext* engine = EngineContext::Get();
  // Without an engine the flag stays false, so a later Register tries again.
  if (g_scheme_registered || !engine) return;
  webkit_web_context_register_uri_scheme(engine->web_context(), kScheme, &ServeRequest, nullptr,
                                         nullptr);
  g_scheme_registered = true;
}

}  // namespace

WebExtension::WebExtension(const std::string& id, const std::string& path,
                           CefRefPtr<CefDictionaryValue> manifest)
    : id_(id), path_(path), manifest_(manifest) {}

std::string WebExtension::IdentifierFor(const std::string& path) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, path.c_str(),
                                                static_cast<gssize>(path.size()));
  std::string id;
  for (size_t i = 0; digest && digest[i] && id.size() < kIdentifierLength; ++i) {
    // Each hex digit becomes one letter, 0 to a and f to p, so a digest starting "3f" gives "dp".
    // Only the first 32 of the 64 digits are used. The path is hashed as spelled: "/x/ext" and
    // "/x/ext/" get different identifiers.
    id += static_cast<char>('a' + g_ascii_xdigit_value(digest[i]));
  }
  g_free(digest);
  return id;
}

CefRefPtr<CefDictionaryValue> WebExtension::ReadManifest(const std::string& folder,
                                                         cef_errorcode_t* error) {
  const std::string file = folder + "/" + kManifestName;
  gchar* text = nullptr;
  gsize length = 0;
  // Any read failure, not just a missing file, is reported as file not found. On success error is
  // left untouched.
  if (!g_file_get_contents(file.c_str(), &text, &length, nullptr)) {
    *error = ERR_FILE_NOT_FOUND;
    return nullptr;
  }
  std::string message;
  CefRefPtr<CefValue> value =
      JsonValueReader::Parse(std::string(text, length), JSON_PARSER_RFC, &message);
  g_free(text);
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "extension manifest " + file + " is no JSON object " + message);
    *error = ERR_FAILED;
    return nullptr;
  }
  return value->GetDictionary();
}

CefRefPtr<WebExtension> WebExtension::Register(const std::string& path,
                                               CefRefPtr<CefDictionaryValue> manifest) {
  RegisterScheme();
  const std::string id = IdentifierFor(path);
  CefRefPtr<WebExtension> extension = new WebExtension(id, path, manifest);
  // Registering the same path again replaces the entry; whoever holds the earlier object keeps it
  // alive through their reference.
  Registry()[id] = extension;
  return extension;
}

// Only the host part decides; the path need not name an existing file.
CefRefPtr<WebExtension> WebExtension::ForUrl(const std::string& url) {
  std::string id;
  std::string path;
  if (!SplitUrl(url, &id, &path)) return nullptr;
  auto known = Registry().find(id);
  return known == Registry().end() ? nullptr : known->second;
}

}  // namespace cef_webkit
