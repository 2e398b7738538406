/*
 * Implements the value objects for requests and responses. Each retains its URL on construction
 * and releases it in the destructor, and a null URL is allowed in both.
 */
#include "Foundation/NSURLRequest.h"

#include "Foundation/NSURL.h"
#include "Foundation/NSURLResponse.h"

namespace {
// The platform's default for every request that names none.
constexpr NSTimeInterval kDefaultTimeoutSeconds = 60.0;
}  // namespace

NSURLRequest::NSURLRequest(NSURL* url, NSURLRequestCachePolicy policy, NSTimeInterval timeout)
    : url_(url), policy_(policy), timeout_(timeout) {
  if (url_ != nullptr) url_->retain();
}

NSURLRequest::~NSURLRequest() {
  if (url_ != nullptr) url_->release();
}

// A null URL is accepted here and only refused when the request is sent.
NSURLRequest* NSURLRequest::requestWithURL(NSURL* url) {
  return static_cast<NSURLRequest*>(
      (new NSURLRequest(url, NSURLRequestUseProtocolCachePolicy, kDefaultTimeoutSeconds))
          ->autorelease());
}

NSURLResponse::NSURLResponse(NSURL* url) : url_(url) {
  if (url_ != nullptr) url_->retain();
}

// Also covers NSHTTPURLResponse, which adds just a status code and leaves the URL reference to
// this base class.
NSURLResponse::~NSURLResponse() {
  if (url_ != nullptr) url_->release();
}

NSHTTPURLResponse::NSHTTPURLResponse(NSURL* url, NSInteger status_code)
    : NSURLResponse(url), status_code_(status_code) {}
