// A URL load's request: the URL, the cache policy and the time-out. Loads
// are GET requests with no headers of the caller's own.
#pragma once

#include "Foundation/NSObject.h"

class NSURL;

typedef NSUInteger NSURLRequestCachePolicy;
enum : NSURLRequestCachePolicy {
  NSURLRequestUseProtocolCachePolicy = 0,
};

class NSURLRequest : public NSObject {
 public:
  NSURLRequest(NSURL* url, NSURLRequestCachePolicy policy, NSTimeInterval timeout);
  ~NSURLRequest() override;

  // Autoreleased; the default cache policy and the default time-out of 60
  // seconds.
  static NSURLRequest* requestWithURL(NSURL* url);

  NSURL* URL() const { return url_; }
  NSURLRequestCachePolicy cachePolicy() const { return policy_; }
  // Seconds a load may wait for the connection or for the next data.
  NSTimeInterval timeoutInterval() const { return timeout_; }

 private:
  NSURL* url_;
  NSURLRequestCachePolicy policy_;
  NSTimeInterval timeout_;
};
