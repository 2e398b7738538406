/*
 * Forwards to the process-wide journal and audio record, so engines in one process share what a
 * test reads or clears here.
 */
#include "RZTJournal.h"

#include "../src/AudioRecord.h"
#include "../src/Journal.h"

namespace rzt {
namespace testing {

std::vector<std::string> JournalLines() { return Journal::Instance().Lines(); }

void ClearJournal() { Journal::Instance().Clear(); }

std::vector<int16_t> PushedSamples(int stream_id) {
  return AudioRecord::Instance().Samples(stream_id);
}

void ClearPushedSamples() { AudioRecord::Instance().Clear(); }

}  // namespace testing
}  // namespace rzt
