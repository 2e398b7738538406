// The Tests menu's commands that write a file the save dialog names, in the
// real program: the dialog answered through the control socket's queue.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// The text of a PDF file through poppler's pdftotext; empty when it is none.
std::string PdfText(const std::string& pdf, const std::string& text_file) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("pdftotext", "pdftotext", "-q", pdf.c_str(), text_file.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return std::string();
  return ReadFile(text_file);
}

// The system's monotonic clock, which trace times are read from.
long long NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TestFileCommandsTest : public ProgramFixture {
 protected:
  // Paths for the next save dialogs; an empty one cancels.
  void AnswerDialogs(const std::vector<std::string>& paths) {
    Json::Value request = Command("file_dialog_answers");
    request["answers"] = Json::Value(Json::arrayValue);
    for (const std::string& path : paths)
      request["answers"].append(path.empty() ? Json::Value() : Json::Value(path));
    ASSERT_TRUE(Ask(request)["ok"].asBool());
  }

  // The alerts' messages once there are `count` of them.
  std::vector<std::string> Alerts(size_t count) {
    std::vector<std::string> messages;
    WaitFor(
        [&] {
          const Json::Value alerts = Ask(Command("alerts"))["alerts"];
          messages.clear();
          for (const Json::Value& alert : alerts) messages.push_back(alert["message"].asString());
          return messages.size() >= count;
        },
        std::chrono::seconds(30));
    return messages;
  }

  // The page's own state is done before the browser hears the load end,
  // whose event the trace has to hold: both are waited for.
  bool WaitForLoadEnd(const std::string& page_done) {
    return WaitFor([&] { return Eval(page_done).asBool(); }, std::chrono::seconds(20)) &&
           WaitFor([&] { return !Loading(); }, std::chrono::seconds(20));
  }
};

// Cancelled: nothing printed, no word; a folder that is not there: the
// failure is told; a good path: a real PDF holding the page's heading.
TEST_F(TestFileCommandsTest, PrintToPdfWritesThePageWhereTheDialogSays) {
  Start("http://tests/binding", "Binding Test");
  const std::string missing = home_.path() + "/no such folder/page.pdf";
  const std::string pdf = home_.path() + "/page.pdf";
  AnswerDialogs({"", missing, pdf});
  RunMenu("menuTestsPrintToPdf:");
  RunMenu("menuTestsPrintToPdf:");
  ASSERT_EQ(std::vector<std::string>{"File \"" + missing + "\" failed to save."}, Alerts(1))
      << Output();
  RunMenu("menuTestsPrintToPdf:");
  const std::vector<std::string> alerts = Alerts(2);
  ASSERT_EQ(2u, alerts.size()) << Output();
  EXPECT_EQ("File \"" + pdf + "\" saved successfully.", alerts[1]);
  EXPECT_EQ(0u, ReadFile(pdf).find("%PDF-"));
  EXPECT_NE(std::string::npos, PdfText(pdf, home_.path() + "/page.txt").find("Binding Test"));
}

// The first trace's save dialog is cancelled: tracing stops, nothing is
// told; the second's file holds the framework's events of its own span.
TEST_F(TestFileCommandsTest, TracingWritesTheEventsBetweenItsBeginAndEnd) {
  Start("http://tests/binding", "Binding Test");
  const std::string trace_file = home_.path() + "/trace.json";
  AnswerDialogs({"", trace_file});
  RunMenu("menuTestsTracingBegin:");
  // The mark goes with the old document.
  Eval("window.__before_reload = true; location.reload(); 0");
  ASSERT_TRUE(WaitForLoadEnd("!window.__before_reload && document.readyState == 'complete'"));
  RunMenu("menuTestsTracingEnd:");

  const long long begin = NowMicros();
  RunMenu("menuTestsTracingBegin:");
  Eval("location.href = 'http://tests/other_tests'; 0");
  ASSERT_TRUE(WaitForLoadEnd(
      "document.readyState == 'complete' && location.href == 'http://tests/other_tests'"));
  RunMenu("menuTestsTracingEnd:");
  const long long end = NowMicros();
  ASSERT_EQ(std::vector<std::string>{"File \"" + trace_file + "\" saved successfully."},
            Alerts(1))
      << Output();

  Json::Value trace;
  std::ifstream in(trace_file);
  ASSERT_TRUE(Json::Reader().parse(in, trace)) << ReadFile(trace_file);
  ASSERT_TRUE(trace["traceEvents"].isArray());
  std::set<std::string> names;
  for (const Json::Value& event : trace["traceEvents"]) {
    for (const char* key : {"name", "cat", "ph"}) ASSERT_TRUE(event[key].isString()) << event;
    for (const char* key : {"ts", "pid", "tid"}) ASSERT_TRUE(event[key].isIntegral()) << event;
    EXPECT_LE(event["ts"].asInt64(), end) << event;
    names.insert(event["name"].asString());
  }
  EXPECT_EQ(1u, names.count("Load finished"));
  // The reload ran under the cancelled trace, before this one began.
  size_t early = 0;
  for (const Json::Value& event : trace["traceEvents"])
    if (event["ts"].asInt64() < begin) ++early;
  EXPECT_EQ(0u, early) << trace;
}

}  // namespace
}  // namespace e2e
