// The browser process's side of the "client" scheme: its handler factory.
#include <algorithm>
#include <cstring>
#include <string>

#include "ResourceUtil.h"
#include "include/cef_resource_handler.h"
#include "scheme_test.h"
#include "test_runner.h"

namespace client {
namespace scheme_test {

namespace {

// Serves the generated handler page (with the dump of its request) and the
// logo image; declines every other address.
class ClientSchemeHandler : public CefResourceHandler {
 public:
  // Builds the whole body in memory before Continue, because the headers take their length and
  // type from data_ and mime_type_.
  bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override {
    const std::string url = request->GetURL().ToString();
    // Both names are searched for anywhere in the address, and this one first: an address
    // containing both gets the page.
    if (url.find("handler.html") != std::string::npos) {
      // The dump repeats text from the request, so it is escaped to show as text and not as
      // markup. The form posts back to this page, whose dump then shows the submitted fields.
      data_ =
          "<html><head><title>Client Scheme Handler</title></head><body bgcolor=\"white\">"
          "This contents of this page page are served by the ClientSchemeHandler class handling "
          "the client:// protocol.<br/>You should see an image:<br/><img "
          "src=\"client://tests/logo.png\"><pre>" +
          test_runner::EscapeHtml(test_runner::DumpRequestContents(request)) +
          "</pre><br/>Try the test form:<form method=\"POST\" action=\"handler.html\"><input "
          "type=\"text\" name=\"field1\"><input type=\"text\" name=\"field2\"><input "
          "type=\"submit\"></form></body></html>";
      mime_type_ = "text/html";
      callback->Continue();
      return true;
    }
    // If the image cannot be loaded, the request is declined like an unknown address.
    if (url.find("logo.png") != std::string::npos && LoadBinaryResource("logo.png", data_)) {
      mime_type_ = "image/png";
      callback->Continue();
      return true;
    }
    return false;
  }

  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                          CefString&) override {
    response->SetMimeType(mime_type_);
    response->SetStatus(200);
    response_length = static_cast<int64>(data_.size());
  }

  bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                    CefRefPtr<CefCallback>) override {
    bytes_read = 0;
    // False with zero bytes ends the body. Testing the offset first also keeps the subtraction
    // below from wrapping around.
    if (offset_ >= data_.size() || bytes_to_read <= 0) return false;
    // A body of 10000 bytes read 4096 at a time goes out as 4096, 4096 and 1808.
    const size_t count = std::min(data_.size() - offset_, static_cast<size_t>(bytes_to_read));
    std::memcpy(data_out, data_.data() + offset_, count);
    offset_ += count;
    bytes_read = static_cast<int>(count);
    return true;
  }

  // Nothing to stop, as no work goes on between calls.
  void Cancel() override {}

 private:
  std::string data_;
  std::string mime_type_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(ClientSchemeHandler);
};

class ClientSchemeHandlerFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString&, CefRefPtr<CefRequest>) override {
    // One handler for each request, since the body and the read offset belong to a single
    // response.
    return new ClientSchemeHandler();
  }

 private:
  IMPLEMENT_REFCOUNTING(ClientSchemeHandlerFactory);
};

}  // namespace

void RegisterSchemeHandlers() {
  CefRegisterSchemeHandlerFactory("client", "tests", new ClientSchemeHandlerFactory());
}

}  // namespace scheme_test
}  // namespace client
