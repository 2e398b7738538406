/*
 * Runs the demo room server as a child process whose standard output lands in a temporary file.
 * The constructor forks it, WaitForPort polls that file for the start line, and the destructor
 * stops and reaps the child before it removes the file.
 */
#include "DemoRoomProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rzt_test {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

DemoRoomProcess::DemoRoomProcess(const std::string& root) {
  char name[] = "/tmp/demo-room-out-XXXXXX";
  const int fd = mkstemp(name);
  output_ = name;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fd, STDOUT_FILENO);
    if (root.empty()) {
      execl(DEMO_ROOM_PROGRAM, DEMO_ROOM_PROGRAM, "--port", "0", static_cast<char*>(nullptr));
    } else {
      execl(DEMO_ROOM_PROGRAM, DEMO_ROOM_PROGRAM, "--port", "0", "--root", root.c_str(),
            static_cast<char*>(nullptr));
    }
    // Reached only when execl failed; _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  close(fd);
}

DemoRoomProcess::~DemoRoomProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unlink(output_.c_str());
}

std::string DemoRoomProcess::Output() const { return ReadWholeFile(output_); }

int DemoRoomProcess::WaitForPort() const {
  const std::string marker = "http://127.0.0.1:";
  for (int i = 0; i < 3000; ++i) {
    const std::string text = Output();
    const size_t at = text.find(marker);
    // The newline must be there too, or a half-written line could yield a port with digits
    // missing.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      return std::atoi(text.c_str() + at + marker.size());
    }
    usleep(10000);
  }
  return 0;
}

}  // namespace rzt_test
