// A room page written in today's JavaScript runs in the client: classes
// with private fields, promises, async functions, fetch from the room's
// server, a WebSocket to a local echo server, and the page bridge to the
// engine wrapped in a promise. The page reports through the engine's echo.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/WebSocket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "BundleProcess.h"
#include "DemoRoomProcess.h"
#include "RoomWindow.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

using Poco::Net::WebSocket;

// Sends every text frame back until the peer closes; keeps what it got.
class EchoServer {
 public:
  // Port 0 lets the system pick a free port, read back through port(). The server starts in the
  // body, when lock_ and received_ have been built, because handlers use both as soon as a
  // connection comes in.
  EchoServer()
      : socket_(Poco::Net::SocketAddress("127.0.0.1", 0)),
        server_(new Factory(this), socket_, new Poco::Net::HTTPServerParams) {
    server_.start();
  }
  // Stops the server while the members that handlers reach through their owner pointer still
  // exist; lock_ and received_ are destroyed only after this body.
  ~EchoServer() { server_.stopAll(true); }

  int port() const { return socket_.address().port(); }
  // Returns a copy made under the lock, since handlers append on the server's threads while the
  // test reads.
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
  }

 private:
  class Handler : public Poco::Net::HTTPRequestHandler {
   public:
    explicit Handler(EchoServer* owner) : owner_(owner) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
      try {
        WebSocket socket(request, response);
        Echo(socket);
      } catch (const Poco::Net::WebSocketException&) {
        // Not an upgrade: the handshake was refused with its own status.
      } catch (const Poco::Exception&) {
        // The page went.
      }
    }

   private:
    void Echo(WebSocket& socket) {
      char buffer[4096];
      for (;;) {
        int flags = 0;
        // One call reads one frame, of at most 4096 bytes of payload. A larger one makes
        // receiveFrame throw, which ends the connection through the catch in handleRequest.
        const int size = socket.receiveFrame(buffer, sizeof buffer, flags);
        // The flags carry the final-fragment bit next to the opcode, so the opcode is masked out
        // before it is compared.
        const int op = flags & WebSocket::FRAME_OP_BITMASK;
        // A size of 0 means the connection has ended, but an empty frame has the same size and
        // also stops the echo.
        if (size <= 0 || op == WebSocket::FRAME_OP_CLOSE) return;
        {
          // The text is kept before it is sent back, so once the page has its answer, Received()
          // already holds the message. The lock is let go before the send, so a slow peer does not
          // block readers.
          std::lock_guard<std::mutex> hold(owner_->lock_);
          owner_->received_.emplace_back(buffer, size);
        }
        // Reusing the received flags sends a text frame back as a text frame.
        socket.sendFrame(buffer, size, flags);
      }
    }
    EchoServer* owner_;
  };

  class Factory : public Poco::Net::HTTPRequestHandlerFactory {
   public:
    explicit Factory(EchoServer* owner) : owner_(owner) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
      // The server owns the handler and deletes it after the request, so nothing here keeps it.
      return new Handler(owner_);
    }

   private:
    EchoServer* owner_;
  };

  // Declared before server_, because members are built in this order and the server is constructed
  // from the socket.
  Poco::Net::ServerSocket socket_;
  Poco::Net::HTTPServer server_;
  std::mutex lock_;
  std::vector<std::string> received_;
};

// main() runs the steps one after another and gathers their results in one object, which goes
// through the engine as JSON and ends on the console. The lesson turns twice, so classes is
// "algebra:2". A rejected step skips the rest and logs "modern room failed: " instead.
const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>modern room</title></head><body>
<script>
'use strict';
class Lesson {
  #turns = 0;
  constructor(name) { this.name = name; }
  turn() { return ++this.#turns; }
  static open(name) { return new Lesson(name); }
}
class Bridge {
  ask(request) {
    return new Promise((resolve, reject) => window.cefQuery({
      request, onSuccess: resolve, onFailure: (code, message) => reject(new Error(`${code} ${message}`))
    }));
  }
}
function echo(port, text) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://127.0.0.1:${port}/echo`);
    socket.onopen = () => socket.send(text);
    socket.onmessage = (event) => { socket.close(); resolve(event.data); };
    socket.onerror = () => reject(new Error('websocket failed'));
  });
}
async function main() {
  const params = new URLSearchParams(location.search);
  const lesson = Lesson.open('algebra');
  lesson.turn();
  const results = { classes: `${lesson.name}:${lesson.turn()}` };
  results.promises = await Promise.all([1, 2, 3].map(async (n) => n * 2));
  const data = await (await fetch('data.json')).json();
  results.fetch = data.token ?? null;
  results.missing = (await fetch('missing.json')).status;
  results.websocket = await echo(params.get('ws'), `hello ${data.token}`);
  const answer = await new Bridge().ask('echo:' + JSON.stringify(results));
  console.log('modern room: ' + answer);
}
main().catch((error) => console.log('modern room failed: ' + error.message));
</script></body></html>
)";

TEST(ModernPageTest, CurrentJavaScriptRunsInTheRoom) {
  TempDir site;
  // The process id makes the token differ between runs, so the fetched and echoed texts have to
  // come from this run's data.json.
  const std::string token = "tok" + std::to_string(::getpid());
  // The stream is a temporary, closed at the end of the statement, so both files are complete
  // before the room server starts.
  std::ofstream(site.path() + "/modern.html") << kPage;
  std::ofstream(site.path() + "/data.json") << "{\"token\": \"" << token << "\"}";
  rzt_test::DemoRoomProcess room(site.path());
  const int port = room.WaitForPort();
  ASSERT_GT(port, 0) << room.Output();
  EchoServer echo;

  TempDir home;
  RoomWindow window(home.path());
  std::string error;
  ASSERT_TRUE(window.Open("http://127.0.0.1:" + std::to_string(port) +
                              "/modern.html?ws=" + std::to_string(echo.port()),
                          &error))
      << error;
  const std::string marker = "modern room: ";
  std::string console;
  ASSERT_TRUE(WaitFor(
      [&] {
        // The search leaves out the colon so that it also matches the failure line, which ends the
        // wait at once instead of after 30 seconds. The full marker is required afterwards and
        // tells success from failure.
        console = window.Console();
        return console.find("modern room") != std::string::npos;
      },
      std::chrono::seconds(30)))
      << console << window.Output();
  const size_t at = console.find(marker);
  ASSERT_NE(at, std::string::npos) << console;
  Json::Value results;
  const size_t start = at + marker.size();
  // Takes the rest of the marker's line. With the marker at 0, the answer starts at 13 and runs up
  // to the newline; without a newline, the huge count makes substr go to the end.
  ASSERT_TRUE(Json::Reader().parse(console.substr(start, console.find('\n', start) - start), results))
      << console;

  Json::Value expected;
  expected["classes"] = "algebra:2";
  for (int n : {2, 4, 6}) expected["promises"].append(n);
  expected["fetch"] = token;
  // The site folder holds only modern.html and data.json, so the request for missing.json has to
  // be answered with 404.
  expected["missing"] = 404;
  expected["websocket"] = "hello " + token;
  EXPECT_EQ(results, expected) << console;
  // Compares the whole list: the page sent one message, and it reached the server unchanged.
  EXPECT_EQ(echo.Received(), std::vector<std::string>{"hello " + token});
  EXPECT_EQ(0, window.Close()) << window.Output();
}

}  // namespace
}  // namespace e2e
