/*
 * Cuts an address down to its origin with GLib's URI parser; path, query and user part are left
 * out. An address that does not parse or has no host gives an empty string.
 */
#include "plugin/EmbedOrigin.h"

#include <glib.h>

namespace cef_webkit {

namespace {

// An origin names no port its scheme has by default.
bool DefaultPort(const std::string& scheme, int port) {
  static const struct {
    const char* scheme;
    int port;
  } kDefaults[] = {{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}};
  for (const auto& entry : kDefaults) {
    if (scheme == entry.scheme && port == entry.port) return true;
  }
  return false;
}

}  // namespace

std::string EmbedOrigin::Of(const char* url) {
  if (!url || !*url) return std::string();
  GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::string();
  // Copied now, because the parser's strings go with the unref below.
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const int port = g_uri_get_port(uri);
  g_uri_unref(uri);
  // Tested before the host, which is normally empty in a file address.
  if (scheme == "file") return "file:///";
  if (host.empty()) return std::string();
  const bool bracket = host.find(':') != std::string::npos;
  return scheme + "://" + (bracket ? "[" + host + "]" : host) +
         (port >= 0 && !DefaultPort(scheme, port) ? ":" + std::to_string(port) : std::string()) + "/";
}

}  // namespace cef_webkit
