/*
 * Checks that stream readers over a file and over a block of memory behave alike when reading,
 * seeking and reporting the end. The parameterised fixture has a ReaderKind build a reader over
 * the same seven bytes, so its tests run once for each kind, and MayBlock is the one answer
 * expected to differ. Separate tests cover the factories: which paths and buffers give no reader,
 * and how an empty source reads.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_stream.h"

namespace {

const char kContent[] = "abcdefg";  // 7 bytes

// The same edge cases run against a file reader and a memory reader.
struct ReaderKind {
  // Becomes part of the test name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool may_block;
  std::function<CefRefPtr<CefStreamReader>(const std::string& folder)> make;
};

class StreamReaderTest : public testing::TestWithParam<ReaderKind> {
 protected:
  CefRefPtr<CefStreamReader> Make() { return GetParam().make(folder_.path()); }

  // googletest builds a new fixture for each test, so the folder is not shared, and it outlives
  // the readers made in the test body.
  services_test::TempDir folder_;
};

TEST_P(StreamReaderTest, ReadsWholeItemsOnly) {
  CefRefPtr<CefStreamReader> reader = Make();
  ASSERT_TRUE(reader);
  EXPECT_EQ(GetParam().may_block, reader->MayBlock());
  char buffer[16] = {};
  // Read takes an item size and a count and returns whole items: 7 bytes hold 3 items of 2, so 6
  // bytes are used up although 10 items were asked for.
  EXPECT_EQ(3U, reader->Read(buffer, 2, 10));
  EXPECT_EQ("abcdef", std::string(buffer, 6));
  EXPECT_EQ(6, reader->Tell());
  EXPECT_EQ(0, reader->Eof());
  // One byte is left: not enough for an item of two, and it stays unread.
  EXPECT_EQ(0U, reader->Read(buffer, 2, 1));
  EXPECT_EQ(6, reader->Tell());
  EXPECT_EQ(1U, reader->Read(buffer, 1, 5));
  EXPECT_EQ('g', buffer[0]);
  EXPECT_EQ(7, reader->Tell());
  EXPECT_NE(0, reader->Eof());
  EXPECT_EQ(0U, reader->Read(buffer, 1, 1));
}

TEST_P(StreamReaderTest, DegenerateReadsReadNothing) {
  CefRefPtr<CefStreamReader> reader = Make();
  char buffer[4];
  EXPECT_EQ(0U, reader->Read(buffer, 0, 4));
  EXPECT_EQ(0U, reader->Read(buffer, 4, 0));
  EXPECT_EQ(0U, reader->Read(nullptr, 1, 4));
  EXPECT_EQ(0, reader->Tell());
}

TEST_P(StreamReaderTest, SeeksWithinAndPastTheEndButNotBeforeTheStart) {
  CefRefPtr<CefStreamReader> reader = Make();
  char c = 0;
  EXPECT_EQ(0, reader->Seek(-1, SEEK_END));
  EXPECT_EQ(6, reader->Tell());
  EXPECT_EQ(1U, reader->Read(&c, 1, 1));
  EXPECT_EQ('g', c);

  EXPECT_EQ(0, reader->Seek(-4, SEEK_CUR));
  EXPECT_EQ(3, reader->Tell());
  EXPECT_EQ(0, reader->Eof());

  // From 3, four back would be -1. A refused seek, like one with an unknown origin, leaves the
  // position where it was.
  EXPECT_EQ(-1, reader->Seek(-4, SEEK_CUR));
  EXPECT_EQ(-1, reader->Seek(-1, SEEK_SET));
  EXPECT_EQ(-1, reader->Seek(0, 42));
  EXPECT_EQ(3, reader->Tell());

  EXPECT_EQ(0, reader->Seek(100, SEEK_SET));
  EXPECT_EQ(100, reader->Tell());
  // The end is judged by position: no read has run since the seek, whereas C's feof would have
  // been cleared by it.
  EXPECT_NE(0, reader->Eof());
  EXPECT_EQ(0U, reader->Read(&c, 1, 1));

  EXPECT_EQ(0, reader->Seek(0, SEEK_SET));
  EXPECT_EQ(0, reader->Eof());
  EXPECT_EQ(1U, reader->Read(&c, 1, 1));
  EXPECT_EQ('a', c);
}

CefRefPtr<CefStreamReader> FileReader(const std::string& folder) {
  const std::string path = folder + "/content.bin";
  services_test::WriteFile(path, kContent);
  return CefStreamReader::CreateForFile(path);
}

CefRefPtr<CefStreamReader> DataReader(const std::string&) {
  char data[sizeof(kContent)];
  std::memcpy(data, kContent, sizeof(kContent));
  // The length 7 leaves out the terminating null that sizeof counts.
  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForData(data, 7);
  // The reader holds a copy.
  std::memset(data, 'x', sizeof(data));
  return reader;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamReaderTest,
                         testing::Values(ReaderKind{"file", true, &FileReader},
                                         ReaderKind{"data", false, &DataReader}),
                         [](const testing::TestParamInfo<ReaderKind>& info) {
                           return std::string(info.param.name);
                         });

TEST(StreamReaderFactoryTest, FilesThatCannotBeReadGiveNoReader) {
  services_test::TempDir folder;
  EXPECT_FALSE(CefStreamReader::CreateForFile(folder.path() + "/missing"));
  EXPECT_FALSE(CefStreamReader::CreateForFile(folder.path()));
  EXPECT_FALSE(CefStreamReader::CreateForFile(""));
  const std::string locked = folder.path() + "/locked";
  services_test::WriteFile(locked, "secret");
  chmod(locked.c_str(), 0);
  // Root can open a file whatever its mode, so the refusal is only expected of other users.
  if (geteuid() != 0) {
    EXPECT_FALSE(CefStreamReader::CreateForFile(locked));
  }

  const std::string empty = folder.path() + "/empty";
  services_test::WriteFile(empty, "");
  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForFile(empty);
  ASSERT_TRUE(reader);
  // An empty file is readable, so it gives a reader, one that is at its end before the first read.
  EXPECT_NE(0, reader->Eof());
}

TEST(StreamReaderFactoryTest, EmptyAndNullData) {
  CefRefPtr<CefStreamReader> empty = CefStreamReader::CreateForData(nullptr, 0);
  ASSERT_TRUE(empty);
  EXPECT_NE(0, empty->Eof());
  char c;
  EXPECT_EQ(0U, empty->Read(&c, 1, 1));
  // Null is accepted only with length 0; with 5 bytes claimed there is nothing to copy them from.
  EXPECT_FALSE(CefStreamReader::CreateForData(nullptr, 5));
}

}  // namespace
