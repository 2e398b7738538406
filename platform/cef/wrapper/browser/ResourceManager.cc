// The resource manager of the program's wrapper layer.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Poco/Exception.h"
#include "Poco/URI.h"

#include "include/cef_parser.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_resource_manager.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace {

// Runs `closure` on the IO thread: at once there, posted from elsewhere, and
// here when no IO thread exists (the framework is not running).
void RunOnIO(const base::Closure& closure) {
  // The order of the two tests matters: on the IO thread the first one settles it and nothing is
  // posted, so the closure runs once.
  if (CefCurrentlyOn(TID_IO) || !CefPostTask(TID_IO, closure)) closure.Run();
}

// stat follows symbolic links, so a link to a regular file counts. Folders and missing paths give
// false.
bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The program's settings live beside the pages but are never a page.
const char kRefusedFileName[] = "ProductConfig.xml";

// Decodes percent escapes, then resolves "." and ".." segments. False for a
// path that climbs out of its root or cannot be decoded.
bool ResolveRelative(const std::string& encoded, std::string& resolved) {
  std::string decoded;
  try {
    // Decoding comes before splitting, so escaped dots and slashes are seen as such: "a%2F..%2Fb"
    // becomes "a/../b" and resolves to "b".
    Poco::URI::decode(encoded, decoded);
  } catch (const Poco::Exception&) {
    return false;
  }
  // stat takes a C string and would stop at an embedded NUL, so the path checked would not be the
  // whole path that was resolved.
  if (decoded.find('\0') != std::string::npos) return false;
  std::vector<std::string> segments;
  size_t start = 0;
  // Splits at slashes and keeps the surviving segments as a stack: "a//b/./c/../d" drops the empty
  // segment and the ".", pops "c" and leaves a, b, d. With <=, the text after a trailing slash is
  // visited as one last empty segment, and end + 1 then ends the loop.
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    const std::string segment = decoded.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // Nothing is left to pop, so the path would leave its root: in "a/../../b" the first ".."
      // removes "a" and the second is refused.
      if (segments.empty()) return false;
      segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  // No segments, as from an empty path or "a/..", would name the folder itself, which is no page.
  if (segments.empty() || segments.back() == kRefusedFileName) return false;
  resolved.clear();
  for (const std::string& segment : segments) {
    if (!resolved.empty()) resolved += '/';
    resolved += segment;
  }
  return true;
}

// "page.html" asks CefGetMimeType about "html". A path without a dot, or an extension it does not
// know, falls back to plain bytes.
std::string MimeTypeOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  const std::string type =
      dot == std::string::npos ? std::string() : CefGetMimeType(path.substr(dot + 1)).ToString();
  return type.empty() ? "application/octet-stream" : type;
}

CefRefPtr<CefResourceHandler> NotFoundHandler() {
  // Static, so the bytes outlive any reader made over them. The size passed below leaves out the
  // closing NUL, which makes the body nine bytes.
  static const char kBody[] = "Not Found";
  return new CefStreamResourceHandler(404, "Not Found", "text/plain", CefResponse::HeaderMap(),
                                      CefStreamReader::CreateForData(
                                          const_cast<char*>(kBody), sizeof(kBody) - 1));
}

// Maps URLs under a prefix to files in a folder. With prefix P/ and folder D, the URL
// P/x/../b.css?v=1 loses its query, resolves to b.css and is served from D/b.css.
class DirectoryProvider : public CefResourceManager::Provider {
 public:
  DirectoryProvider(const std::string& url_path, const std::string& directory_path)
      : url_path_(url_path), directory_path_(directory_path) {}

  // A missing file is left to the next provider; a path that leaves the
  // folder, or names the settings, is answered "Not Found" so that it
  // reaches nothing else either.
  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    const std::string& url = request->url();
    // An empty prefix would match each URL, so such a provider claims none.
    if (url_path_.empty() || url.compare(0, url_path_.size(), url_path_) != 0) return false;
    std::string relative = url.substr(url_path_.size());
    // The query and fragment are cut before decoding, so an escaped "%3F" stays part of the file
    // name.
    const size_t query = relative.find_first_of("?#");
    if (query != std::string::npos) relative.erase(query);
    std::string resolved;
    if (!ResolveRelative(relative, resolved)) {
      std::fprintf(stderr, "CefResourceManager: refused %s\n", url.c_str());
      request->Continue(NotFoundHandler());
      return true;
    }
    // Adds the slash only when the folder lacks one. An empty folder leaves the path relative to
    // the working directory.
    std::string path = directory_path_;
    if (!path.empty() && path.back() != '/') path += '/';
    path += resolved;
    if (!IsRegularFile(path)) return false;
    request->ContinueWithFile(path);
    return true;
  }

 private:
  const std::string url_path_;
  const std::string directory_path_;
};

}  // namespace

// The last reference is already gone when this runs, so the closure must hold a plain pointer;
// taking a new reference would revive a dying object. Deletion goes to the IO thread because the
// provider list is used there.
void CefDeleteOnIOThread::Destruct(const CefResourceManager* manager) {
  RunOnIO(base::Bind(&CefDeleteOnIOThread::DeleteNow, base::Unretained(manager)));
}

void CefDeleteOnIOThread::DeleteNow(const CefResourceManager* manager) { delete manager; }

CefResourceManager::Request::Request(const std::string& url, CefRefPtr<CefRequest> request)
    : url_(url), request_(request) {}

// Only records the path. GetResourceHandler opens the file after the provider has returned true.
void CefResourceManager::Request::ContinueWithFile(const std::string& file_path) {
  answered_ = true;
  file_path_ = file_path;
}

// A null handler still marks the request answered; GetResourceHandler then finds neither handler
// nor path and returns null.
void CefResourceManager::Request::Continue(CefRefPtr<CefResourceHandler> handler) {
  answered_ = true;
  handler_ = handler;
}

// By CEF convention null leaves the request to normal loading. A handler set by the provider wins
// over a file path.
CefRefPtr<CefResourceHandler> CefResourceManager::GetResourceHandler(CefRefPtr<CefBrowser>,
                                                                    CefRefPtr<CefFrame>,
                                                                    CefRefPtr<CefRequest> request) {
  if (!request) return nullptr;
  scoped_refptr<Request> claimed = Resolve(request->GetURL().ToString(), request);
  if (!claimed) return nullptr;
  if (claimed->handler()) return claimed->handler();
  if (claimed->file_path().empty()) return nullptr;
  CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(claimed->file_path());
  // The file may have gone since the provider looked at it, so opening can still fail.
  if (!stream) return nullptr;
  return new CefStreamResourceHandler(MimeTypeOf(claimed->file_path()), stream);
}

CefResourceManager::CefResourceManager() {}

CefResourceManager::~CefResourceManager() {}

// Takes ownership of the provider: the raw pointer travels in the closure until AddProviderOnIO
// puts it into a unique_ptr. The caller must not delete it or add it twice.
void CefResourceManager::AddProvider(Provider* provider, int order, const std::string& identifier) {
  if (!provider) {
    std::fputs("CefResourceManager::AddProvider: null provider refused\n", stderr);
    return;
  }
  // Binding this holds a reference, so the manager lives at least until the posted task has run.
  // Off the IO thread the provider may not be in place yet when the call returns.
  RunOnIO(base::Bind(&CefResourceManager::AddProviderOnIO, this, provider, order, identifier));
}

void CefResourceManager::AddDirectoryProvider(const std::string& url_path,
                                              const std::string& directory_path, int order,
                                              const std::string& identifier) {
  AddProvider(new DirectoryProvider(url_path, directory_path), order, identifier);
}

// Removes each provider added under the identifier; several may share one. An unknown identifier
// changes nothing.
void CefResourceManager::RemoveProviders(const std::string& identifier) {
  RunOnIO(base::Bind(&CefResourceManager::RemoveProvidersOnIO, this, identifier));
}

void CefResourceManager::RemoveAllProviders() {
  RunOnIO(base::Bind(&CefResourceManager::RemoveAllProvidersOnIO, this));
}

void CefResourceManager::SetUrlFilter(const UrlFilter& filter) {
  RunOnIO(base::Bind(&CefResourceManager::SetUrlFilterOnIO, this, filter));
}

// providers_ and url_filter_ have no lock. The OnIO methods change them on the IO thread, so
// GetResourceHandler, and with it this method, must run there too.
scoped_refptr<CefResourceManager::Request> CefResourceManager::Resolve(
    const std::string& url, CefRefPtr<CefRequest> request) {
  // Providers match against the filtered URL, while the CefRequest itself keeps the original one.
  const std::string filtered = url_filter_.is_null() ? url : url_filter_.Run(url);
  scoped_refptr<Request> pending(new Request(filtered, request));
  // The first provider to return true ends the search. A provider must not remove providers from
  // within OnRequest: on the IO thread RunOnIO does so at once, which would invalidate this loop.
  for (Entry& entry : providers_) {
    if (entry.provider->OnRequest(pending)) return pending;
  }
  return nullptr;
}

void CefResourceManager::AddProviderOnIO(Provider* provider, int order,
                                         const std::string& identifier) {
  // Keeps the list sorted by rising order, and <= puts a new entry behind its equals. With orders
  // 1, 5, 5 a new 5 goes last and a new 0 goes first.
  auto position = providers_.begin();
  while (position != providers_.end() && position->order <= order) ++position;
  providers_.insert(position, Entry{order, identifier, std::unique_ptr<Provider>(provider)});
}

void CefResourceManager::RemoveProvidersOnIO(const std::string& identifier) {
  // Removing an entry also deletes its provider, through the unique_ptr it holds.
  providers_.remove_if(
      [&identifier](const Entry& entry) { return entry.identifier == identifier; });
}

void CefResourceManager::RemoveAllProvidersOnIO() { providers_.clear(); }

void CefResourceManager::SetUrlFilterOnIO(const UrlFilter& filter) { url_filter_ = filter; }
