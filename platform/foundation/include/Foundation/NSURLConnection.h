// Synchronous URL loading over the network (http and https, Poco Net).
// Redirects are followed; the body of any status is returned. https checks
// the server's certificate against the system's store.
#pragma once

#include "Foundation/NSObject.h"

class NSData;
class NSString;
class NSError;
class NSURLRequest;
class NSURLResponse;

extern NSString* const NSURLErrorDomain;

// Codes of NSURLErrorDomain.
enum : NSInteger {
  NSURLErrorUnknown = -1,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorBadServerResponse = -1011,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
};

class NSURLConnection : public NSObject {
 public:
  // Blocks until the whole body is read. The body (autoreleased; empty when
  // the server sent none), or nil with `error` set. `response` (when not
  // null) gets the autoreleased response.
  static NSData* sendSynchronousRequest_returningResponse_error(NSURLRequest* request,
                                                                NSURLResponse** response,
                                                                NSError** error);
};
