// The plug-in's logger: file name, header, line format, limits and the cap.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "LogMessage.h"
#include "SimpleLogger.h"
#include "gtest/gtest.h"

namespace {

// The tests start a logger in a fresh temporary folder, log through the printf-style Log call or a
// LogMessage stream, then end the logger and compare the text of its file. LogMessage is given no
// logger, so it depends on the global pointer that Start sets and Finish clears. The file is read
// only after the logger is destroyed, because that is what writes out the queue.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string NodeName() {
  struct utsname name;
  return uname(&name) == 0 ? name.nodename : "";
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vidorra-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT never reaches Finish. The global is cleared here
    // because owned_ dies with the fixture, right after this.
    logger = nullptr;
    EXPECT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0);
  }

  // Starts a logger as the module does and makes it the process's logger.
  SimpleLogger* Start(int32_t cap = SimpleLogger::kDefaultSizeCap) {
    owned_.reset(new SimpleLogger);
    owned_->set_size_cap(cap);
    owned_->StartLogging(folder_.c_str(), true);
    logger = owned_.get();
    return logger;
  }
  // Ends the logger (writing out its queue) and returns the file's text.
  std::string Finish() {
    // The path is copied first, since the logger that knows it is gone two lines further on.
    const std::string path = owned_->log_path();
    logger = nullptr;
    owned_.reset();
    return ReadFile(path);
  }
  // The lines after the four header lines.
  static std::string Body(const std::string& text) {
    // Each round moves just past the next newline, so four rounds skip the three lines of text and
    // the empty line that closes the header.
    size_t at = 0;
    for (int i = 0; i < 4 && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
    return text.substr(at);
  }

  std::string folder_;
  std::unique_ptr<SimpleLogger> owned_;
};

TEST_F(LoggerTest, FileNameAndHeader) {
  SimpleLogger* log = Start();
  const std::string path = log->log_path();
  const std::string name = path.substr(folder_.size() + 1);
  // Month to second right-aligned in two columns with blanks, not zeros.
  const std::regex name_form(R"(\d{4}-[ 1]\d-[ 123]\d_[ 12]\d-[ 1-5]\d-[ 1-5]\d_Pid_-?\d+_)" +
                             NodeName() + R"(\.log)");
  // A time of 09:07:03 shows in the name as " 9- 7- 3".
  EXPECT_TRUE(std::regex_match(name, name_form)) << name;
  const std::string text = Finish();
  const std::regex header(
      "Log file created at: \\d{4}/[ 1]\\d/[ 123]\\d [ 12]\\d:[ 1-5]\\d:[ 1-5]\\d\n"
      "Running on machine: .+\n"
      "Log line format: \\[IWEF\\]\\|mm dd yyyy hh:mm:ss\\|threadid\\|file:line\\|fuction:msg\n"
      "\n");
  // Nothing was logged, so the header has to match the whole file, letter for letter.
  EXPECT_TRUE(std::regex_match(text, header)) << text;
}

TEST_F(LoggerTest, LinesOfBothFrontEnds) {
  SimpleLogger* log = Start();
  log->Log("WARNING", "/some/folder/Source.cc", 42, "Function", "value %d", 7);
  LogMessage(0, "/a/b/Other.cc", 9, "Streamer").Stream() << "ends in newline\n";
  { LogMessage(0, "Plain.cc", 1, "F").Stream() << "x" << 12; }
  const std::string body = Body(Finish());
  // The thread id takes at least five columns, padded with blanks on the left: 42 is written as
  // three blanks and "42". Unlike the header, the date and time here are padded with zeros.
  const std::string stamp = R"(\d\d \d\d \d{4} \d\d:\d\d:\d\d\|[ \d]{4}\d+\|)";
  const std::regex lines("W\\|" + stamp + "Source\\.cc:42\\|Function:value 7\n" +
                         "I\\|" + stamp + "Other\\.cc:9\\|Streamer:ends in newline\n" +
                         "I\\|" + stamp + "Plain\\.cc:1\\|F:x12\n");
  // One match over the whole body also fixes the order of the lines, the cut of each path to its
  // last part, and that a message ending in a newline gets no second one.
  EXPECT_TRUE(std::regex_match(body, lines)) << body;
}

TEST_F(LoggerTest, LongMessagesAreCut) {
  SimpleLogger* log = Start();
  const std::string long_text(5000, 'a');
  log->Log("INFO", "f.cc", 1, "F", "%s", long_text.c_str());
  LogMessage(0, "f.cc", 2, "G").Stream() << long_text;
  const std::string body = Body(Finish());
  const size_t first_end = body.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  const std::string first = body.substr(0, first_end);
  // This counts the message alone: the 3 is the length of "|F:", so with that mark at 40 the line
  // would be 1065 long.
  EXPECT_EQ(first.size() - first.find("|F:") - 3, 1022u);
  const std::string second = body.substr(first_end + 1);
  // Here the limit covers the whole line, prefix included, so less than 2998 characters of the
  // message remain.
  EXPECT_EQ(second.size(), 2999u);  // 2998 characters and the newline
  EXPECT_EQ(second.back(), '\n');
}

TEST_F(LoggerTest, DestroyingWritesOutTheQueue) {
  SimpleLogger* log = Start();
  for (int i = 0; i < 2000; ++i) log->Log("INFO", "f.cc", i, "F", "line %d", i);
  const std::string body = Body(Finish());
  EXPECT_NE(body.find("|F:line 0\n"), std::string::npos);
  // The last line shows that the end of the queue was not dropped.
  EXPECT_NE(body.find("|F:line 1999\n"), std::string::npos);
}

TEST_F(LoggerTest, FileStopsAtTheCapAndLoggingGoesOn) {
  SimpleLogger* log = Start();
  const std::string text(1000, 'b');
  // 11000 lines of over 1000 bytes come to more than 11 million bytes, well past the cap of 10
  // million.
  for (int i = 0; i < 11000; ++i) log->Log("INFO", "f.cc", i, "F", "%s", text.c_str());
  const std::string path = log->log_path();
  LogMessage(0, "f.cc", 1, "G").Stream() << "after the cap";
  const std::string all = Finish();
  EXPECT_LE(all.size(), 10000000u);
  // A line with its prefix is shorter than 1100 bytes, so the file stopped only when about one
  // more line would no longer fit.
  EXPECT_GT(all.size(), 10000000u - 1100);
  EXPECT_EQ(all.find("after the cap"), std::string::npos);
  EXPECT_EQ(all.back(), '\n');  // whole lines only
}

TEST_F(LoggerTest, MissingFolderWritesNothing) {
  SimpleLogger quiet;
  quiet.StartLogging((folder_ + "/missing").c_str(), true);
  quiet.Log("INFO", "f.cc", 1, "F", "nothing");
  quiet.QuitLogging();
  struct stat info;
  // log_path still gives a name, but neither the folder nor the file was created.
  EXPECT_NE(stat(quiet.log_path().c_str(), &info), 0);
}

}  // namespace
