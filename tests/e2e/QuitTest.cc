// The system's quit signals and the Quit menu while the page keeps the
// window: the user is in class and the page never answers "Shutdown".
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

Json::Value Ask(ControlClient* control, Json::Value request) {
  Json::Value answer;
  if (!control->Send(request, &answer)) answer["ok"] = false;
  return answer;
}

// A failed request has no "windows" and counts as 0, so a program that has gone away fails an
// expectation of one window.
int WindowCount(ControlClient* control) {
  Json::Value request;
  request["cmd"] = "windows";
  return static_cast<int>(Ask(control, request)["windows"].size());
}

// The console lines of the first window's browser, as one text.
std::string ConsoleText(ControlClient* control) {
  Json::Value windows;
  windows["cmd"] = "windows";
  const Json::Value browser = Ask(control, windows)["windows"][0]["browser"];
  // No window yet, or no answer, gives empty text, so callers that poll for a line keep waiting.
  if (!browser.isInt()) return std::string();
  Json::Value request;
  request["cmd"] = "console";
  request["browser"] = browser;
  const Json::Value answer = Ask(control, request);
  std::string text;
  for (const Json::Value& line : answer["lines"]) text += line.asString() + "\n";
  return text;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A main page that enters class through the engine and only logs the page
// events it hears.
class InClassTest : public ::testing::Test {
 protected:
  // The page enters class first and sends the echo only from that query's success callback, so
  // "[in class] marker" on the console proves that the engine has taken the class state. The event
  // callback is installed before either query and only logs.
  void StartInClass() {
    const std::string page = home_.path() + "/class.html";
    // The stream is a temporary, closed at the end of this statement, so the page is completely on
    // disk before the program starts.
    std::ofstream(page)
        << "<html><head><title>Vantir</title></head><body><script>"
           "window.onCefCallback = function (e) { console.log('[event] ' + e.funcName); };"
           "cefQuery({request: 'call:SetEnterClass 1', onSuccess: function () {"
           " cefQuery({request: 'echo:marker', onSuccess: function (r) {"
           " console.log('[in class] ' + r); }}); }});"
           "</script></body></html>";
    vantir_.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path_);
    ASSERT_TRUE(vantir_.Start({"--url=file://" + page}));
    ASSERT_TRUE(control_.Connect(socket_path_)) << ReadFile(vantir_.output_path());
    ASSERT_TRUE(WaitFor(
        [&] { return ConsoleText(&control_).find("[in class] marker") != std::string::npos; },
        std::chrono::seconds(30)))
        << ConsoleText(&control_) << ReadFile(vantir_.output_path());
  }
  // The page was asked and the window is still there.
  void ExpectHandshakeKept() {
    EXPECT_TRUE(WaitFor(
        [&] { return ConsoleText(&control_).find("[event] Shutdown") != std::string::npos; },
        std::chrono::seconds(10)))
        << ConsoleText(&control_);
    // Counted only after the event has been seen; an earlier count would say nothing about what
    // the request to quit did to the window.
    EXPECT_EQ(1, WindowCount(&control_));
  }
  // Expects that no signal ended the process and leaves the exit code to the caller, so a kill and
  // a bad exit code show up as separate failures.
  int WaitForExit(std::chrono::seconds timeout) {
    int sig = 0;
    const int code = vantir_.Wait(timeout, &sig);
    EXPECT_EQ(0, sig) << ReadFile(vantir_.output_path());
    return code;
  }

  // home_ comes first because the socket path and the process below are both initialised from it.
  TempDir home_;
  const std::string socket_path_ = home_.path() + "/control.sock";
  BundleProcess vantir_{kProgram, home_.path()};
  ControlClient control_;
};

// name becomes the suffix of the test's name, so it has to be unique and made of characters
// GoogleTest accepts there. With twice set, the second signal follows once the page has been
// asked.
struct SignalCase {
  const char* name;
  int sig;
  bool twice;
};

class QuitSignalInClassTest : public InClassTest,
                              public ::testing::WithParamInterface<SignalCase> {};

TEST_P(QuitSignalInClassTest, EndsTheProgramCleanlyWithoutThePage) {
  // An ASSERT inside a helper returns from the helper only; this wrapper stops the test as well.
  ASSERT_NO_FATAL_FAILURE(StartInClass());
  const Clock::time_point first = Clock::now();
  vantir_.Signal(GetParam().sig);
  // Also sets the order of the two signals: the second is sent only after the page has heard
  // "Shutdown", or after this wait has run out.
  ExpectHandshakeKept();
  Clock::time_point last = first;
  if (GetParam().twice) {
    last = Clock::now();
    vantir_.Signal(GetParam().sig);
  }
  EXPECT_EQ(0, WaitForExit(std::chrono::seconds(30)));
  const double since_first = SecondsSince(first);
  // The bounds sit around a grace period of 5 s. A single signal that ends the program after about
  // 5.3 s passes both 4.5 and 12. With two signals, an exit at 5.3 s would mean the second one did
  // not cut the wait short, and the 4.5 bound fails.
  if (GetParam().twice) {
    EXPECT_LT(SecondsSince(last), 3.0);
    EXPECT_LT(since_first, 4.5) << "waited for the grace period";
  } else {
    EXPECT_GT(since_first, 4.5) << "did not wait for the page";
    EXPECT_LT(since_first, 12.0);
  }
  // Exit code 0 alone would not tell this ending from one where the window closed in the ordinary
  // way.
  EXPECT_NE(std::string::npos, ReadFile(vantir_.output_path()).find("ending without the windows"))
      << ReadFile(vantir_.output_path());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalInClassTest,
                         ::testing::Values(SignalCase{"TerminateOnce", SIGTERM, false},
                                           SignalCase{"TerminateTwice", SIGTERM, true},
                                           SignalCase{"InterruptOnce", SIGINT, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(InClassTest, QuitMenuKeepsTheHandshakeAndTheWindow) {
  ASSERT_NO_FATAL_FAILURE(StartInClass());
  Json::Value menu;
  menu["cmd"] = "menu";
  menu["action"] = "terminate:";
  ASSERT_TRUE(Ask(&control_, menu)["ok"].asBool()) << Ask(&control_, menu);
  ExpectHandshakeKept();
  // Past the signals' grace period: the menu has none.
  std::this_thread::sleep_for(std::chrono::seconds(7));
  EXPECT_EQ(1, WindowCount(&control_));
  // A zero time-out only polls; -1 is the answer expected while the program still runs.
  EXPECT_EQ(-1, vantir_.Wait(std::chrono::seconds(0)));
  // The page still does not answer, so the program is ended as in the TerminateTwice case.
  vantir_.Signal(SIGTERM);
  vantir_.Signal(SIGTERM);
  EXPECT_EQ(0, WaitForExit(std::chrono::seconds(30)));
}

// Whether `pid` blocks or catches SIGTERM, from its status file.
bool SignalMaskHas(pid_t pid, const std::string& field) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    // The colon is part of the comparison, so a field whose name merely begins the same way is not
    // taken.
    if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
    // The mask is hexadecimal with signal n at bit n - 1. SIGTERM is 15, so its bit is 14: a line
    // "SigCgt: 0000000000004000" gives true. A missing file or field gives false.
    return (mask >> (SIGTERM - 1)) & 1;
  }
  return false;
}

// Two moments before the program has a handler. A blocked signal that is pending stays so across
// exec, while in the other case it arrives after exec, when it is blocked but not yet caught.
enum class EarlySignal { kPendingAtExec, kFirstMomentHeldBack };

class EarlyQuitSignalTest : public ::testing::TestWithParam<EarlySignal> {};

// SIGTERM's default action would end the process by signal, so exit code 0 shows that the program
// kept the signal until it could handle it.
TEST_P(EarlyQuitSignalTest, QuitsTheUsualWayInsteadOfKillingTheProgram) {
  TempDir home;
  BundleProcess vantir(kProgram, home.path());
  if (GetParam() == EarlySignal::kPendingAtExec) {
    vantir.SetPendingSignalAtExec(SIGTERM);
    ASSERT_TRUE(vantir.Start({}));
  } else {
    ASSERT_TRUE(vantir.Start({}));
    // Right after exec the program holds the signal back before it can
    // catch it; the signal lands in that window.
    bool held_back = false;
    const Clock::time_point start = Clock::now();
    // Stops when SIGTERM is blocked and not caught, when it is already caught and the moment has
    // passed, or after 10 s. The signal is sent in each case, so the program is asked to end even
    // when the moment was missed.
    while (SecondsSince(start) < 10) {
      const bool caught = SignalMaskHas(vantir.pid(), "SigCgt");
      held_back = SignalMaskHas(vantir.pid(), "SigBlk") && !caught;
      if (held_back || caught) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    vantir.Signal(SIGTERM);
    EXPECT_TRUE(held_back) << "the program caught the signal before it held it back";
  }
  int sig = 0;
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(40), &sig))
      << "signal " << sig << "\n" << ReadFile(vantir.output_path());
}

INSTANTIATE_TEST_SUITE_P(Moments, EarlyQuitSignalTest,
                         ::testing::Values(EarlySignal::kPendingAtExec,
                                           EarlySignal::kFirstMomentHeldBack),
                         [](const ::testing::TestParamInfo<EarlySignal>& info) {
                           return info.param == EarlySignal::kPendingAtExec ? "PendingAtExec"
                                                                            : "FirstMomentHeldBack";
                         });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A page request the network never answers (a server that accepts and stays
// silent) does not hold the program's exit until the request's time-out.
TEST(QuitWithPendingRequestTest, ASilentServerDoesNotHoldTheExit) {
  // Port 0 lets the system pick a free port; the address given to the program reads it back below.
  Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0));
  // Lives outside the thread so the accepted connection stays open after the acceptor returns.
  // Were it local to the lambda, the connection would close and the request would no longer be
  // pending.
  Poco::Net::StreamSocket held;
  std::atomic<bool> accepted{false};
  std::thread acceptor([&] {
    try {
      held = silent.acceptConnection();
      accepted = true;
    } catch (const Poco::Exception&) {
      // Closed at the end of the test.
    }
  });
  TempDir home;
  BundleProcess vantir(kProgram, home.path());
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.address().port()) + "/room";
  ASSERT_TRUE(vantir.Start({"--url=" + url}));
  // The signal must not go out before the connection is accepted, or the exit would be timed with
  // no request under way.
  ASSERT_TRUE(WaitFor([&] { return accepted.load(); }, std::chrono::seconds(30)))
      << ReadFile(vantir.output_path());
  const Clock::time_point signalled = Clock::now();
  vantir.Signal(SIGTERM);
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(40))) << ReadFile(vantir.output_path());
  // The upstream time-out is 60 s; the forced close comes after 5 s.
  EXPECT_LT(SecondsSince(signalled), 40.0);
  silent.close();
  // The thread works on silent, held and accepted by reference, so it has to finish before they go
  // out of scope.
  acceptor.join();
}

}  // namespace
}  // namespace e2e
