// Small stand-ins for the test handlers' inputs: a frame with an address, a
// query callback that keeps its answer, a request with headers and a body.
#pragma once

#include <string>
#include <vector>

#include "include/cef_frame.h"
#include "include/cef_request.h"
#include "include/wrapper/cef_message_router.h"

namespace pages_test {

// Gives handlers framework objects whose contents the test chooses, so that they run without a
// real page or network request. Inputs are mostly fixed at construction and handed back unchanged,
// while the callback works the other way and collects what the handler says. A request leads to
// its post data, which leads to its elements, each link held by reference count.
class FakeFrame : public CefFrame {
 public:
  explicit FakeFrame(const std::string& url) : url_(url) {}
  bool IsValid() override { return true; }
  bool IsMain() override { return true; }
  bool IsFocused() override { return true; }
  CefString GetName() override { return CefString(); }
  int64 GetIdentifier() override { return 1; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  void LoadURL(const CefString&) override {}

 private:
  const std::string url_;
  IMPLEMENT_REFCOUNTING(FakeFrame);
};

// Counts both kinds of answer together, so a test can tell no answer from an empty one and notice
// a second. A later answer of the same kind replaces the text but still raises the count.
class RecordingCallback : public CefMessageRouterBrowserSide::Callback {
 public:
  void Success(const CefString& response) override {
    ++answers;
    success = response.ToString();
  }
  // Joins code and message into one comparable text, such as "1 Incorrect message format".
  void Failure(int code, const CefString& message) override {
    ++answers;
    failure = std::to_string(code) + " " + message.ToString();
  }
  int answers = 0;
  std::string success;
  std::string failure;

 private:
  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

// The content is a file path or the body's bytes, depending on the type. The getter for the other
// kind reports an empty name or zero bytes.
class FakeElement : public CefPostDataElement {
 public:
  FakeElement(Type type, const std::string& content) : type_(type), content_(content) {}
  Type GetType() override { return type_; }
  CefString GetFile() override { return type_ == PDE_TYPE_FILE ? content_ : std::string(); }
  size_t GetBytesCount() override { return type_ == PDE_TYPE_BYTES ? content_.size() : 0; }
  size_t GetBytes(size_t size, void* bytes) override {
    // Copies no more than the caller's buffer or the content holds: 5 bytes read with a size of 3
    // give 3. Each call starts again at the first byte, and a file element copies nothing.
    const size_t count = std::min(size, GetBytesCount());
    content_.copy(static_cast<char*>(bytes), count);
    return count;
  }

 private:
  const Type type_;
  const std::string content_;
  IMPLEMENT_REFCOUNTING(FakeElement);
};

class FakePostData : public CefPostData {
 public:
  explicit FakePostData(ElementVector elements) : elements_(std::move(elements)) {}
  size_t GetElementCount() override { return elements_.size(); }
  // Replaces whatever the caller's vector held; the elements themselves are shared, not
  // duplicated.
  void GetElements(ElementVector& elements) override { elements = elements_; }

 private:
  const ElementVector elements_;
  IMPLEMENT_REFCOUNTING(FakePostData);
};

class FakeRequest : public CefRequest {
 public:
  FakeRequest(const std::string& url, const std::string& method) : url_(url), method_(method) {}
  bool IsReadOnly() override { return true; }
  CefString GetURL() override { return url_; }
  CefString GetMethod() override { return method_; }
  TransitionType GetTransitionType() override { return TT_LINK; }
  void GetHeaderMap(HeaderMap& headers) override { headers = headers_; }
  CefRefPtr<CefPostData> GetPostData() override { return post_data_; }

  // Public so that a test can fill them in after construction; until then there are no headers and
  // the body is null.
  HeaderMap headers_;
  CefRefPtr<CefPostData> post_data_;

 private:
  const std::string url_;
  const std::string method_;
  IMPLEMENT_REFCOUNTING(FakeRequest);
};

}  // namespace pages_test
