/*
 * Fetches the address named in a page's query and answers with the body or the error. A query that
 * passes the checks in OnQuery starts a request with a RequestClient; the client gathers the body
 * and calls back once into the Handler, which answers the stored callback. At most one query is
 * pending: a new one, or the handler's destruction, first aborts the old.
 */
#include "urlrequest_test.h"

#include <functional>

#include "include/cef_urlrequest.h"
#include "test_runner.h"

namespace client {
namespace urlrequest_test {

namespace {

const char kTestUrlPath[] = "/urlrequest";
const char kTestMessageName[] = "URLRequestTest";

typedef std::function<void(cef_errorcode_t, const std::string&)> RequestDoneCallback;

// Collects the body and tells its owner once; the owner detaches it before
// it goes away, so the callback never outlives the handler.
class RequestClient : public CefURLRequestClient {
 public:
  explicit RequestClient(const RequestDoneCallback& on_done) : on_done_(on_done) {}

  void Detach() { on_done_ = nullptr; }

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    if (!on_done_) return;
    // Copied to a local before the call: the callback can lead to Detach, and clearing a function
    // while it runs would destroy it. The cleared member also keeps a second completion from being
    // reported.
    RequestDoneCallback on_done = on_done_;
    on_done_ = nullptr;
    on_done(request->GetRequestError(), body_);
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64, int64) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64, int64) override {}
  void OnDownloadData(CefRefPtr<CefURLRequest>, const void* data, size_t data_length) override {
    body_.append(static_cast<const char*>(data), data_length);
  }
  bool GetAuthCredentials(bool, const CefString&, int, const CefString&,
                          const CefString&) override {
    return false;
  }

 private:
  RequestDoneCallback on_done_;
  std::string body_;
  IMPLEMENT_REFCOUNTING(RequestClient);
};

class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  ~Handler() override { CancelPendingRequest(); }

  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int64, const CefString& request,
               bool, CefRefPtr<Callback> callback) override {
    if (!frame || !test_runner::IsTestURL(frame->GetURL().ToString(), kTestUrlPath)) return false;
    const std::string text = request.ToString();
    // Only the 14 characters of the name are compared; what follows them is left to
    // GetRequestAddress.
    if (text.compare(0, sizeof(kTestMessageName) - 1, kTestMessageName) != 0) return false;

    // Runs before the new callback is stored, or the new query would be the one answered as
    // aborted.
    CancelPendingRequest();
    pending_callback_ = callback;
    CefRefPtr<CefRequest> url_request = CefRequest::Create();
    url_request->SetURL(GetRequestAddress(text));
    url_request->SetMethod("GET");
    pending_client_ = new RequestClient([this](cef_errorcode_t error, const std::string& body) {
      OnRequestComplete(error, body);
    });
    pending_request_ = CefURLRequest::Create(url_request, pending_client_.get(), nullptr);
    return true;
  }

 private:
  void OnRequestComplete(cef_errorcode_t error, const std::string& body) {
    // The members are cleared before the answer, so a query that arrives while the callback runs
    // finds nothing left to cancel.
    CefRefPtr<Callback> callback = pending_callback_;
    pending_callback_ = nullptr;
    pending_request_ = nullptr;
    pending_client_ = nullptr;
    if (!callback) return;
    if (error == ERR_NONE)
      callback->Success(body);
    else
      callback->Failure(error, test_runner::GetErrorString(error));
  }

  // The request in flight (if any) reaches nobody any more; its query is
  // answered as aborted.
  void CancelPendingRequest() {
    if (pending_request_) {
      // Detached first: a completion reported during Cancel would otherwise enter
      // OnRequestComplete and answer the query there.
      pending_client_->Detach();
      pending_request_->Cancel();
      pending_request_ = nullptr;
      pending_client_ = nullptr;
    }
    if (pending_callback_) {
      pending_callback_->Failure(ERR_ABORTED, test_runner::GetErrorString(ERR_ABORTED));
      pending_callback_ = nullptr;
    }
  }

  CefRefPtr<Callback> pending_callback_;
  CefRefPtr<CefURLRequest> pending_request_;
  CefRefPtr<RequestClient> pending_client_;
};

}  // namespace

std::string GetRequestAddress(const std::string& request) {
  // sizeof counts the terminating zero, which here makes room for the separator: 14 + 1 = 15, so
  // "URLRequestTest:abc" gives "abc" and a text of 15 characters or fewer gives an empty address.
  const size_t start = sizeof(kTestMessageName);  // the name and one separator
  return request.size() > start ? request.substr(start) : std::string();
}

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

}  // namespace urlrequest_test
}  // namespace client
