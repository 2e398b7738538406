// The in-memory stream that collects a dragged file's contents.
#include <cstdint>
#include <cstring>
#include <string>

#include "BytesWriteHandler.h"
#include "gtest/gtest.h"

namespace {

using client::BytesWriteHandler;

TEST(BytesWriteHandlerTest, AWriteThatReachesTheEndGrowsByTheLargerOfStepAndCount) {
  struct Case {
    size_t step;
    size_t first;
    size_t second;
    size_t buffer;
  };
  const Case cases[] = {
      {10, 10, 0, 20},   // reaching the size grows by the step
      {10, 9, 0, 10},    // below it nothing grows
      {10, 25, 0, 35},   // a larger write grows by its own count
      {10, 9, 1, 20},    // the second write reaches it
      {0, 3, 0, 3},      // no step: by the count
  };
  for (const Case& c : cases) {
    CefRefPtr<BytesWriteHandler> handler = new BytesWriteHandler(c.step);
    const std::string bytes(c.first + c.second, 'x');
    EXPECT_EQ(c.first, handler->Write(bytes.data(), 1, c.first));
    if (c.second) {
      EXPECT_EQ(c.second, handler->Write(bytes.data(), 1, c.second));
    }
    EXPECT_EQ(c.buffer, handler->GetBufferSize()) << c.step << " " << c.first << " " << c.second;
    EXPECT_EQ(static_cast<int64>(c.first + c.second), handler->Tell());
  }
}

TEST(BytesWriteHandlerTest, SeeksStayWithinTheBufferAndFailuresKeepThePosition) {
  CefRefPtr<BytesWriteHandler> handler = new BytesWriteHandler(10);
  ASSERT_EQ(10u, handler->Write("0123456789", 1, 10));
  struct Case {
    int64 offset;
    int whence;
    int result;
    int64 position;
  };
  // The buffer is 20 bytes; each case starts where the one before left.
  const Case cases[] = {
      {-3, SEEK_END, 0, 17}, {3, SEEK_END, 0, 17},  {5, SEEK_CUR, -1, 17}, {3, SEEK_CUR, 0, 20},
      {21, SEEK_SET, -1, 20}, {20, SEEK_SET, 0, 20}, {-1, SEEK_SET, -1, 20}, {-21, SEEK_CUR, -1, 20},
      {21, SEEK_END, -1, 20}, {INT64_MIN, SEEK_END, -1, 20}, {INT64_MAX, SEEK_CUR, -1, 20},
      {0, 3, -1, 20},        {2, SEEK_SET, 0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, handler->Seek(c.offset, c.whence)) << c.offset << " " << c.whence;
    EXPECT_EQ(c.position, handler->Tell()) << c.offset << " " << c.whence;
  }
  EXPECT_EQ(0, handler->Flush());
  EXPECT_FALSE(handler->MayBlock());
}

TEST(BytesWriteHandlerTest, TheDataIsWhatWasWrittenAndNeverBytesNobodyWrote) {
  CefRefPtr<BytesWriteHandler> handler = new BytesWriteHandler(4);
  handler->Write("abc", 1, 3);
  handler->Write("de", 1, 2);
  ASSERT_EQ(5u, handler->GetDataSize());
  EXPECT_EQ("abcde", std::string(static_cast<const char*>(handler->GetData()), 5));
  // Past the written bytes the position may go; the data does not follow.
  ASSERT_EQ(0, handler->Seek(0, SEEK_END));
  EXPECT_EQ(5u, handler->GetDataSize());
  // A write after a gap fills the gap with zeros.
  ASSERT_EQ(0, handler->Seek(7, SEEK_SET));
  handler->Write("f", 1, 1);
  ASSERT_EQ(8u, handler->GetDataSize());
  EXPECT_EQ(std::string("abcde\0\0f", 8), std::string(static_cast<const char*>(handler->GetData()), 8));
}

TEST(BytesWriteHandlerTest, SizesThatOverflowOrCannotBeHadWriteNothing) {
  CefRefPtr<BytesWriteHandler> handler = new BytesWriteHandler(8);
  handler->Write("abc", 1, 3);
  struct Case {
    size_t size;
    size_t n;
  };
  const Case cases[] = {{SIZE_MAX / 2, 3}, {SIZE_MAX, 2}, {1, SIZE_MAX - 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(0u, handler->Write("x", c.size, c.n)) << c.size << " x " << c.n;
    EXPECT_EQ(8u, handler->GetBufferSize());
    EXPECT_EQ(3, handler->Tell());
  }
  EXPECT_EQ(4u, handler->Write("wxyz", 0, 4));
  EXPECT_EQ(3u, handler->GetDataSize());
}

}  // namespace
