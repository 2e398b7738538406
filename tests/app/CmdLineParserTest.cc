// The room launch as a program argument: only a web address becomes the
// start page and the session's site; anything else is refused in the log.
#include "CmdLineParser.h"

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ClientSwitches.h"
#include "FrameworkFixture.h"
#include "easylogging++.h"
#include "gtest/gtest.h"
#include "my_runner.h"

namespace client {
namespace {

// Guards g_log, which the log callback fills while the test body clears and reads it.
std::mutex g_log_lock;
std::vector<std::string> g_log;

class LogRecorder : public el::LogDispatchCallback {
 protected:
  // Keeps the bare message, without the time and level that the log format would add.
  void handle(const el::LogDispatchData* data) override {
    std::lock_guard<std::mutex> guard(g_log_lock);
    g_log.push_back(data->logMessage()->message());
  }
};

struct ArgumentCase {
  const char* name;
  std::string argument;
  bool launch;
  std::string url;  // the "url" switch, when a launch
  // The site for cookies: scheme, host and any port, without path or query.
  std::string cookie_url;
  bool refusal_logged;
};

// Found by the test framework when it prints a parameter, so a failure shows the case's name and
// not the raw bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class CmdLineParserTest : public vantir_test::FrameworkTest,
                          public ::testing::WithParamInterface<ArgumentCase> {
 protected:
  static void SetUpTestSuite() {
    // This static method hides the one in the base class, so the base set-up has to be called by
    // hand.
    FrameworkTest::SetUpTestSuite();
    el::Helpers::installLogDispatchCallback<LogRecorder>("CmdLineParserTestLog");
  }
  void TearDown() override {
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    // The runner is shared by the whole process; without this, a launch stored by one case would
    // still be found by the next.
    my_runner::SetDestory();
  }
};

TEST_P(CmdLineParserTest, OnlyWebAddressesLaunchARoom) {
  const ArgumentCase& c = GetParam();
  const char* argv[] = {"Vantir", c.argument.c_str()};
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(2, argv);
  {
    std::lock_guard<std::mutex> guard(g_log_lock);
    g_log.clear();
  }
  // g_log_lock must be free here: a message logged on this thread enters LogRecorder::handle,
  // which takes the same non-recursive lock.
  CmdLineParser(command_line);

  EXPECT_EQ(c.launch, command_line->HasSwitch(switches::kUrl));
  if (c.launch) {
    EXPECT_EQ(c.url, command_line->GetSwitchValue(switches::kUrl).ToString());
  }
  {
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    my_runner* runner = my_runner::GetInstance(false);
    // A null runner counts as nothing stored, which is a valid outcome for a refused argument.
    const bool stored = runner && runner->m_bProtocolLaunch;
    EXPECT_EQ(c.launch, stored);
    if (stored) {
      EXPECT_EQ(c.cookie_url, runner->m_CookieUrl);
      EXPECT_EQ("T0k", runner->m_Token);
    }
  }
  std::lock_guard<std::mutex> guard(g_log_lock);
  int refusals = 0;
  for (const std::string& line : g_log) {
    // The token must not reach the log in any case, whether the launch is accepted or refused.
    EXPECT_EQ(std::string::npos, line.find("T0k")) << line;
    if (line.find("room launch refused") != std::string::npos) ++refusals;
  }
  EXPECT_EQ(c.refusal_logged ? 1 : 0, refusals);
}

const ArgumentCase kArguments[] = {
    {"https room with an http address in its query",
     "urlpath=https%3A%2F%2Froom.example%2Fr%3Fnext%3Dhttp%3A%2F%2Fother.example%2F&token=T0k&x",
     true, "https://room.example/r?next=http://other.example/", "https://room.example", false},
    {"http room", "vantir://urlpath=http%3A%2F%2Froom.example%3A81%2F&token=T0k&", true,
     "http://room.example:81/", "http://room.example:81", false},
    {"file with an http fragment",
     "urlpath=file%3A%2F%2F%2Fetc%2Fpasswd%23http%3A%2F%2Froom.example%2F&token=T0k&", false, "",
     "", true},
    {"script with an http comment",
     "urlpath=javascript%3Aalert(1)%2F%2Fhttp%3A%2F%2Froom.example%2F&token=T0k&", false, "", "",
     true},
    {"scheme in capitals", "urlpath=HTTPS%3A%2F%2Froom.example%2F&token=T0k&", false, "", "", true},
    {"no launch at all", "--token=T0k", false, "", "", false},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CmdLineParserTest, ::testing::ValuesIn(kArguments),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so "http
                           // room" becomes "http_room". Case names must still differ after this
                           // change.
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
}  // namespace client
