/*
 * Performs a blocking HTTP or HTTPS GET with Poco and returns the body as data. The public method
 * checks the URL, then gives it to a Load, which fetches hop by hop, following redirects until a
 * response is final. Errors inside a Load are kept as a Failure with an NSURLError code, and Fail
 * turns them into an NSError. An HTTP error status such as 404 still counts as a completed load,
 * with the status in the response object.
 */
#include "Foundation/NSURLConnection.h"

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
#include <string>

#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLRequest.h"
#include "Foundation/NSURLResponse.h"

NSString* const NSURLErrorDomain = platform::MakeConstantString("NSURLErrorDomain");

namespace {

// Redirects followed after the first request, so one load makes at most 17 requests.
constexpr int kMaxRedirects = 16;

// Builds the TLS context on first use and shares it among all sessions. call_once keeps concurrent
// loads from initializing SSL twice, and the heap-held pointer is never destroyed, so it stays
// usable during static destruction.
Poco::Net::Context::Ptr ClientContext() {
  static std::once_flag once;
  static Poco::Net::Context::Ptr* context = nullptr;
  std::call_once(once, [] {
    Poco::Net::initializeSSL();
    // The system's certificate store; a server that fails verification
    // fails the load.
    context = new Poco::Net::Context::Ptr(new Poco::Net::Context(
        Poco::Net::Context::TLS_CLIENT_USE, "", "", "", Poco::Net::Context::VERIFY_RELAXED, 9,
        true, "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH"));
  });
  return *context;
}

// Why a load failed: an NSURLError code and the text that becomes the localized description.
struct Failure {
  NSInteger code;
  std::string text;
};

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The error code a Poco exception stands for.
NSInteger CodeOf(const Poco::Exception& error) {
  if (dynamic_cast<const Poco::TimeoutException*>(&error)) return NSURLErrorTimedOut;
  if (dynamic_cast<const Poco::Net::HostNotFoundException*>(&error) ||
      dynamic_cast<const Poco::Net::NoAddressFoundException*>(&error) ||
      dynamic_cast<const Poco::Net::DNSException*>(&error))
    return NSURLErrorCannotFindHost;
  if (dynamic_cast<const Poco::Net::ConnectionRefusedException*>(&error))
    return NSURLErrorCannotConnectToHost;
  if (dynamic_cast<const Poco::Net::CertificateValidationException*>(&error))
    return NSURLErrorServerCertificateUntrusted;
  if (dynamic_cast<const Poco::Net::SSLException*>(&error)) return NSURLErrorSecureConnectionFailed;
  if (dynamic_cast<const Poco::Net::NoMessageException*>(&error) ||
      dynamic_cast<const Poco::Net::MessageException*>(&error))
    return NSURLErrorBadServerResponse;
  if (dynamic_cast<const Poco::Net::ConnectionResetException*>(&error) ||
      dynamic_cast<const Poco::Net::ConnectionAbortedException*>(&error))
    return NSURLErrorNetworkConnectionLost;
  return NSURLErrorUnknown;
}

// State of one synchronous load. Call Run() first; failure() has meaning after it returns false,
// final_url() and status() after it returns true.
class Load {
 public:
  explicit Load(long timeout_seconds) : timeout_(timeout_seconds, 0) {}

  // The body of the last hop, or false with `failure_` set.
  bool Run(Poco::URI uri, std::string* body) {
    // The bound is inclusive: hop 0 is the original request, and hops 1 to 16 follow redirects.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
      // Checked on each hop, so a redirect to another scheme ends the load as unsupported.
      const std::string scheme = Poco::toLower(uri.getScheme());
      if (scheme != "http" && scheme != "https") {
        failure_ = {NSURLErrorUnsupportedURL, "unsupported URL " + uri.toString()};
        return false;
      }
      std::string location;
      if (!Fetch(uri, body, &location)) return false;
      // Fetch leaves the location empty when the response is final.
      if (location.empty()) return true;
      // Resolves against the current URL, so a relative Location such as "/b" keeps the scheme and
      // host.
      uri.resolve(location);
      body->clear();
    }
    failure_ = {NSURLErrorHTTPTooManyRedirects, "too many redirects"};
    return false;
  }

  const Failure& failure() const { return failure_; }
  const std::string& final_url() const { return final_url_; }
  int status() const { return status_; }

 private:
  std::unique_ptr<Poco::Net::HTTPClientSession> OpenSession(const Poco::URI& uri) {
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    if (Poco::toLower(uri.getScheme()) == "https")
      session.reset(new Poco::Net::HTTPSClientSession(uri.getHost(), uri.getPort(), ClientContext()));
    else
      session.reset(new Poco::Net::HTTPClientSession(uri.getHost(), uri.getPort()));
    // Each hop opens a new session with the full timeout, so the limit applies to network
    // operations within a hop and not to the load as a whole.
    session->setTimeout(timeout_);
    return session;
  }

  // Makes one request. True means either a redirect, with the location set and the body unread, or
  // a final response with its body appended.
  bool Fetch(const Poco::URI& uri, std::string* body, std::string* location) {
    // Recorded before connecting, so after redirects it names the last hop tried.
    final_url_ = uri.toString();
    try {
      std::unique_ptr<Poco::Net::HTTPClientSession> session = OpenSession(uri);
      // An HTTP request line needs a path, so a URL that ends at the host asks for "/".
      const std::string target = uri.getPathAndQuery().empty() ? "/" : uri.getPathAndQuery();
      Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                     Poco::Net::HTTPMessage::HTTP_1_1);
      request.setHost(uri.getHost(), uri.getPort());
      session->sendRequest(request);
      Poco::Net::HTTPResponse response;
      // The stream reads through the session, which must therefore stay in scope until the body is
      // complete.
      std::istream& in = session->receiveResponse(response);
      status_ = static_cast<int>(response.getStatus());
      // A redirect status without a Location header is treated as a final response and its body is
      // read.
      if (IsRedirect(status_) && response.has("Location")) {
        *location = response.get("Location");
        return true;
      }
      char buffer[16 * 1024];
      // A short last block makes read() fail while gcount() is still positive. For 40000 bytes the
      // blocks are 16384, 16384 and 7232, and the next read yields 0 and ends the loop.
      while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
        body->append(buffer, static_cast<size_t>(in.gcount()));
      // A stream that broke off (not one that ended) loses the load.
      if (in.bad()) {
        failure_ = {NSURLErrorNetworkConnectionLost, "the connection broke off"};
        return false;
      }
      return true;
    } catch (const Poco::Exception& error) {
      failure_ = {CodeOf(error), error.displayText()};
    } catch (const std::exception& error) {
      failure_ = {NSURLErrorUnknown, error.what()};
    }
    return false;
  }

  Poco::Timespan timeout_;
  Failure failure_ = {NSURLErrorUnknown, ""};
  std::string final_url_;
  int status_ = 0;
};

// Always returns nil, so callers can report and return in one statement; a null error pointer just
// drops the details.
NSData* Fail(NSError** error, NSInteger code, const std::string& text) {
  if (error != nullptr) {
    NSMutableDictionary* info = NSMutableDictionary::dictionary();
    info->setObject_forKey(platform::MakeString(text), NSLocalizedDescriptionKey);
    *error = NSError::errorWithDomain_code_userInfo(NSURLErrorDomain, code, info);
  }
  return nil;
}

}  // namespace

NSData* NSURLConnection::sendSynchronousRequest_returningResponse_error(NSURLRequest* request,
                                                                        NSURLResponse** response,
                                                                        NSError** error) {
  // Both outputs are cleared first, so no early return leaves an old value in them; the response
  // is set only on success.
  if (response != nullptr) *response = nil;
  if (error != nullptr) *error = nil;
  if (request == nullptr || request->URL() == nullptr)
    return Fail(error, NSURLErrorBadURL, "no URL");
  Poco::URI uri;
  try {
    uri = Poco::URI(request->URL()->absoluteString()->stdString());
  } catch (const Poco::Exception& bad) {
    return Fail(error, NSURLErrorBadURL, bad.displayText());
  }
  if (uri.getHost().empty()) return Fail(error, NSURLErrorBadURL, "no host in the URL");
  // A timeout of zero or less falls back to 60 seconds.
  const double seconds = request->timeoutInterval() > 0 ? request->timeoutInterval() : 60.0;
  Load load(static_cast<long>(seconds));
  std::string body;
  if (!load.Run(uri, &body)) return Fail(error, load.failure().code, load.failure().text);
  if (response != nullptr) {
    NSURL* url = NSURL::URLWithString(platform::MakeString(load.final_url()));
    *response = static_cast<NSURLResponse*>(
        (new NSHTTPURLResponse(url, load.status()))->autorelease());
  }
  return static_cast<NSData*>((new NSData(std::move(body)))->autorelease());
}
