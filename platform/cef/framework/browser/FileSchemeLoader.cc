// file: and about: URLs.
#include <errno.h>
#include <sys/stat.h>

#include <Poco/URI.h>

#include <fstream>
#include <iterator>

#include "framework/browser/SchemeLoaders.h"

namespace cef_framework {

namespace {

const struct {
  const char* extension;
  const char* mime_type;
} kMimeTypes[] = {
    {".html", "text/html"}, {".htm", "text/html"},         {".js", "text/javascript"},
    {".css", "text/css"},   {".json", "application/json"}, {".txt", "text/plain"},
};

// Matches the end of the path, case included, so "a.js" is text/javascript but "a.JS" falls
// through to text/html.
std::string MimeTypeOf(const std::string& path) {
  for (const auto& entry : kMimeTypes) {
    const std::string extension = entry.extension;
    // The length test comes first, since the subtraction would wrap for a path shorter than the
    // extension.
    if (path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
      return entry.mime_type;
    }
  }
  return "text/html";
}

}  // namespace

// The URL is echoed back and no body is set, whatever follows about:.
LoadResult LoadAboutUrl(const LoadRequest& request, const Poco::URI& /*uri*/) {
  LoadResult result;
  result.url = request.url;
  result.mime_type = "text/html";
  return result;
}

LoadResult LoadFileUrl(const LoadRequest& request, const Poco::URI& uri) {
  const std::string path = uri.getPath();
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    return LoadResult::Failure(errno == EACCES ? ERR_ACCESS_DENIED : ERR_FILE_NOT_FOUND,
                               request.url);
  }
  // Turns away directories, devices and pipes before anything is opened; opening a pipe could
  // block.
  if (!S_ISREG(info.st_mode)) return LoadResult::Failure(ERR_FILE_NOT_FOUND, request.url);
  // Checked before reading, so an oversized file is not pulled into memory.
  if (static_cast<size_t>(info.st_size) > kMaxBodyBytes) {
    return LoadResult::Failure(ERR_FILE_TOO_BIG, request.url);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return LoadResult::Failure(ERR_ACCESS_DENIED, request.url);
  LoadResult result;
  result.url = request.url;
  // A file that was read reports 200, as a successful HTTP load would.
  result.http_status = 200;
  result.mime_type = MimeTypeOf(path);
  result.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The file may have grown since stat, so the limit is applied again to what was read.
  if (result.body.size() > kMaxBodyBytes) return LoadResult::Failure(ERR_FILE_TOO_BIG, request.url);
  return result;
}

}  // namespace cef_framework
