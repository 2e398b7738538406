// The test filters driven as the framework drives them: each chunk offered
// until taken, then calls with no input until the filter is done.
#include <string>
#include <vector>

#include "PageFakes.h"
#include "gtest/gtest.h"
#include "response_filter_test.h"

namespace {

// Feeds text through a response filter and checks that no byte is lost, repeated or misplaced, and
// checks which addresses get a filter at all. FilterFor obtains the filter for an address, Drive
// pushes the chunks through it and collects the output with the status of each chunk's first call,
// and the tests compare both with fixed expectations. Each case takes a fresh filter, because the
// number written before a replacement counts up over the matches of one filter.
const std::string kFind = "REPLACE_THIS_STRING";
const std::string kReplaced = ". This is the replaced string!";

struct FilterRun {
  std::string output;
  std::vector<cef_response_filter_status_t> statuses;  // of the chunks' first calls
};

FilterRun Drive(CefRefPtr<CefResponseFilter> filter, const std::vector<std::string>& chunks,
          size_t out_size) {
  FilterRun run;
  EXPECT_TRUE(filter->InitFilter());
  std::vector<char> out(out_size);
  for (const std::string& chunk : chunks) {
    // Moves on only by what the filter reports as read, so a chunk taken in part is offered again
    // from its first unread byte.
    size_t offset = 0;
    bool first = true;
    do {
      size_t read = 0, written = 0;
      const auto status = filter->Filter(const_cast<char*>(chunk.data()) + offset,
                                         chunk.size() - offset, read, out.data(), out.size(),
                                         written);
      if (first) run.statuses.push_back(status);
      first = false;
      run.output.append(out.data(), written);
      offset += read;
      // Ends the chunk when a call neither reads nor writes; otherwise a stuck filter, or an empty
      // chunk, could keep the loop going for no gain.
      if (read == 0 && written == 0) break;
    } while (offset < chunk.size());
  }
  // Collects what the filter still holds back. With the 7-byte buffer, three matches give 3 * 31 =
  // 93 bytes, so at least 14 calls are needed in all; the cap of 1000 keeps a filter that never
  // finishes from hanging the test.
  for (int call = 0; call < 1000; ++call) {
    size_t read = 0, written = 0;
    const auto status = filter->Filter(nullptr, 0, read, out.data(), out.size(), written);
    run.output.append(out.data(), written);
    if (status == RESPONSE_FILTER_DONE || written == 0) break;
  }
  return run;
}

CefRefPtr<CefResponseFilter> FilterFor(const std::string& url) {
  return client::response_filter_test::GetResourceResponseFilter(
      nullptr, nullptr, new pages_test::FakeRequest(url, "GET"), nullptr);
}

TEST(ResponseFilterTest, FindReplaceLosesNoBytes) {
  // Cuts inside the search text, giving "REPLACE_TH" and "IS_STRING", so neither chunk holds a
  // whole match.
  const std::string split_a = kFind.substr(0, 10), split_b = kFind.substr(10);
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    size_t out_size;
    std::string expected;
  };
  const std::string big(300000, 'x');
  const Case cases[] = {
      {"two matches", {"a" + kFind + "b" + kFind + "c"}, 65536,
       "a1" + kReplaced + "b2" + kReplaced + "c"},
      {"split over chunks", {"a" + split_a, split_b + "b"}, 65536, "a1" + kReplaced + "b"},
      {"partial match then other", {split_a + "Z" + "tail"}, 65536, split_a + "Ztail"},
      // The second R breaks the one-byte match and is not tried again.
      {"extra R before", {"R" + kFind}, 65536, "R" + kFind},
      {"partial match at the end", {"body " + split_a}, 65536, "body " + split_a},
      {"small output buffer", {kFind + kFind + kFind}, 7,
       "1" + kReplaced + "2" + kReplaced + "3" + kReplaced},
      {"body larger than the buffer", {big + kFind + big}, 65536, big + "1" + kReplaced + big},
      {"empty body", {}, 65536, ""},
  };
  for (const Case& c : cases) {
    const FilterRun run = Drive(FilterFor("http://tests/response_filter"), c.chunks, c.out_size);
    EXPECT_EQ(c.expected, run.output) << c.name;
  }
  // A match that may go on asks for more data.
  const FilterRun split = Drive(FilterFor("http://tests/response_filter"), {"a" + split_a, split_b}, 64);
  // One status for each chunk, however many calls a chunk took. The 32 output bytes fit the
  // 64-byte buffer, so the second chunk can be finished in its first call.
  ASSERT_EQ(2u, split.statuses.size());
  EXPECT_EQ(RESPONSE_FILTER_NEED_MORE_DATA, split.statuses[0]);
  EXPECT_EQ(RESPONSE_FILTER_DONE, split.statuses[1]);
}

// The test program has no "filter-url" switch: only the test page gets a
// filter.
TEST(ResponseFilterTest, OnlyTheTestPageIsFilteredWithoutTheSwitch) {
  EXPECT_TRUE(FilterFor("http://tests/response_filter"));
  EXPECT_TRUE(FilterFor("http://localhost:8000/response_filter.html?x"));
  EXPECT_FALSE(FilterFor("http://tests/other"));
  EXPECT_FALSE(FilterFor("http://example.com/response_filter"));
}

}  // namespace
