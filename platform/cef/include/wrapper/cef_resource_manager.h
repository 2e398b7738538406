// Maps page addresses to resources of the program: providers, asked in
// ascending order, claim a request or leave it to the next one. The manager
// lives on the framework's IO thread: configuration calls made elsewhere are
// posted there, and the last reference deletes it there.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_browser.h"
#include "include/cef_request.h"
#include "include/cef_resource_handler.h"

class CefResourceManager;

struct CefDeleteOnIOThread {
  static void Destruct(const CefResourceManager* manager);

 private:
  static void DeleteNow(const CefResourceManager* manager);
};

class CefResourceManager
    : public base::RefCountedThreadSafe<CefResourceManager, CefDeleteOnIOThread> {
 public:
  // Rewrites an address before the providers see it.
  typedef base::Callback<std::string(const std::string& url)> UrlFilter;

  // One request as the providers see it (IO thread).
  class Request : public base::RefCountedThreadSafe<Request> {
   public:
    Request(const std::string& url, CefRefPtr<CefRequest> request);

    // The address after the manager's URL filter.
    const std::string& url() const { return url_; }
    // The framework's request; null when only an address was resolved.
    CefRefPtr<CefRequest> request() const { return request_; }

    // A provider's answer: the file to serve.
    void ContinueWithFile(const std::string& file_path);
    // A provider's answer: a handler that serves the request.
    void Continue(CefRefPtr<CefResourceHandler> handler);
    bool answered() const { return answered_; }
    const std::string& file_path() const { return file_path_; }
    CefRefPtr<CefResourceHandler> handler() const { return handler_; }

   private:
    friend class base::RefCountedThreadSafe<Request>;
    ~Request() = default;

    const std::string url_;
    const CefRefPtr<CefRequest> request_;
    bool answered_ = false;
    std::string file_path_;
    CefRefPtr<CefResourceHandler> handler_;
  };

  // Owned by the manager from AddProvider on; deleted on the IO thread.
  class Provider {
   public:
    virtual ~Provider() {}
    // True claims the request; the provider answers it through `request`.
    virtual bool OnRequest(scoped_refptr<Request> request) = 0;
    virtual void OnRequestCanceled(scoped_refptr<Request> /*request*/) {}
  };

  CefResourceManager();

  // Any thread. Lower orders are asked first; equal orders keep the order
  // of addition. A null provider is refused.
  void AddProvider(Provider* provider, int order, const std::string& identifier);
  // Any thread. Serves files under `directory_path` for addresses that start
  // with `url_path`.
  void AddDirectoryProvider(const std::string& url_path, const std::string& directory_path,
                            int order, const std::string& identifier);
  // Any thread.
  void RemoveProviders(const std::string& identifier);
  void RemoveAllProviders();
  void SetUrlFilter(const UrlFilter& filter);

  // IO thread. Offers the filtered address to the providers in order; the
  // claimed request, or null when none claimed it.
  scoped_refptr<Request> Resolve(const std::string& url, CefRefPtr<CefRequest> request);
  // IO thread: the request handler's hook. The claiming provider's handler,
  // or one serving its file; null when no provider claims the request.
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request);
  // IO thread.
  size_t provider_count() const { return providers_.size(); }

 private:
  friend struct CefDeleteOnIOThread;
  friend class base::RefCountedThreadSafe<CefResourceManager, CefDeleteOnIOThread>;
  ~CefResourceManager();

  struct Entry {
    int order;
    std::string identifier;
    std::unique_ptr<Provider> provider;
  };

  void AddProviderOnIO(Provider* provider, int order, const std::string& identifier);
  void RemoveProvidersOnIO(const std::string& identifier);
  void RemoveAllProvidersOnIO();
  void SetUrlFilterOnIO(const UrlFilter& filter);

  std::list<Entry> providers_;
  UrlFilter url_filter_;

  DISALLOW_COPY_AND_ASSIGN(CefResourceManager);
};
