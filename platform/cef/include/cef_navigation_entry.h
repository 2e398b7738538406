// One entry of a browser's history, as it stands now.
#pragma once

#include "include/cef_base.h"
#include "include/cef_ssl_status.h"

class CefNavigationEntry : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual CefString GetURL() = 0;
  virtual CefString GetTitle() = 0;
  // Null when the entry's page has not answered yet.
  virtual CefRefPtr<CefSSLStatus> GetSSLStatus() = 0;
};
