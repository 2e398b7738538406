// Writable requests and bodies for the browser process's own loads: the
// frames' LoadRequest and URL requests read them when they start. Any
// thread; one lock each.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "include/cef_request.h"

namespace {

// Starts empty and becomes a byte element at the first SetToBytes. It does not hold files, so
// GetFile answers with an empty string whatever the type.
class WritableElement : public CefPostDataElement {
 public:
  Type GetType() override {
    std::lock_guard<std::mutex> hold(lock_);
    return type_;
  }
  CefString GetFile() override { return CefString(); }
  size_t GetBytesCount() override {
    std::lock_guard<std::mutex> hold(lock_);
    return bytes_.size();
  }
  // Copies from the first byte on each call, as there is no read position. With 10 bytes held, a
  // size of 4 copies and returns 4, and a size of 64 copies and returns 10.
  size_t GetBytes(size_t size, void* bytes) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!bytes) return 0;
    const size_t count = std::min(size, bytes_.size());
    if (count > 0) std::memcpy(bytes, bytes_.data(), count);
    return count;
  }
  void SetToBytes(size_t size, const void* bytes) override {
    std::lock_guard<std::mutex> hold(lock_);
    // The type becomes bytes even for a null pointer, in which case the length is forced to 0
    // whatever size says. The data is copied, so the caller keeps its buffer.
    type_ = PDE_TYPE_BYTES;
    bytes_.assign(bytes ? static_cast<const char*>(bytes) : "", bytes ? size : 0);
  }

 private:
  std::mutex lock_;
  Type type_ = PDE_TYPE_EMPTY;
  std::string bytes_;
  IMPLEMENT_REFCOUNTING(WritableElement);
};

// An ordered list of element references. Nulls are refused on entry, so readers need not check for
// them; the same element may be added twice.
class WritablePostData : public CefPostData {
 public:
  size_t GetElementCount() override {
    std::lock_guard<std::mutex> hold(lock_);
    return elements_.size();
  }
  void GetElements(ElementVector& elements) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Copies the list but not the elements: the caller may reorder its vector freely, while a
    // change to an element shows through both.
    elements = elements_;
  }
  bool AddElement(CefRefPtr<CefPostDataElement> element) override {
    if (!element) return false;
    std::lock_guard<std::mutex> hold(lock_);
    elements_.push_back(element);
    return true;
  }

 private:
  std::mutex lock_;
  ElementVector elements_;
  IMPLEMENT_REFCOUNTING(WritablePostData);
};

// Each accessor takes the lock by itself, so a reader that calls several of them can see values
// from before and after another thread's change.
class WritableRequest : public CefRequest {
 public:
  bool IsReadOnly() override { return false; }
  CefString GetURL() override { return Locked(url_); }
  CefString GetMethod() override { return Locked(method_); }
  TransitionType GetTransitionType() override { return TT_EXPLICIT; }
  void SetURL(const CefString& url) override { Store(url_, url.ToString()); }
  void SetMethod(const CefString& method) override { Store(method_, method.ToString()); }
  void GetHeaderMap(HeaderMap& headers) override {
    std::lock_guard<std::mutex> hold(lock_);
    headers = headers_;
  }
  void SetHeaderMap(const HeaderMap& headers) override {
    std::lock_guard<std::mutex> hold(lock_);
    headers_ = headers;
  }
  CefRefPtr<CefPostData> GetPostData() override {
    std::lock_guard<std::mutex> hold(lock_);
    return post_data_;
  }
  void SetPostData(CefRefPtr<CefPostData> post_data) override {
    std::lock_guard<std::mutex> hold(lock_);
    post_data_ = post_data;
    // A body turns the default GET into POST; a method such as PUT is kept. Order matters:
    // SetMethod("GET") after this call leaves GET, and clearing the body does not bring GET back.
    if (post_data_ && method_ == "GET") method_ = "POST";
  }

 private:
  // The field comes in by reference so that the copy is made under the lock; a by-value parameter
  // would be copied before the lock is taken.
  std::string Locked(const std::string& field) {
    std::lock_guard<std::mutex> hold(lock_);
    return field;
  }
  void Store(std::string& field, const std::string& value) {
    std::lock_guard<std::mutex> hold(lock_);
    field = value;
  }

  // Not recursive: a method that holds it must use the fields directly, as SetPostData does with
  // method_, because calling Locked or Store there would deadlock.
  std::mutex lock_;
  std::string url_;
  std::string method_ = "GET";
  HeaderMap headers_;
  CefRefPtr<CefPostData> post_data_;
  IMPLEMENT_REFCOUNTING(WritableRequest);
};

}  // namespace

CefRefPtr<CefRequest> CefRequest::Create() { return new WritableRequest(); }
CefRefPtr<CefPostData> CefPostData::Create() { return new WritablePostData(); }
CefRefPtr<CefPostDataElement> CefPostDataElement::Create() { return new WritableElement(); }
