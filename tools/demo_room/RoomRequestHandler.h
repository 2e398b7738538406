// Serves the demo classroom's files from one folder and logs each request
// with its cookies.
#ifndef TOOLS_DEMO_ROOM_ROOM_REQUEST_HANDLER_H_
#define TOOLS_DEMO_ROOM_ROOM_REQUEST_HANDLER_H_

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>

#include <string>

namespace demo_room {

class RoomRequestHandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit RoomRequestHandler(const std::string& site_dir) : site_dir_(site_dir) {}
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override;

  // The file name a request path stands for ("/" is index.html), or empty
  // when the path leaves the folder or names no plain file name.
  static std::string FileNameOf(const std::string& path);

 private:
  std::string site_dir_;
};

class RoomRequestHandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit RoomRequestHandlerFactory(const std::string& site_dir) : site_dir_(site_dir) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(
      const Poco::Net::HTTPServerRequest& request) override;

 private:
  std::string site_dir_;
};

}  // namespace demo_room

#endif  // TOOLS_DEMO_ROOM_ROOM_REQUEST_HANDLER_H_
