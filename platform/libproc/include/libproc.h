// The process table as the system library reports it: every process's id
// and, per process, its short command name and state. Read from /proc.
#pragma once

#include <stdint.h>

#define MAXCOMLEN 16
#define PROC_PIDTBSDINFO 3

// States of pbi_status.
#define SIDL 1
#define SRUN 2
#define SSLEEP 3
#define SSTOP 4
#define SZOMB 5

struct proc_bsdinfo {
  uint32_t pbi_flags;
  uint32_t pbi_status;
  uint32_t pbi_pid;
  uint32_t pbi_ppid;
  char pbi_comm[MAXCOMLEN];      // the short command name, NUL-terminated
  char pbi_name[2 * MAXCOMLEN];  // the same here
};

// With a null buffer, about how many processes there are; otherwise fills
// `buffer` (of `buffersize` bytes) with process ids and returns how many it
// wrote. -1 when the table cannot be read.
int proc_listallpids(void* buffer, int buffersize);

// PROC_PIDTBSDINFO into `buffer`: the bytes written (sizeof proc_bsdinfo),
// or 0 for a process that is gone, another flavour, or a short buffer.
int proc_pidinfo(int pid, int flavor, uint64_t arg, void* buffer, int buffersize);
