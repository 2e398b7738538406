// The address pipe and the load animation in the real program: a copy of
// the bundle with a product name of its own, so its pipe path is the test's
// alone, and a start page of its own.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "WindowedProgram.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// Runs a private copy of the bundle whose product name ends in the process id, so the pipe path in
// /tmp belongs to this run. The pipe tests put a FIFO, a link or another user's FIFO at that path,
// start the program and collect what arrives through a reader opened beforehand. The animation
// test points the copy's DefaultURL at a local server that answers late, then polls the window's
// views until the connecting text comes and goes. Configuration and planted pipes have to be in
// place before Start.
const std::string kBundle = VANTIR_BUNDLE_DIR;

// Replaces the text of one element of the copy's product configuration.
bool SetConfigValue(const std::string& bundle, const std::string& key, const std::string& value) {
  const std::string path = bundle + "/Contents/Resources/ProductConfig.xml";
  std::string text = ReadFile(path);
  const std::string open = "<" + key + ">";
  // The first opening tag decides; if the element is absent the file stays untouched and the
  // caller gets false.
  const auto start = text.find(open);
  if (start == std::string::npos) return false;
  const auto end = text.find("</" + key + ">", start);
  // For "<AppName>Old.app</AppName>" at position 0 the opening tag takes 9 characters and the
  // closing tag starts at 16, so the 7 characters between them are replaced.
  text.replace(start + open.size(), end - start - open.size(), value);
  // The temporary stream closes at the end of this statement, so the new text is written out
  // before the function returns.
  std::ofstream(path) << text;
  return true;
}

class CopiedBundle {
 public:
  // A product name unique to this run: its pipe is "/tmp/CU_" + `short_name`.
  explicit CopiedBundle(const std::string& short_name)
      : bundle_(scratch_.path() + "/Vantir.app"), pipe_("/tmp/CU_" + short_name) {
    // A failed copy skips the edit. A constructor cannot return a result, so tests must assert
    // copied() before they use the bundle.
    copied_ = CopyTree(kBundle, bundle_) &&
              SetConfigValue(bundle_, "AppName", short_name + ".app");
    // Something left at this path by an earlier process with the same id would make mkfifo or
    // symlink fail. unlink removes a link itself, not its target.
    unlink(pipe_.c_str());
  }
  // The pipe lies in /tmp, outside scratch_, so removing the scratch folder would not take it
  // along.
  ~CopiedBundle() { unlink(pipe_.c_str()); }
  bool copied() const { return copied_; }
  const std::string& bundle() const { return bundle_; }
  const std::string& pipe() const { return pipe_; }
  std::string program() const { return bundle_ + "/Contents/MacOS/Vantir"; }

 private:
  // Must stay the first member: bundle_ is built from its path during construction.
  TempDir scratch_;
  std::string bundle_;
  std::string pipe_;
  bool copied_ = false;
};

class Program : public WindowedProgram {
 public:
  using WindowedProgram::WindowedProgram;

  // The text of the load animation's view, or "" while none is shown.
  std::string ConnectingText() {
    Json::Value request;
    request["cmd"] = "views";
    request["id"] = Window()["id"];
    const Json::Value views = Ask(request)["views"];
    // Never reset once the view tagged 22 is met, so the result is the first text on that view or
    // on one listed after it. Texts of earlier views are passed over.
    bool in_container = false;
    for (const Json::Value& view : views) {
      if (view["tag"].asInt() == 22) in_container = true;
      if (in_container && view.isMember("text")) return view["text"].asString();
    }
    return std::string();
  }
};

// Everything writers send until `quiet` passes without a byte.
std::string ReadFor(int fd, std::chrono::milliseconds total) {
  std::string bytes;
  // Fixed once on entry: reading goes on for the whole of `total`, whether or not bytes arrive, so
  // a caller passing 6 seconds waits about that long.
  const auto deadline = std::chrono::steady_clock::now() + total;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    // The 100 ms limit brings the loop back to its deadline check when nobody writes. A time-out
    // and a poll error are both simply tried again.
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A failed read returns -1, which adds nothing and lets the loop continue.
    if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
    // A writer that closed leaves the end reported until the next one.
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return bytes;
}

// The process id keeps test processes running side by side on different pipes; the base name
// separates the tests within one process.
std::string Unique(const std::string& name) { return name + std::to_string(getpid()); }

TEST(AddressPipeEndToEndTest, AReaderReceivesTheAddressAsALoginArgument) {
  CopiedBundle copy(Unique("VtPipe"));
  ASSERT_TRUE(copy.copied());
  TempDir home;
  ASSERT_EQ(0, mkfifo(copy.pipe().c_str(), 0600));
  // Without O_NONBLOCK this open would wait for a writer, and the program that should write has
  // not been started yet.
  const int reader = open(copy.pipe().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string page = home.path() + "/room.html";
  std::ofstream(page) << "<html><head><title>room</title></head></html>";
  // The query carries an "&" so that the test can see how that character travels through the pipe.
  const std::string url = "file://" + page + "?a=1&b=2";
  Program vantir(copy.program(), home.path());
  ASSERT_TRUE(vantir.Start({"--url=" + url})) << vantir.Output();
  const std::string received = ReadFor(reader, std::chrono::seconds(6));
  close(reader);
  // The "&" is expected as "-amp-", which turns "?a=1&b=2" into "?a=1-amp-b=2".
  const std::string expected = "-loginurl=file://" + page + "?a=1-amp-b=2-endloginurl";
  // Guards the subtraction below: with fewer bytes than expected the unsigned difference would
  // wrap around and substr would throw.
  ASSERT_GE(received.size(), expected.size()) << received << vantir.Output();
  // One message per connection; the last one names the page.
  EXPECT_EQ(expected, received.substr(received.size() - expected.size())) << received;
  EXPECT_EQ(0u, received.find("-loginurl=")) << received;
  // Covers the whole stream, so a raw "&" in an earlier message fails the test too.
  EXPECT_EQ(std::string::npos, received.find('&'));
}

// What stands at the pipe's path when the program starts.
enum class Planted { kLinkToAFile, kLinkToAFifo, kFifoOfAnotherUser };

class PlantedPipeTest : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedPipeTest, ReceivesNothingAndItsTargetStaysAsItWas) {
  // Giving a file to another user takes root, so this case is skipped for an ordinary user before
  // anything is copied.
  if (GetParam() == Planted::kFifoOfAnotherUser && geteuid() != 0)
    GTEST_SKIP() << "only root can give a FIFO to another user; the unit test checks the owner";
  CopiedBundle copy(Unique("VtPlant"));
  ASSERT_TRUE(copy.copied());
  TempDir home;
  // Serves both as the link's target in one case and as the page the program opens in all three.
  const std::string file = home.path() + "/precious";
  std::ofstream(file) << "keep";
  const std::string fifo = home.path() + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
  // Opened under the FIFO's first name. The descriptor follows the FIFO itself, so it still reads
  // the right one after the rename and the change of owner below.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  switch (GetParam()) {
    case Planted::kLinkToAFile:
      ASSERT_EQ(0, symlink(file.c_str(), copy.pipe().c_str()));
      break;
    case Planted::kLinkToAFifo:
      ASSERT_EQ(0, symlink(fifo.c_str(), copy.pipe().c_str()));
      break;
    case Planted::kFifoOfAnotherUser:
      // Renaming moves the same FIFO to the pipe's path, where creating a new one would leave the
      // reader attached to the old one.
      ASSERT_EQ(0, rename(fifo.c_str(), copy.pipe().c_str()));
      ASSERT_EQ(0, chown(copy.pipe().c_str(), 65534, 65534));
      break;
  }
  Program vantir(copy.program(), home.path());
  ASSERT_TRUE(vantir.Start({"--url=file://" + file + "?a=1&b=2"})) << vantir.Output();
  // When the link leads to the file, no planted path reaches this FIFO; there the content check
  // below is the one that counts.
  EXPECT_EQ("", ReadFor(reader, std::chrono::seconds(4)));
  close(reader);
  EXPECT_EQ("keep", ReadFile(file));
  // The log line tells a refused pipe from a program that never tried to write.
  EXPECT_NE(std::string::npos, vantir.Output().find("pipe refused")) << vantir.Output();
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedPipeTest,
                         ::testing::Values(Planted::kLinkToAFile, Planted::kLinkToAFifo,
                                           Planted::kFifoOfAnotherUser));

// Answers every request after `delay`.
class SlowServer {
 public:
  // Port 0 lets the system pick a free port, which Url() later reads back from the socket. The
  // HTTP server takes over the factory and the parameters, so nothing here deletes them.
  explicit SlowServer(std::chrono::milliseconds delay)
      : socket_(Poco::Net::SocketAddress("127.0.0.1", 0)),
        server_(new Factory(delay), socket_, new Poco::Net::HTTPServerParams) {
    server_.start();
  }
  ~SlowServer() { server_.stopAll(true); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(socket_.address().port()) + path;
  }

 private:
  class Handler : public Poco::Net::HTTPRequestHandler {
   public:
    explicit Handler(std::chrono::milliseconds delay) : delay_(delay) {}
    void handleRequest(Poco::Net::HTTPServerRequest&,
                       Poco::Net::HTTPServerResponse& response) override {
      // Sleeping before send() holds back the headers as well, so the browser sees no answer at
      // all during the delay.
      std::this_thread::sleep_for(delay_);
      response.setContentType("text/html");
      response.send() << "<html><head><title>start page</title></head></html>";
    }

   private:
    std::chrono::milliseconds delay_;
  };
  class Factory : public Poco::Net::HTTPRequestHandlerFactory {
   public:
    explicit Factory(std::chrono::milliseconds delay) : delay_(delay) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
      // The server deletes the handler once the request is done.
      return new Handler(delay_);
    }

   private:
    std::chrono::milliseconds delay_;
  };
  // Declared before server_, which is constructed from it.
  Poco::Net::ServerSocket socket_;
  Poco::Net::HTTPServer server_;
};

TEST(LoadAnimationEndToEndTest, ASlowStartPageShowsTheConnectingViewUntilItLoads) {
  // Seven seconds outlast the four that must pass before the connecting text may show, which
  // leaves about three in which to see it.
  SlowServer server(std::chrono::milliseconds(7000));
  CopiedBundle copy(Unique("VtSlow"));
  ASSERT_TRUE(copy.copied());
  // The start page ends in "/"; the navigation to it does not.
  ASSERT_TRUE(SetConfigValue(copy.bundle(), "DefaultURL", server.Url("/start/")));
  TempDir home;
  Program vantir(copy.program(), home.path());
  // Taken before Start, so the time the launch needs counts towards the four seconds checked
  // below.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(vantir.Start({"--url=" + server.Url("/start")})) << vantir.Output();
  // The window hears of the navigation long before the slow page answers.
  ASSERT_TRUE(WaitFor([&] { return vantir.Output().find("Ready to go : ") != std::string::npos; },
                      std::chrono::seconds(3)))
      << vantir.Output();
  // The navigation has begun, yet the text must not be there at once.
  EXPECT_EQ("", vantir.ConnectingText());
  ASSERT_TRUE(WaitFor([&] { return !vantir.ConnectingText().empty(); }, std::chrono::seconds(6)))
      << vantir.Output();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ("Connecting，wait please...", vantir.ConnectingText());
  ASSERT_TRUE(WaitFor([&] { return vantir.Eval("document.title").asString() == "start page"; },
                      std::chrono::seconds(20)));
  EXPECT_TRUE(WaitFor([&] { return vantir.ConnectingText().empty(); }, std::chrono::seconds(5)));
  // Read after the view has gone, so the log can hold both the making and the removal.
  const std::string log = vantir.Output();
  EXPECT_NE(std::string::npos, log.find("make load anim view"));
  EXPECT_NE(std::string::npos, log.find("remove load anim view"));
}

}  // namespace
}  // namespace e2e
