// The socket itself: where it may be made, its mode, bad input, long lines,
// several clients, answers given later, and the start from the environment.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "ControlTestSupport.h"

namespace {

using platform_test::ControlClient;
using platform_test::ControlTest;
using platform_test::ModeOf;
using platform_test::RunProcess;
using platform_test::TempDir;
using platform_test::WriteFile;

// A socket file at `path`; listening when `listen` is set. The descriptor,
// or -1.
int MakeSocketFile(const std::string& path, bool listen) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the closing zero as well, so the path plus one byte has to fit into sun_path.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind creates the file on disk, and closing the descriptor does not remove it. The stale case
  // depends on that: bind, close, and a socket file without a listener remains.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      (listen && ::listen(fd, 4) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// lstat does not follow links, so a symbolic link to a socket does not count as one.
bool IsSocket(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Uses no fixture, because ControlTest starts a server of its own before the body runs. The steps
// share one path, and each has to leave it free for the next.
TEST(ControlServerTest, PathsAreTakenOnlyWhenFreeOrStale) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  TempDir dir("control test");
  const std::string path = dir.path() + "/control.sock";

  // Nothing there: made, private, and removed again on stop.
  ASSERT_TRUE(platform::ControlServer::Start(path));
  // Connecting needs write permission on the socket file, so 0600 keeps other users out.
  EXPECT_EQ(0600, ModeOf(path));
  platform::ControlServer::Stop();
  EXPECT_FALSE(IsSocket(path));

  // A stale socket (nobody listens) is replaced.
  const int stale = MakeSocketFile(path, false);
  ASSERT_GE(stale, 0);
  ::close(stale);
  ASSERT_TRUE(platform::ControlServer::Start(path));
  EXPECT_TRUE(platform::ControlServer::IsRunning());
  EXPECT_EQ(0600, ModeOf(path));
  platform::ControlServer::Stop();

  // Another program's live socket and files that are no sockets stay.
  const int live = MakeSocketFile(path, true);
  ASSERT_GE(live, 0);
  // The descriptor in live is still open and listening at this point, which is what sets this case
  // apart from the stale one.
  EXPECT_FALSE(platform::ControlServer::Start(path));
  EXPECT_TRUE(IsSocket(path));
  ::close(live);
  ::unlink(path.c_str());

  ASSERT_TRUE(WriteFile(path, "precious"));
  EXPECT_FALSE(platform::ControlServer::Start(path));
  // Reading the text back shows that the file was neither replaced nor emptied by the failed
  // start.
  EXPECT_EQ("precious", platform_test::ReadFile(path));
  EXPECT_FALSE(platform::ControlServer::IsRunning());
  ::unlink(path.c_str());
  // The link points to nothing. A check that followed it would find no file and take the path for
  // free.
  ASSERT_EQ(0, ::symlink((dir.path() + "/elsewhere").c_str(), path.c_str()));
  EXPECT_FALSE(platform::ControlServer::Start(path));
  ::unlink(path.c_str());

  // A name of 200 characters cannot fit into sun_path, which holds 108 bytes on Linux; the next
  // path fits but lies in a folder that does not exist.
  EXPECT_FALSE(platform::ControlServer::Start(dir.path() + "/" + std::string(200, 'x')));
  EXPECT_FALSE(platform::ControlServer::Start(dir.path() + "/no/such/folder.sock"));
  pool->release();
}

// One connection carries all the cases, so each further answer also proves that the error before
// it did not close the connection.
TEST_F(ControlTest, BadRequestsAnswerErrorsAndTheConnectionGoesOn) {
  // Only the start of the error is compared, which leaves the parser free to add details. "bad
  // JSON" also has to cover text after the object, a repeated key and 5000 nested arrays, where
  // deep recursion must end in an ordinary error.
  const struct {
    std::string line;
    const char* error_start;
  } cases[] = {
      {"{\"cmd\":", "bad JSON"},
      {"{\"cmd\":\"journal\"} trailing", "bad JSON"},
      {"{\"cmd\":\"journal\",\"cmd\":\"windows\"}", "bad JSON"},
      {std::string(5000, '[') + std::string(5000, ']'), "bad JSON"},
      {"[\"journal\"]", "a request is a JSON object"},
      {"{\"command\":\"journal\"}", "a request is a JSON object"},
      {"{\"cmd\":7}", "a request is a JSON object"},
      {"{\"cmd\":\"launch_rockets\"}", "unknown command: launch_rockets"},
  };
  std::vector<Json::Value> answers;
  Json::Value after;
  RunClient([&](ControlClient& client) {
    // If these lines were answered, the first Ask would read that answer and every later one would
    // be off by one.
    client.SendRaw("\n   \r\n");  // blank lines are no requests
    for (const auto& c : cases) answers.push_back(client.Ask(c.line));
    // The carriage return ends up just before the line end, so this checks that a request ending
    // in CR LF is accepted.
    after = client.Ask("{\"cmd\":\"windows\"}\r");
  });
  ASSERT_EQ(std::size(cases), answers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Shortened because one of the requests is 10000 characters long.
    EXPECT_FALSE(answers[i]["ok"].asBool()) << cases[i].line.substr(0, 40);
    EXPECT_EQ(0U, answers[i]["error"].asString().find(cases[i].error_start))
        << answers[i]["error"].asString();
  }
  EXPECT_TRUE(after["ok"].asBool()) << after;
}

TEST_F(ControlTest, OverlongLinesAreRefusedWithoutLosingTheNextRequest) {
  Json::Value refused, next, exact;
  RunClient([&](ControlClient& client) {
    // 2 MiB in pieces, then a request right behind it in the same write.
    const std::string piece(64 * 1024, 'x');
    for (int i = 0; i < 32; ++i) client.SendRaw(piece);
    // The first newline ends the refused line. A server that threw away its whole buffer at that
    // point would lose the journal request behind it.
    client.SendRaw("\n{\"cmd\":\"journal\"}\n");
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Read by hand, since Ask would send another request. The answers come in request order, so
    // the refusal is first.
    for (Json::Value* answer : {&refused, &next}) {
      const std::string line = client.ReadLine();
      reader->parse(line.data(), line.data() + line.size(), answer, nullptr);
    }
    // A request of exactly the limit is read (and is no JSON).
    exact = client.Ask(std::string(platform::ControlServer::kMaxLineBytes - 1, ' ') + "{");
  });
  EXPECT_FALSE(refused["ok"].asBool());
  EXPECT_EQ("request line longer than 1 MiB", refused["error"].asString());
  EXPECT_TRUE(next["ok"].asBool()) << next;
  // The limit less one in spaces, plus the brace, is exactly kMaxLineBytes. Getting the JSON error
  // and not the length error shows that the limit itself is still allowed.
  EXPECT_EQ(0U, exact["error"].asString().find("bad JSON")) << exact;
}

// One client sends several requests without waiting while two others keep asking, so order within
// a connection and independence between connections are tested in the same run.
TEST_F(ControlTest, LaterAnswersKeepTheOrderAndClientsDoNotWaitForEachOther) {
  // "later" answers from a timer; "silent" drops its reply unanswered.
  platform::ControlServer::Register("later",
                                    [](const Json::Value& request, platform::ControlReply reply) {
                                      const int n = request["n"].asInt();
                                      // The timer fires after the handler has returned, so it
                                      // captures copies of the reply and of n and leaves the
                                      // request reference alone.
                                      platform::MainRunLoop::Get().AddTimer(0.05, 0, [reply, n] {
                                        Json::Value fields(Json::objectValue);
                                        fields["n"] = n;
                                        reply.Ok(fields);
                                      });
                                    });
  // The reply is destroyed as the handler returns, and the client still has to get an answer: the
  // error checked below.
  platform::ControlServer::Register("silent", [](const Json::Value&, platform::ControlReply) {});
  platform::ControlServer::Register(
      "elsewhere", [](const Json::Value&, platform::ControlReply reply) {
        // The detached thread owns its copy of the reply, so nothing it uses depends on the
        // handler or the test still running.
        std::thread([reply] { reply.Error("answered from a thread"); }).detach();
      });

  std::vector<std::string> first_lines;
  Json::Value silent, elsewhere;
  std::mutex others_lock;  // two clients add to it
  std::vector<Json::Value> others;
  auto pipelined = [&](ControlClient& client) {
    // The journal request could be answered at once, but it has to wait behind the 50 ms timer of
    // the first one. The lines must therefore come as 1, journal, 2.
    client.SendRaw(
        "{\"cmd\":\"later\",\"n\":1}\n{\"cmd\":\"journal\"}\n{\"cmd\":\"later\",\"n\":2}\n");
    for (int i = 0; i < 3; ++i) first_lines.push_back(client.ReadLine());
    silent = client.Ask("{\"cmd\":\"silent\"}");
    elsewhere = client.Ask("{\"cmd\":\"elsewhere\"}");
  };
  auto plain = [&](ControlClient& client) {
    for (int i = 0; i < 5; ++i) {
      Json::Value answer = client.Ask("{\"cmd\":\"windows\"}");
      // Taken only after the answer has arrived, so the two plain clients do not hold each other
      // up while waiting.
      std::lock_guard<std::mutex> guard(others_lock);
      others.push_back(answer);
    }
  };
  RunClients({pipelined, plain, plain});
  // Commands are registered for the whole process and would otherwise still be there for later
  // tests.
  for (const char* name : {"later", "silent", "elsewhere"})
    platform::ControlServer::Unregister(name);

  ASSERT_EQ(3U, first_lines.size());
  // JsonCpp writes object members sorted by name, so n comes before ok and the start of the line
  // can be compared as text.
  EXPECT_EQ(0U, first_lines[0].find("{\"n\":1,\"ok\":true")) << first_lines[0];
  EXPECT_NE(std::string::npos, first_lines[1].find("\"entries\"")) << first_lines[1];
  EXPECT_EQ(0U, first_lines[2].find("{\"n\":2,\"ok\":true")) << first_lines[2];
  EXPECT_EQ("the command gave no answer", silent["error"].asString());
  EXPECT_EQ("answered from a thread", elsewhere["error"].asString());
  // Two clients with five requests each.
  ASSERT_EQ(10U, others.size());
  for (const Json::Value& answer : others) EXPECT_TRUE(answer["ok"].asBool());
}

TEST_F(ControlTest, AClientThatGoesAwayMidRequestLeavesTheServerServing) {
  platform::ControlServer::Register("later", [](const Json::Value&, platform::ControlReply reply) {
    // The reply is held by the timer and used about 50 ms later, when its client has already
    // closed the connection.
    platform::MainRunLoop::Get().AddTimer(0.05, 0, [reply] { reply.Ok(); });
  });
  Json::Value answer;
  RunClient([&](ControlClient& client) {
    client.SendRaw("{\"cmd\":\"later\"}\n{\"cmd\":\"later\"}\n");
    client.Close();
    // Long enough for both 50 ms timers even if they run one after the other, so the answers to
    // the closed connection are tried before the new client connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ControlClient again;
    // If the connection fails, answer stays null and the check at the end fails.
    if (again.Connect(path_)) answer = again.Ask("{\"cmd\":\"journal\"}");
  });
  platform::ControlServer::Unregister("later");
  EXPECT_TRUE(answer["ok"].asBool()) << answer;
}

// A start from the environment belongs to the start of a program, so a separate probe process is
// run and its one line of output is judged.
TEST(ControlAutoStartTest, AProgramLinkingTheLibraryServesTheSocketOfTheEnvironment) {
  TempDir dir("control test");
  const std::string path = dir.path() + "/auto.sock";
  const auto result = RunProcess(CONTROL_PROBE, {path}, {{"PLATFORM_CONTROL_SOCKET", path}});
  EXPECT_EQ(0, result.exit_code) << result.output;
  // env=unset means that the library took the variable out of the environment, so programs started
  // from the probe do not inherit it and try the same socket.
  EXPECT_NE(std::string::npos, result.output.find("served=1 mode=600 running=1 env=unset"))
      << result.output;
  EXPECT_FALSE(IsSocket(path));  // removed when the program ended

  // The probe still gets the path as its argument, so served=0 shows that only the environment
  // makes it serve.
  const auto without = RunProcess(CONTROL_PROBE, {path}, {{"PLATFORM_CONTROL_SOCKET", ""}});
  EXPECT_NE(std::string::npos, without.output.find("served=0 mode=0 running=0 env=unset"))
      << without.output;
}

}  // namespace
