/*
 * Runs the cookie tool as a child process and returns its exit code with everything it wrote to
 * standard output and standard error, joined in one pipe. The parent reads to end of file before
 * it waits, since a child blocked on a full pipe would never exit.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "ServicesTestSupport.h"

namespace services_test {

ToolRun RunCookieTool(const std::vector<std::string>& args, int umask_value) {
  ToolRun run;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return run;
  std::vector<char*> argv;
  std::string tool = COOKIE_TOOL_PATH;
  argv.push_back(&tool[0]);
  // execv wants writable strings, and argv points into these copies, so the vector must not change
  // afterwards.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(&arg[0]);
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (umask_value >= 0) umask(static_cast<mode_t>(umask_value));
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and buffers inherited from the
    // parent.
    _exit(127);
  }
  // The parent's own write end would keep the read loop from ever seeing end of file.
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipe_fds[0], buffer, sizeof(buffer))) > 0) run.output.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

}  // namespace services_test
