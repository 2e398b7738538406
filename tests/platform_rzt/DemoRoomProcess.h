// The demo room server started for a test on a free port, its output going
// to a file that the test reads.
#ifndef TESTS_PLATFORM_RZT_DEMO_ROOM_PROCESS_H_
#define TESTS_PLATFORM_RZT_DEMO_ROOM_PROCESS_H_

#include <sys/types.h>

#include <string>

namespace rzt_test {

class DemoRoomProcess {
 public:
  // `root`: the folder it serves instead of the demo site.
  explicit DemoRoomProcess(const std::string& root = std::string());
  ~DemoRoomProcess();
  DemoRoomProcess(const DemoRoomProcess&) = delete;
  DemoRoomProcess& operator=(const DemoRoomProcess&) = delete;

  std::string Output() const;
  // The port from the start line, polling until it is written; 0 when the
  // server did not start.
  int WaitForPort() const;

 private:
  pid_t pid_ = -1;
  std::string output_;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace rzt_test

#endif  // TESTS_PLATFORM_RZT_DEMO_ROOM_PROCESS_H_
