/*
 * Answers requests for the "chrome" scheme from a table of built-in HTML pages. Register installs
 * ServePage on an engine context, and ServePage compares the requested address with the canonical
 * form of each table entry. An address that matches none ends in a not-found error.
 */
#include "ui/ChromePages.h"

#include <cstring>

namespace cef_webkit {

namespace {

const char kScheme[] = "chrome";
const char kPrefix[] = "chrome://";

struct Page {
  const char* host;
  const char* html;
};

// The engine keeps no statistics of its own to show here.
const Page kPages[] = {
    {"webrtc-internals",
     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>WebRTC Internals</title>"
     "</head><body><h1>WebRTC Internals</h1><p>No peer connections are open.</p>"
     "</body></html>"},
};

void ServePage(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  for (const Page& page : kPages) {
    if (ChromePages::Canonical(std::string(kPrefix) + page.host) != uri) continue;
    // The stream reads the table's string in place: -1 means it ends at the null byte, and no free
    // function is given because the text is static.
    GInputStream* stream = g_memory_input_stream_new_from_data(page.html, -1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(strlen(page.html)),
                                     "text/html");
    g_object_unref(stream);
    return;
  }
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page at %s", uri.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

std::string ChromePages::Canonical(const std::string& url) {
  const std::string prefix = kPrefix;
  if (url.compare(0, prefix.size(), prefix) != 0) return url;
  const std::string rest = url.substr(prefix.size());
  if (rest.empty() || rest.find_first_of("/?#") != std::string::npos) return url;
  return url + "/";
}

void ChromePages::Register(WebKitWebContext* web_context) {
  webkit_web_context_register_uri_scheme(web_context, kScheme, &ServePage, nullptr, nullptr);
}

}  // namespace cef_webkit
