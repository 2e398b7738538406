#include "RZTJournal.h"

#include "../src/Journal.h"

namespace rzt {
namespace testing {

std::vector<std::string> JournalLines() { return Journal::Instance().Lines(); }

void ClearJournal() { Journal::Instance().Clear(); }

}  // namespace testing
}  // namespace rzt
