/*
 * Answers process queries from the text files under /proc. Listing collects the numeric directory
 * names, while a lookup joins the comm and stat files of one process into a zeroed record. Nothing
 * is cached, so a process may end between being listed and being looked up, and the lookup then
 * returns 0.
 */
#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "libproc.h"

namespace {

std::vector<int> ListPids() {
  std::vector<int> pids;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return pids;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // The whole name must be a number: "123" is taken, while "self" and "12a" are skipped.
    if (end != entry->d_name && *end == '\0' && pid > 0) pids.push_back(static_cast<int>(pid));
  }
  closedir(dir);
  return pids;
}

uint32_t StatusOf(char state) {
  switch (state) {
    case 'R':
      return SRUN;
    case 'Z':
    case 'X':
      return SZOMB;
    case 'T':
    case 't':
      return SSTOP;
    default:
      return SSLEEP;
  }
}

// "pid (comm) state ppid ..."; the name may itself hold ") ".
bool ReadStat(int pid, char* state, uint32_t* ppid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  // Searching from the end copes with a name that holds a bracket. In "7 (a) b) S 1" the last ")"
  // is at index 7, the state at 9 and the parent id starts at 11.
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 4 > line.size()) return false;
  *state = line[close + 2];
  *ppid = static_cast<uint32_t>(std::strtoul(line.c_str() + close + 4, nullptr, 10));
  return true;
}

}  // namespace

int proc_listallpids(void* buffer, int buffersize) {
  // ListPids returns an empty list when /proc cannot be opened, so this separate attempt is what
  // tells failure (-1) from no processes.
  DIR* probe = opendir("/proc");
  if (probe == nullptr) return -1;
  closedir(probe);
  const std::vector<int> pids = ListPids();
  if (buffer == nullptr) return static_cast<int>(pids.size());
  // Counts whole ids only: 10 bytes hold two 4-byte ids. A negative size counts as no room.
  const size_t room = buffersize > 0 ? static_cast<size_t>(buffersize) / sizeof(int) : 0;
  const size_t count = pids.size() < room ? pids.size() : room;
  std::memcpy(buffer, pids.data(), count * sizeof(int));
  return static_cast<int>(count);
}

int proc_pidinfo(int pid, int flavor, uint64_t, void* buffer, int buffersize) {
  if (flavor != PROC_PIDTBSDINFO || buffer == nullptr || pid <= 0 ||
      buffersize < static_cast<int>(sizeof(proc_bsdinfo)))
    return 0;
  std::ifstream comm_file("/proc/" + std::to_string(pid) + "/comm");
  std::string comm;
  if (!std::getline(comm_file, comm)) return 0;
  char state = 'S';
  uint32_t ppid = 0;
  if (!ReadStat(pid, &state, &ppid)) return 0;
  proc_bsdinfo info;
  // Besides clearing pbi_flags, the zeroes terminate both names, since each strncpy below stops
  // one byte short of its array.
  std::memset(&info, 0, sizeof(info));
  info.pbi_pid = static_cast<uint32_t>(pid);
  info.pbi_ppid = ppid;
  info.pbi_status = StatusOf(state);
  std::strncpy(info.pbi_comm, comm.c_str(), MAXCOMLEN - 1);
  std::strncpy(info.pbi_name, comm.c_str(), 2 * MAXCOMLEN - 1);
  std::memcpy(buffer, &info, sizeof(info));
  return static_cast<int>(sizeof(info));
}
