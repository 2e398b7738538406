// The process table: this process and a zombie child by their short names
// and states.
#include <libproc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

// The first call only asks how many processes there are; 64 spare slots leave room for some that
// start before the second call fills the list.
bool Listed(int pid) {
  std::vector<int> pids(static_cast<size_t>(proc_listallpids(nullptr, 0)) + 64);
  const int count = proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(int)));
  for (int i = 0; i < count; ++i)
    if (pids[i] == pid) return true;
  return false;
}

TEST(ProcessTableTest, ProcessesByShortNameAndState) {
  EXPECT_GT(proc_listallpids(nullptr, 0), 0);
  EXPECT_TRUE(Listed(getpid()));

  const pid_t child = fork();
  if (child == 0) {
    // The child renames itself before it ends, so the name expected below can only come from the
    // child's own entry.
    prctl(PR_SET_NAME, "dwlUpdater", 0, 0, 0);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  proc_bsdinfo info;
  // Not yet reaped: a zombie that still carries its name.
  ASSERT_TRUE([&] {
    // Waits up to 250 times 20 ms, five seconds, for the child to end. The expectations that
    // follow read what the last successful call left in info.
    for (int i = 0; i < 250; ++i) {
      if (proc_pidinfo(child, PROC_PIDTBSDINFO, 0, &info, sizeof(info)) == sizeof(info) &&
          info.pbi_status == SZOMB)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }());
  EXPECT_STREQ("dwlUpdater", info.pbi_comm);
  EXPECT_EQ(static_cast<uint32_t>(getpid()), info.pbi_ppid);
  EXPECT_TRUE(Listed(child));
  // Reaping removes the zombie, so the same query now finds nothing. The checks on the child's
  // entry must come before this.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(0, proc_pidinfo(child, PROC_PIDTBSDINFO, 0, &info, sizeof(info)));
  // A buffer one byte too small gives 0, not a partly filled structure.
  EXPECT_EQ(0, proc_pidinfo(getpid(), PROC_PIDTBSDINFO, 0, &info, sizeof(info) - 1));
  EXPECT_EQ(0, proc_pidinfo(getpid(), 99, 0, &info, sizeof(info)));
}

}  // namespace
