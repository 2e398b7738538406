/*
 * Chooses a loader by a URL's scheme and turns error codes into text. Load parses the URL once,
 * hands the request and the parsed URI to the matching table entry and returns its result as it
 * is. A URL that can't be parsed or has no loader gives a failed result instead of an exception.
 * Both tables are constant and no other state is kept between calls.
 */
#include "framework/browser/PageLoader.h"

#include <Poco/Exception.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include "framework/browser/SchemeLoaders.h"

namespace cef_framework {

namespace {

struct SchemeEntry {
  const char* scheme;
  LoadResult (*load)(const LoadRequest&, const Poco::URI&);
};

// Names must be lower case, because Load lowers the URL's scheme before comparing. http and https
// share a loader, which picks TLS from the URI itself.
const SchemeEntry kSchemes[] = {
    {"about", &LoadAboutUrl},
    {"file", &LoadFileUrl},
    {"http", &LoadHttpUrl},
    {"https", &LoadHttpUrl},
};

// A code without an entry, such as ERR_UNSAFE_REDIRECT, gets the numeric text at the end of
// ErrorText.
const struct {
  cef_errorcode_t error;
  const char* name;
} kErrorNames[] = {
    {ERR_NONE, "net::OK"},
    {ERR_FAILED, "net::ERR_FAILED"},
    {ERR_ABORTED, "net::ERR_ABORTED"},
    {ERR_INVALID_ARGUMENT, "net::ERR_INVALID_ARGUMENT"},
    {ERR_FILE_NOT_FOUND, "net::ERR_FILE_NOT_FOUND"},
    {ERR_TIMED_OUT, "net::ERR_TIMED_OUT"},
    {ERR_FILE_TOO_BIG, "net::ERR_FILE_TOO_BIG"},
    {ERR_ACCESS_DENIED, "net::ERR_ACCESS_DENIED"},
    {ERR_CONNECTION_CLOSED, "net::ERR_CONNECTION_CLOSED"},
    {ERR_CONNECTION_RESET, "net::ERR_CONNECTION_RESET"},
    {ERR_CONNECTION_REFUSED, "net::ERR_CONNECTION_REFUSED"},
    {ERR_CONNECTION_FAILED, "net::ERR_CONNECTION_FAILED"},
    {ERR_NAME_NOT_RESOLVED, "net::ERR_NAME_NOT_RESOLVED"},
    {ERR_SSL_PROTOCOL_ERROR, "net::ERR_SSL_PROTOCOL_ERROR"},
    {ERR_CERT_AUTHORITY_INVALID, "net::ERR_CERT_AUTHORITY_INVALID"},
    {ERR_CERT_INVALID, "net::ERR_CERT_INVALID"},
    {ERR_INVALID_URL, "net::ERR_INVALID_URL"},
    {ERR_UNKNOWN_URL_SCHEME, "net::ERR_UNKNOWN_URL_SCHEME"},
    {ERR_TOO_MANY_REDIRECTS, "net::ERR_TOO_MANY_REDIRECTS"},
    {ERR_EMPTY_RESPONSE, "net::ERR_EMPTY_RESPONSE"},
};

}  // namespace

LoadResult PageLoader::Load(const LoadRequest& request) {
  Poco::URI uri;
  try {
    uri = Poco::URI(request.url);
  } catch (const Poco::Exception&) {
    return LoadResult::Failure(ERR_INVALID_URL, request.url);
  }
  const std::string scheme = Poco::toLower(uri.getScheme());
  for (const SchemeEntry& entry : kSchemes) {
    if (scheme == entry.scheme) return entry.load(request, uri);
  }
  // Text without a scheme, such as a bare path, is an invalid URL rather than an unknown scheme.
  return LoadResult::Failure(scheme.empty() ? ERR_INVALID_URL : ERR_UNKNOWN_URL_SCHEME,
                             request.url);
}

std::string PageLoader::ErrorText(cef_errorcode_t error) {
  for (const auto& entry : kErrorNames) {
    if (entry.error == error) return entry.name;
  }
  return "net::ERROR " + std::to_string(static_cast<int>(error));
}

}  // namespace cef_framework
