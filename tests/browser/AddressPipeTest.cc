// The address pipe: its path, its message, and what the writer does with
// whatever it finds at the path.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "AddressPipe.h"
#include "gtest/gtest.h"

namespace client {
namespace {

// The helpers are tested one by one first: path, message and the one-writer rule of
// AddressPipeRecord. The PipeFolder tests then put a FIFO, a link, a plain file or nothing at a
// path in a private folder and run the real writer on a second thread. Test and writer share one
// record, through which the address can change or the window can give up while the writer waits. A
// writer sends one message and ends, and it ends without writing when the path is refused.
TEST(AddressPipeTest, PathFromTheApplicationName) {
  const struct {
    const char* app_name;
    const char* path;
  } kCases[] = {
      {"Vantir.app", "/tmp/CU_Vantir"}, {"CUtest1.app", "/tmp/CU_CUtest1"},
      {"abc", "/tmp/CU_abc"},           {"abcd", "/tmp/CU_"},
      {"", "/tmp/CU_"},
  };
  // The last four characters go, whatever they are: "Vantir.app" gives "Vantir" and "abcd" gives
  // nothing. A name shorter than four, such as "abc", stays whole.
  for (const auto& c : kCases) EXPECT_EQ(c.path, AddressPipePath(c.app_name)) << c.app_name;
}

TEST(AddressPipeTest, MessageIsTheLoginUrlArgumentThatFitsTheBuffer) {
  std::string message;
  ASSERT_TRUE(AddressPipeMessage("http://h/p?a=1&b=2&c", &message));
  EXPECT_EQ("-loginurl=http://h/p?a=1-amp-b=2-amp-c-endloginurl", message);
  // 22 bytes of marks and a terminating zero leave 10,217 for the address.
  EXPECT_TRUE(AddressPipeMessage(std::string(10217, 'x'), &message));
  // 10,217 + 22 = 10,239, which with the terminating zero makes 10,240.
  EXPECT_EQ(10239u, message.size());
  EXPECT_FALSE(AddressPipeMessage(std::string(10218, 'x'), &message));
  // The limit applies to the rewritten address: 2,100 signs become five characters each, 10,500 in
  // all, which is over 10,217.
  EXPECT_FALSE(AddressPipeMessage(std::string(2100, '&'), &message));
}

TEST(AddressPipeTest, OneWriterAtATimeAndANewOneOnceItEnded) {
  scoped_refptr<AddressPipeRecord> record = new AddressPipeRecord;
  EXPECT_TRUE(record->StartWriter());
  EXPECT_FALSE(record->StartWriter());
  EXPECT_FALSE(record->StartWriter());
  // One WriterDone is enough after two refused attempts, so a refusal must not be counted as a
  // start.
  record->WriterDone();
  EXPECT_TRUE(record->StartWriter());
}

class PipeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantir-pipe-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
    // Only the name is set; each test decides what stands there.
    path_ = folder_ + "/CU_Test";
    record_ = new AddressPipeRecord;
  }
  void TearDown() override { ASSERT_EQ(0, system(("rm -rf '" + folder_ + "'").c_str())); }

  // Reads everything a writer sends until it closes; "" after `timeout`.
  static std::string ReadAll(int fd, std::chrono::milliseconds timeout) {
    // The deadline covers the whole read, not each poll. When it passes, whatever has arrived so
    // far is returned; a read of 0 bytes means the writer has closed.
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
      if (left <= 0 || poll(&ready, 1, left) <= 0) return bytes;
      char buffer[4096];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) return bytes;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }

  // A reader that has the pipe open before the writer starts.
  int OpenReader(const std::string& path) { return open(path.c_str(), O_RDONLY | O_NONBLOCK); }

  std::future<void> StartWriter(const std::string& path) {
    // The thread gets its own reference and its own copy of the path. A future from std::async
    // waits in its destructor, so no writer outlives the test that started it.
    scoped_refptr<AddressPipeRecord> record = record_;
    return std::async(std::launch::async,
                      [record, path] { DoAddressChangePipeThread(record, path); });
  }

  std::string folder_;
  std::string path_;
  scoped_refptr<AddressPipeRecord> record_;
};

TEST_F(PipeFolder, AReaderGetsExactlyTheMessageAndTheWindowKeepsItsAddress) {
  ASSERT_EQ(0, mkfifo(path_.c_str(), 0600));
  // Opening a FIFO for reading without blocking succeeds at once, even with no writer yet.
  const int reader = OpenReader(path_);
  ASSERT_GE(reader, 0);
  record_->SetUrl("http://h/p?a=1&b=2");
  std::future<void> writer = StartWriter(path_);
  // Compared whole, so a terminating zero or a second message would fail the test.
  EXPECT_EQ("-loginurl=http://h/p?a=1-amp-b=2-endloginurl",
            ReadAll(reader, std::chrono::seconds(10)));
  close(reader);
  writer.wait();
  // The "&" signs are rewritten only in the message, never in the record.
  EXPECT_EQ("http://h/p?a=1&b=2", record_->Url());
}

TEST_F(PipeFolder, AWaitingWriterSendsTheLatestAddressOnceAReaderComes) {
  ASSERT_EQ(0, mkfifo(path_.c_str(), 0600));
  record_->SetUrl("http://one/");
  std::future<void> writer = StartWriter(path_);
  record_->SetUrl("http://two/");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Still waiting: it never blocks in the open, and it is not done.
  EXPECT_EQ(std::future_status::timeout, writer.wait_for(std::chrono::milliseconds(0)));
  // Set while the writer is already waiting: the message must be built from the record when a
  // reader appears, not at the start.
  record_->SetUrl("http://three/?x=1&y=2");
  const int reader = OpenReader(path_);
  ASSERT_GE(reader, 0);
  EXPECT_EQ("-loginurl=http://three/?x=1-amp-y=2-endloginurl",
            ReadAll(reader, std::chrono::seconds(10)));
  close(reader);
  EXPECT_EQ(std::future_status::ready, writer.wait_for(std::chrono::seconds(10)));
}

TEST_F(PipeFolder, AWaitingWriterGivesUpWithItsWindow) {
  ASSERT_EQ(0, mkfifo(path_.c_str(), 0600));
  std::future<void> writer = StartWriter(path_);
  // No reader ever opens this FIFO, so only the record can end the wait.
  record_->Abandon();
  EXPECT_EQ(std::future_status::ready, writer.wait_for(std::chrono::seconds(10)));
}

TEST_F(PipeFolder, NothingBeyondAFifoOfThisUserIsWritten) {
  // A link to a file of the user's, and a link to a FIFO with a reader.
  const std::string file = folder_ + "/precious";
  std::ofstream(file) << "keep";
  const std::string fifo = folder_ + "/other-fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const int reader = OpenReader(fifo);
  ASSERT_GE(reader, 0);
  record_->SetUrl("http://h/?token=secret");
  for (const std::string& target : {file, fifo}) {
    // symlink fails if the name is taken, so the link of the round before is removed; in the first
    // round there is nothing to remove.
    unlink(path_.c_str());
    ASSERT_EQ(0, symlink(target.c_str(), path_.c_str()));
    int fd = -1;
    // Even a link to a FIFO of the same user with a reader waiting is refused, because the entry
    // at the path is itself a link.
    EXPECT_EQ(PipeOpenResult::kRefused, OpenAddressPipe(path_, geteuid(), &fd)) << target;
    EXPECT_EQ(std::future_status::ready, StartWriter(path_).wait_for(std::chrono::seconds(10)));
  }
  EXPECT_EQ("", ReadAll(reader, std::chrono::milliseconds(200)));
  close(reader);
  std::stringstream kept;
  kept << std::ifstream(file).rdbuf();
  EXPECT_EQ("keep", kept.str());

  // A plain file at the path itself.
  unlink(path_.c_str());
  std::ofstream(path_) << "keep";
  int fd = -1;
  EXPECT_EQ(PipeOpenResult::kRefused, OpenAddressPipe(path_, geteuid(), &fd));
  EXPECT_EQ(std::future_status::ready, StartWriter(path_).wait_for(std::chrono::seconds(10)));
  std::stringstream plain;
  plain << std::ifstream(path_).rdbuf();
  EXPECT_EQ("keep", plain.str());

  unlink(path_.c_str());
  // An absent path is told apart from one that holds the wrong thing.
  EXPECT_EQ(PipeOpenResult::kMissing, OpenAddressPipe(path_, geteuid(), &fd));
}

TEST_F(PipeFolder, AFifoOfAnotherUserGetsNothing) {
  ASSERT_EQ(0, mkfifo(path_.c_str(), 0666));
  const int reader = OpenReader(path_);
  ASSERT_GE(reader, 0);
  int fd = -1;
  // Asking for a different owner id makes the FIFO look foreign without special rights.
  EXPECT_EQ(PipeOpenResult::kRefused, OpenAddressPipe(path_, geteuid() + 1, &fd));
  // Where the test may give the FIFO away, the writer itself sees it so.
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(path_.c_str(), 65534, 65534));
    record_->SetUrl("http://h/");
    EXPECT_EQ(std::future_status::ready, StartWriter(path_).wait_for(std::chrono::seconds(10)));
    EXPECT_EQ("", ReadAll(reader, std::chrono::milliseconds(300)));
  }
  close(reader);
}

TEST_F(PipeFolder, AReaderThatWentIsAFailureNotTheEnd) {
  ASSERT_EQ(0, mkfifo(path_.c_str(), 0600));
  const int reader = OpenReader(path_);
  ASSERT_GE(reader, 0);
  int fd = -1;
  // A non-blocking open for writing needs a reader, which is why the reader is closed only after
  // this.
  ASSERT_EQ(PipeOpenResult::kOpened, OpenAddressPipe(path_, geteuid(), &fd));
  close(reader);
  // Writing to a pipe without readers raises SIGPIPE, which ends a process by default; the call
  // has to survive that and return false.
  EXPECT_FALSE(WriteAddressPipe(fd, "-loginurl=x-endloginurl"));
  close(fd);
}

}  // namespace
}  // namespace client
