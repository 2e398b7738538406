// http: and https: through Poco Net, with the cookie store's cookies.
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <memory>
#include <mutex>
#include <vector>

#include "framework/FrameworkLog.h"
#include "framework/browser/BrowserProcessConfig.h"
#include "framework/browser/SchemeLoaders.h"
#include "framework/services/CookieStore.h"

namespace cef_framework {

namespace {

// LoadHttpUrl counts hops from 0 through this value, so one load makes at most 11 requests: the
// first and 10 redirects. If the eleventh answer redirects too, the load fails with
// ERR_TOO_MANY_REDIRECTS.
constexpr int kMaxRedirects = 10;
// Poco applies this to each blocking socket operation, not to the load as a whole, so a slow
// server or a chain of redirects can take longer in total.
constexpr long kTimeoutSeconds = 20;

// One TLS context is shared by all https sessions and built at the first of them. The pointer is
// never deleted, so the context stays usable during static destruction. If building it throws,
// call_once leaves the flag unset and the next call tries again.
Poco::Net::Context::Ptr ClientContext() {
  static std::once_flag once;
  static Poco::Net::Context::Ptr* context = nullptr;
  std::call_once(once, [] {
    Poco::Net::initializeSSL();
    // The system's certificate store; a failed verification fails the load.
    context = new Poco::Net::Context::Ptr(new Poco::Net::Context(
        Poco::Net::Context::TLS_CLIENT_USE, "", "", "", Poco::Net::Context::VERIFY_RELAXED, 9,
        true, "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH"));
  });
  return *context;
}

std::unique_ptr<Poco::Net::HTTPClientSession> OpenSession(const Poco::URI& uri) {
  std::unique_ptr<Poco::Net::HTTPClientSession> session;
  // Everything that isn't https gets a plain session. That holds because the scheme table and the
  // redirect check in LoadHttpUrl let only http and https through.
  if (Poco::toLower(uri.getScheme()) == "https") {
    session.reset(new Poco::Net::HTTPSClientSession(uri.getHost(), uri.getPort(), ClientContext()));
  } else {
    session.reset(new Poco::Net::HTTPClientSession(uri.getHost(), uri.getPort()));
  }
  session->setTimeout(Poco::Timespan(kTimeoutSeconds, 0));
  return session;
}

// Returns one entry for each Set-Cookie header, because a response can carry several and get()
// would give just one. Without any, find() returns end() and the result is empty.
std::vector<std::string> SetCookieValues(const Poco::Net::HTTPResponse& response) {
  std::vector<std::string> values;
  for (auto it = response.find("Set-Cookie"); it != response.end(); ++it) {
    // Poco keeps headers of equal name next to each other, so the first other name ends the run.
    if (Poco::icompare(it->first, "Set-Cookie") != 0) break;
    values.push_back(it->second);
  }
  return values;
}

// Other 3xx answers, such as 304, count as final and keep their body.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and its whole body; `location` is set for a redirect.
LoadResult Fetch(const Poco::URI& uri, std::string* location) {
  const std::string url = uri.toString();
  const BrowserProcessConfig config = BrowserProcessConfig::Get();
  std::unique_ptr<Poco::Net::HTTPClientSession> session = OpenSession(uri);
  Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET,
                                 uri.getPathAndQuery().empty() ? "/" : uri.getPathAndQuery(),
                                 Poco::Net::HTTPMessage::HTTP_1_1);
  request.setHost(uri.getHost(), uri.getPort());
  if (!config.user_agent.empty()) request.set("User-Agent", config.user_agent);
  if (!config.accept_language.empty()) request.set("Accept-Language", config.accept_language);
  // Looked up for this hop's own URL, so a redirect to another host doesn't inherit the cookies
  // chosen for the first.
  const std::string cookies = CookieStore::Global().CookieHeaderFor(url);
  if (!cookies.empty()) request.set("Cookie", cookies);
  session->sendRequest(request);

  Poco::Net::HTTPResponse response;
  std::istream& body = session->receiveResponse(response);
  // Stored before the redirect check, so a cookie set by a redirect answer is already in the store
  // when the next hop asks for its cookies.
  CookieStore::Global().StoreResponseCookies(url, SetCookieValues(response));

  LoadResult result;
  result.url = url;
  result.http_status = static_cast<int>(response.getStatus());
  result.mime_type = response.getContentType();
  // A redirect status without a Location header falls through, and its body is returned as the
  // final answer.
  if (IsRedirect(result.http_status) && response.has("Location")) {
    *location = response.get("Location");
    // The body is left unread; the session is local to this call, so its connection isn't used
    // again.
    return result;
  }
  char buffer[16 * 1024];
  // The last, short read sets the fail state but still delivers bytes, hence the gcount test. A
  // body of 40000 bytes comes as 16384, 16384 and 7232, and the next read gives 0 and ends the
  // loop.
  while (body.read(buffer, sizeof(buffer)) || body.gcount() > 0) {
    result.body.append(buffer, static_cast<size_t>(body.gcount()));
    // Checked after the append, so a body of exactly the limit passes and memory use exceeds it by
    // at most one buffer.
    if (result.body.size() > kMaxBodyBytes) return LoadResult::Failure(ERR_FILE_TOO_BIG, url);
  }
  return result;
}

cef_errorcode_t ErrorOf(const Poco::Exception& error) {
  if (dynamic_cast<const Poco::Net::HostNotFoundException*>(&error) ||
      dynamic_cast<const Poco::Net::NoAddressFoundException*>(&error) ||
      dynamic_cast<const Poco::Net::DNSException*>(&error)) {
    return ERR_NAME_NOT_RESOLVED;
  }
  if (dynamic_cast<const Poco::Net::ConnectionRefusedException*>(&error)) {
    return ERR_CONNECTION_REFUSED;
  }
  if (dynamic_cast<const Poco::TimeoutException*>(&error)) return ERR_TIMED_OUT;
  // Has to come before the SSLException test, since it derives from that class and would otherwise
  // be judged by its message text.
  if (dynamic_cast<const Poco::Net::CertificateValidationException*>(&error)) {
    return ERR_CERT_AUTHORITY_INVALID;
  }
  if (dynamic_cast<const Poco::Net::SSLException*>(&error)) {
    return error.displayText().find("certificate") != std::string::npos
               ? ERR_CERT_AUTHORITY_INVALID
               : ERR_SSL_PROTOCOL_ERROR;
  }
  if (dynamic_cast<const Poco::Net::NoMessageException*>(&error)) return ERR_EMPTY_RESPONSE;
  if (dynamic_cast<const Poco::Net::ConnectionResetException*>(&error)) {
    return ERR_CONNECTION_RESET;
  }
  if (dynamic_cast<const Poco::Net::ConnectionAbortedException*>(&error)) {
    return ERR_CONNECTION_ABORTED;
  }
  return ERR_FAILED;
}

}  // namespace

// An HTTP error status such as 404 isn't a failure here: it returns with ERR_NONE, the status and
// the body. A success carries the URL of the last hop, a failure the URL first asked for.
LoadResult LoadHttpUrl(const LoadRequest& request, const Poco::URI& start) {
  if (start.getHost().empty()) return LoadResult::Failure(ERR_INVALID_URL, request.url);
  Poco::URI uri = start;
  try {
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
      std::string location;
      LoadResult result = Fetch(uri, &location);
      if (location.empty()) return result;
      Poco::URI next(uri);
      // A relative Location is resolved against the current hop, not the starting URL.
      next.resolve(location);
      const std::string scheme = Poco::toLower(next.getScheme());
      if (scheme != "http" && scheme != "https") {
        return LoadResult::Failure(ERR_UNSAFE_REDIRECT, request.url);
      }
      uri = next;
    }
  } catch (const Poco::Exception& error) {
    const cef_errorcode_t code = ErrorOf(error);
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "load of " + request.url + " failed: " + error.displayText());
    return LoadResult::Failure(code, request.url);
  } catch (const std::exception& error) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "load of " + request.url + " failed: " + error.what());
    return LoadResult::Failure(ERR_FAILED, request.url);
  }
  return LoadResult::Failure(ERR_TOO_MANY_REDIRECTS, request.url);
}

}  // namespace cef_framework
