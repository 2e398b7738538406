// The resource manager of the program's wrapper layer.
#include <sys/stat.h>

#include <cstdio>

#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_resource_manager.h"

namespace {

// Runs `closure` on the IO thread: at once there, posted from elsewhere, and
// here when no IO thread exists (the framework is not running).
void RunOnIO(const base::Closure& closure) {
  if (CefCurrentlyOn(TID_IO) || !CefPostTask(TID_IO, closure)) closure.Run();
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A relative path that stays below its root: no empty, "." or ".." segments.
bool IsContainedPath(const std::string& relative) {
  if (relative.empty()) return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string segment = relative.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

class DirectoryProvider : public CefResourceManager::Provider {
 public:
  DirectoryProvider(const std::string& url_path, const std::string& directory_path)
      : url_path_(url_path), directory_path_(directory_path) {}

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    const std::string& url = request->url();
    if (url_path_.empty() || url.compare(0, url_path_.size(), url_path_) != 0) return false;
    std::string relative = url.substr(url_path_.size());
    const size_t query = relative.find_first_of("?#");
    if (query != std::string::npos) relative.erase(query);
    while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
    if (!IsContainedPath(relative)) return false;
    std::string path = directory_path_;
    if (!path.empty() && path.back() != '/') path += '/';
    path += relative;
    if (!IsRegularFile(path)) return false;
    request->ContinueWithFile(path);
    return true;
  }

 private:
  const std::string url_path_;
  const std::string directory_path_;
};

}  // namespace

void CefDeleteOnIOThread::Destruct(const CefResourceManager* manager) {
  RunOnIO(base::Bind(&CefDeleteOnIOThread::DeleteNow, base::Unretained(manager)));
}

void CefDeleteOnIOThread::DeleteNow(const CefResourceManager* manager) { delete manager; }

CefResourceManager::Request::Request(const std::string& url, CefRefPtr<CefRequest> request)
    : url_(url), request_(request) {}

void CefResourceManager::Request::ContinueWithFile(const std::string& file_path) {
  answered_ = true;
  file_path_ = file_path;
}

CefResourceManager::CefResourceManager() {}

CefResourceManager::~CefResourceManager() {}

void CefResourceManager::AddProvider(Provider* provider, int order, const std::string& identifier) {
  if (!provider) {
    std::fputs("CefResourceManager::AddProvider: null provider refused\n", stderr);
    return;
  }
  RunOnIO(base::Bind(&CefResourceManager::AddProviderOnIO, this, provider, order, identifier));
}

void CefResourceManager::AddDirectoryProvider(const std::string& url_path,
                                              const std::string& directory_path, int order,
                                              const std::string& identifier) {
  AddProvider(new DirectoryProvider(url_path, directory_path), order, identifier);
}

void CefResourceManager::RemoveProviders(const std::string& identifier) {
  RunOnIO(base::Bind(&CefResourceManager::RemoveProvidersOnIO, this, identifier));
}

void CefResourceManager::RemoveAllProviders() {
  RunOnIO(base::Bind(&CefResourceManager::RemoveAllProvidersOnIO, this));
}

void CefResourceManager::SetUrlFilter(const UrlFilter& filter) {
  RunOnIO(base::Bind(&CefResourceManager::SetUrlFilterOnIO, this, filter));
}

scoped_refptr<CefResourceManager::Request> CefResourceManager::Resolve(
    const std::string& url, CefRefPtr<CefRequest> request) {
  const std::string filtered = url_filter_.is_null() ? url : url_filter_.Run(url);
  scoped_refptr<Request> pending(new Request(filtered, request));
  for (Entry& entry : providers_) {
    if (entry.provider->OnRequest(pending)) return pending;
  }
  return nullptr;
}

void CefResourceManager::AddProviderOnIO(Provider* provider, int order,
                                         const std::string& identifier) {
  auto position = providers_.begin();
  while (position != providers_.end() && position->order <= order) ++position;
  providers_.insert(position, Entry{order, identifier, std::unique_ptr<Provider>(provider)});
}

void CefResourceManager::RemoveProvidersOnIO(const std::string& identifier) {
  providers_.remove_if(
      [&identifier](const Entry& entry) { return entry.identifier == identifier; });
}

void CefResourceManager::RemoveAllProvidersOnIO() { providers_.clear(); }

void CefResourceManager::SetUrlFilterOnIO(const UrlFilter& filter) { url_filter_ = filter; }
