#include "response_filter_test.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ClientSwitches.h"
#include "include/cef_command_line.h"
#include "test_runner.h"

namespace client {
namespace response_filter_test {

namespace {

const char kTestUrlPath[] = "/response_filter";
const char kFindString[] = "REPLACE_THIS_STRING";
const char kReplaceString[] = "This is the replaced string!";
const size_t kFindLength = sizeof(kFindString) - 1;
// The growth of ten replacements, each with room for its counter.
const size_t kOverflowReserve = (sizeof(kReplaceString) - 1 - kFindLength + 3) * 10;

// Replaces every whole find string by a numbered replacement, streaming:
// a match may span calls, and what does not fit the output waits for the
// next call. A call with no input ends the body: the partial match left is
// written out, and the filter is done once nothing waits.
class FindReplaceResponseFilter : public CefResponseFilter {
 public:
  bool InitFilter() override {
    overflow_reserve_ = kOverflowReserve;
    return true;
  }

  FilterStatus Filter(void* data_in, size_t data_in_size, size_t& data_in_read, void* data_out,
                      size_t data_out_size, size_t& data_out_written) override {
    data_in_read = data_in_size;
    data_out_written = 0;
    char* cursor = static_cast<char*>(data_out);
    std::string pending;
    pending.swap(overflow_);
    const size_t expected = data_in_size + overflow_reserve_ + pending.size();
    if (expected > data_out_size) overflow_.reserve(expected - data_out_size);
    Write(pending.data(), pending.size(), cursor, data_out_size, data_out_written);

    const char* input = static_cast<const char*>(data_in);
    for (size_t i = 0; i < data_in_size; ++i) {
      if (input[i] == kFindString[match_length_]) {
        if (++match_length_ == kFindLength) {
          const std::string replacement =
              std::to_string(++replacements_) + ". " + kReplaceString;
          Write(replacement.data(), replacement.size(), cursor, data_out_size, data_out_written);
          match_length_ = 0;
        }
        continue;
      }
      FlushPartialMatch(cursor, data_out_size, data_out_written);
      Write(&input[i], 1, cursor, data_out_size, data_out_written);
    }
    if (data_in_size == 0) {
      FlushPartialMatch(cursor, data_out_size, data_out_written);
      return overflow_.empty() ? RESPONSE_FILTER_DONE : RESPONSE_FILTER_NEED_MORE_DATA;
    }
    return match_length_ == 0 ? RESPONSE_FILTER_DONE : RESPONSE_FILTER_NEED_MORE_DATA;
  }

 private:
  void FlushPartialMatch(char*& cursor, size_t size, size_t& written) {
    if (match_length_ == 0) return;
    Write(kFindString, match_length_, cursor, size, written);
    match_length_ = 0;
  }

  void Write(const char* bytes, size_t size, char*& cursor, size_t out_size, size_t& written) {
    const size_t fits = std::min(out_size - written, size);
    if (fits > 0) {
      std::memcpy(cursor, bytes, fits);
      cursor += fits;
      written += fits;
    }
    if (fits < size) overflow_.append(bytes + fits, size - fits);
  }

  size_t match_length_ = 0;
  size_t overflow_reserve_ = 0;
  std::string overflow_;
  size_t replacements_ = 0;

  IMPLEMENT_REFCOUNTING(FindReplaceResponseFilter);
};

// Hands the body on unchanged; takes only as much input as fits the output,
// so the framework offers the rest again.
class PassThruResponseFilter : public CefResponseFilter {
 public:
  bool InitFilter() override { return true; }

  FilterStatus Filter(void* data_in, size_t data_in_size, size_t& data_in_read, void* data_out,
                      size_t data_out_size, size_t& data_out_written) override {
    const size_t count = std::min(data_in_size, data_out_size);
    if (count > 0) std::memcpy(data_out, data_in, count);
    data_in_read = count;
    data_out_written = count;
    return RESPONSE_FILTER_DONE;
  }

 private:
  IMPLEMENT_REFCOUNTING(PassThruResponseFilter);
};

}  // namespace

CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                       CefRefPtr<CefRequest> request,
                                                       CefRefPtr<CefResponse>) {
  if (!request) return nullptr;
  const std::string url = request->GetURL().ToString();
  if (test_runner::IsTestURL(url, kTestUrlPath)) return new FindReplaceResponseFilter();
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  if (command_line && command_line->HasSwitch(switches::kFilterURL)) {
    const std::string prefix = command_line->GetSwitchValue(switches::kFilterURL).ToString();
    if (url.compare(0, prefix.size(), prefix) == 0) return new PassThruResponseFilter();
  }
  return nullptr;
}

}  // namespace response_filter_test
}  // namespace client
