// From start to the first frame on screen that shows the demo room's page:
// the program launched into the room on the web engine, beside a bare web
// view loading the same page. The screen is watched from outside both (see
// ScreenWatcher); the room bar's colour marks the page's content.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DemoRoomProcess.h"
#include "ScreenWatcher.h"

extern "C" char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The room bar in tools/demo_room/site/index.html.
constexpr uint32_t kRoomBar = 0x1d6fa5;

// A started program with a fresh HOME, ended and reaped on destruction.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& extra_env) {
    char home[] = "/tmp/vantir-first-paint-XXXXXX";
    home_ = mkdtemp(home) ? home : "";
    std::vector<std::string> env = {"HOME=" + home_};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).compare(0, 5, "HOME=") != 0) env.push_back(*e);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open((home_ + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      std::vector<char*> arg_ptrs, env_ptrs;
      for (auto& a : argv) arg_ptrs.push_back(&a[0]);
      for (auto& e : env) env_ptrs.push_back(&e[0]);
      arg_ptrs.push_back(nullptr);
      env_ptrs.push_back(nullptr);
      execve(program.c_str(), arg_ptrs.data(), env_ptrs.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!WaitExit(10000)) kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!home_.empty()) {
      const std::string remove = "rm -rf '" + home_ + "'";
      if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "left %s\n", home_.c_str());
    }
  }
  bool started() const { return pid_ > 0; }

 private:
  // Blocks on the process's descriptor until it ends.
  bool WaitExit(int timeout_ms) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) return false;
    pollfd entry = {fd, POLLIN, 0};
    const bool ended = poll(&entry, 1, timeout_ms) == 1;
    close(fd);
    return ended;
  }

  pid_t pid_ = -1;
  std::string home_;
};

struct Room {
  ~Room() {
    std::remove(("/tmp/" + user + "SHM").c_str());
    std::remove(("/tmp/" + user + "M").c_str());
  }
  rzt_test::DemoRoomProcess server;
  int port = server.WaitForPort();
  // A user of its own, so that the tile's shared files are no other run's.
  std::string user = "bench" + std::to_string(getpid());
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?user=" + user;
};

Room& GetRoom() {
  static Room room;
  return room;
}

std::string Launch(const std::string& url) {
  gchar* encoded = g_uri_escape_string(url.c_str(), nullptr, FALSE);
  const std::string launch = std::string("vantir://open?urlpath=") + encoded +
                             "&token=BenchT0ken&from=bench";
  g_free(encoded);
  return launch;
}

void FirstPaint(benchmark::State& state, const std::string& program,
                const std::vector<std::string>& args, const std::vector<std::string>& env) {
  ScreenWatcher watcher;
  if (!watcher.ok()) {
    state.SkipWithError("no display with the damage extension");
    return;
  }
  if (GetRoom().port == 0) {
    state.SkipWithError("the demo room did not start");
    return;
  }
  for (auto _ : state) {
    watcher.Drain();
    const Clock::time_point start = Clock::now();
    Child child(program, args, env);
    Clock::time_point shown;
    if (!child.started() ||
        !watcher.WaitForColour(kRoomBar, std::chrono::seconds(30), &shown)) {
      state.SkipWithError("the page never showed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
}

void BM_FirstPaintOfTheRoom(benchmark::State& state) {
  FirstPaint(state, VANTIR_PROGRAM, {Launch(GetRoom().url)},
             {"PLATFORM_UNATTENDED=1"});
}
BENCHMARK(BM_FirstPaintOfTheRoom)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstPaintOfABareWebView(benchmark::State& state) {
  FirstPaint(state, BARE_WEB_VIEW_PROGRAM, {GetRoom().url}, {});
}
BENCHMARK(BM_FirstPaintOfABareWebView)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
