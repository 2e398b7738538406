// Test access to the engine's journal, for programs that link the engine
// statically (target rzt_testing).
#ifndef RZT_TESTING_RZT_JOURNAL_H_
#define RZT_TESTING_RZT_JOURNAL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace rzt {
namespace testing {

// Every call the engines of this process received, in order, one line each:
// the operation's name, then its arguments ("SetOption 32").
std::vector<std::string> JournalLines();
void ClearJournal();

// The samples pushed for a stream so far (interleaved, as pushed).
std::vector<int16_t> PushedSamples(int stream_id);
void ClearPushedSamples();

}  // namespace testing
}  // namespace rzt

#endif  // RZT_TESTING_RZT_JOURNAL_H_
