/*
 * Answers a request in fixed steps: log it with its cookies, refuse methods other than GET and
 * HEAD, turn the path into a plain file name, then send that file from the site folder. FileNameOf
 * stands between the request path and the file system, and an empty result from it ends in a 404.
 * The factory makes a new handler per request, so parallel requests share only the mutex inside
 * Log.
 */
#include "RoomRequestHandler.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NameValueCollection.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "CookieLog.h"

namespace demo_room {
namespace {

struct ContentType {
  const char* extension;
  const char* type;
};

const ContentType kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "application/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
};

std::string ContentTypeOf(const std::string& name) {
  for (const ContentType& entry : kContentTypes) {
    const std::string extension = entry.extension;
    // Something must stand before the extension: "a.js" is JavaScript, but a bare ".js" gets the
    // default type below.
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      return entry.type;
    }
  }
  return "application/octet-stream";
}

// A request path fit for one log line.
std::string Printable(const std::string& text) {
  std::string out;
  // With a signed char, bytes from 0x80 up would be negative and turn into '?'; unsigned keeps
  // UTF-8 text as it is.
  for (unsigned char c : text) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  return out;
}

void Log(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> hold(mutex);
  std::printf("demo_room: %s\n", line.c_str());
  std::fflush(stdout);
}

void SendText(Poco::Net::HTTPServerResponse& response, Poco::Net::HTTPResponse::HTTPStatus status,
              const std::string& text) {
  response.setStatus(status);
  response.setContentType("text/plain; charset=utf-8");
  // Headers must be complete before send(), which writes them out.
  response.setContentLength(static_cast<std::streamsize>(text.size()));
  response.send() << text;
}

}  // namespace

std::string RoomRequestHandler::FileNameOf(const std::string& path) {
  // "/app.js?v=2" becomes "/app.js" and then "app.js". Nothing is percent-decoded, so "/a%2Fb" is
  // refused for its '%'.
  const std::string bare = path.substr(0, path.find_first_of("?#"));
  if (bare == "/") return "index.html";
  // The leading dot rules out "/.." and hidden files; a further slash fails the character check
  // below.
  if (bare.size() < 2 || bare[0] != '/' || bare[1] == '.') return std::string();
  const std::string name = bare.substr(1);
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return std::string();
  }
  return name;
}

void RoomRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                       Poco::Net::HTTPServerResponse& response) {
  Poco::Net::NameValueCollection cookie_values;
  request.getCookies(cookie_values);
  Cookies cookies;
  for (const auto& cookie : cookie_values) cookies.emplace_back(cookie.first, cookie.second);
  Log(CookieLogLine(request.getMethod(), Printable(request.getURI()), cookies));

  if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET &&
      request.getMethod() != Poco::Net::HTTPRequest::HTTP_HEAD) {
    SendText(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED, "GET only\n");
    return;
  }
  const std::string name = FileNameOf(request.getURI());
  std::ifstream file;
  if (!name.empty()) file.open(site_dir_ + "/" + name, std::ios::binary);
  // Reached both for a refused path, where no open was tried, and for a file that cannot be
  // opened.
  if (!file.is_open()) {
    SendText(response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND, "not found\n");
    return;
  }
  std::ostringstream body;
  // An empty file sets the fail bit on body, but str() still gives an empty string and the reply
  // is a 200 of length 0.
  body << file.rdbuf();
  const std::string content = body.str();
  response.setStatus(Poco::Net::HTTPResponse::HTTP_OK);
  response.setContentType(ContentTypeOf(name));
  response.set("Cache-Control", "no-store");
  // HEAD gets the same length as GET, only without the body.
  response.setContentLength(static_cast<std::streamsize>(content.size()));
  std::ostream& out = response.send();
  if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_GET) out << content;
}

Poco::Net::HTTPRequestHandler* RoomRequestHandlerFactory::createRequestHandler(
    const Poco::Net::HTTPServerRequest&) {
  // Poco's server deletes the handler once the request is done.
  return new RoomRequestHandler(site_dir_);
}

}  // namespace demo_room
