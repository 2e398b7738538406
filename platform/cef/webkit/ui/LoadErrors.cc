/*
 * Turns failed loads into the framework's error codes, from two sources. LoadErrorCode looks up a
 * GError by its domain and code in a fixed table. ProxyNetworkError reads the code that the
 * loopback proxy puts in a header of its 502 answer, for failures that reach the engine as an
 * ordinary response. Neither keeps any state.
 */
#include "ui/LoadErrors.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

#include "net/LoopbackProxy.h"
#include "net/ProxyExchange.h"

namespace cef_webkit {

namespace {

// The domain is held as a function because a GQuark gets its number at run time, so the table
// cannot hold it as a constant.
struct ErrorRow {
  GQuark (*domain)();
  int code;
  cef_errorcode_t mapped;
};

// Soup and GIO report what the network layer saw; the engine its own.
const ErrorRow kRows[] = {
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, ERR_ABORTED},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, ERR_FILE_NOT_FOUND},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, ERR_UNKNOWN_URL_SCHEME},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_TRANSPORT, ERR_CONNECTION_FAILED},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, ERR_UNKNOWN_URL_SCHEME},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
     ERR_ABORTED},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
     ERR_DISALLOWED_URL_SCHEME},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_REFUSED, ERR_CONNECTION_REFUSED},
    {g_io_error_quark, G_IO_ERROR_TIMED_OUT, ERR_TIMED_OUT},
    {g_io_error_quark, G_IO_ERROR_HOST_NOT_FOUND, ERR_NAME_NOT_RESOLVED},
    {g_io_error_quark, G_IO_ERROR_HOST_UNREACHABLE, ERR_ADDRESS_UNREACHABLE},
    {g_io_error_quark, G_IO_ERROR_NETWORK_UNREACHABLE, ERR_INTERNET_DISCONNECTED},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_CLOSED, ERR_CONNECTION_CLOSED},
    {g_io_error_quark, G_IO_ERROR_BROKEN_PIPE, ERR_CONNECTION_RESET},
    {g_io_error_quark, G_IO_ERROR_NOT_FOUND, ERR_FILE_NOT_FOUND},
    {g_io_error_quark, G_IO_ERROR_PERMISSION_DENIED, ERR_ACCESS_DENIED},
    {g_io_error_quark, G_IO_ERROR_CANCELLED, ERR_ABORTED},
    {g_resolver_error_quark, G_RESOLVER_ERROR_NOT_FOUND, ERR_NAME_NOT_RESOLVED},
    {g_resolver_error_quark, G_RESOLVER_ERROR_TEMPORARY_FAILURE, ERR_NAME_NOT_RESOLVED},
    {g_tls_error_quark, G_TLS_ERROR_BAD_CERTIFICATE, ERR_CERT_INVALID},
    {g_tls_error_quark, G_TLS_ERROR_HANDSHAKE, ERR_SSL_PROTOCOL_ERROR},
};

}  // namespace

cef_errorcode_t LoadErrorCode(const GError* error) {
  if (error == nullptr) return ERR_NONE;
  for (const ErrorRow& row : kRows) {
    // Both parts must match, since codes repeat between domains: "not found" is a missing file in
    // GIO's domain but an unresolved name in the resolver's.
    if (error->domain == row.domain() && error->code == row.code) return row.mapped;
  }
  return ERR_FAILED;
}

// Each condition that fails gives ERR_NONE, so a null response, an https address, a missing proxy
// or a status other than 502 counts as no proxy failure.
cef_errorcode_t ProxyNetworkError(WebKitURIResponse* response) {
  const gchar* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  // Https answers come from the site itself, which may send any header.
  if (!uri || !headers || g_ascii_strncasecmp(uri, "http:", 5) != 0 || !LoopbackProxy::Get() ||
      webkit_uri_response_get_status_code(response) != 502) {
    return ERR_NONE;
  }
  const char* value = soup_message_headers_get_one(headers, kNetworkErrorHeader);
  if (!value) return ERR_NONE;
  const int code = std::atoi(value);
  // Error codes are negative, so "-105" passes through as -105. Zero, a positive number, or text
  // that atoi reads as 0 gives ERR_NONE.
  return code < 0 ? static_cast<cef_errorcode_t>(code) : ERR_NONE;
}

}  // namespace cef_webkit
