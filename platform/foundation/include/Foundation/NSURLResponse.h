// What a URL load's server answered: the final URL (after redirects) and,
// for HTTP, the status code.
#pragma once

#include "Foundation/NSObject.h"

class NSURL;

class NSURLResponse : public NSObject {
 public:
  explicit NSURLResponse(NSURL* url);
  ~NSURLResponse() override;

  NSURL* URL() const { return url_; }

 private:
  NSURL* url_;
};

class NSHTTPURLResponse : public NSURLResponse {
 public:
  NSHTTPURLResponse(NSURL* url, NSInteger status_code);

  NSInteger statusCode() const { return status_code_; }

 private:
  NSInteger status_code_;
};
