// frame_producer --user NAME [--width W] [--height H] [--fps N] [--frames N]
// Fills the user's shared region with moving test frames. --frames 0 (the
// default) runs until interrupted.
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "FrameProducer.h"

namespace {

// The handler does nothing but set this flag, the kind of access the standard allows in a signal
// handler; the loops in main poll it.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

struct Options {
  std::string user;
  long width = 640;
  long height = 360;
  long fps = 30;
  long frames = 0;
};

// Writes *out only on success, so a refused value leaves the default in place. The check of *end
// refuses trailing text such as "30x", and errno catches values too big for a long.
bool ParseNumber(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || !end || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

int Usage(const char* error) {
  if (error) std::fprintf(stderr, "frame_producer: %s\n", error);
  std::fprintf(stderr,
               "usage: frame_producer --user NAME [--width W] [--height H] [--fps N] "
               "[--frames N]\n");
  return 2;
}

bool Parse(int argc, char** argv, Options* options, const char** error) {
  struct NumberOption {
    const char* name;
    long low, high;
    long* target;
  };
  // Each row ties an option to its inclusive range and target, so a new numeric option needs just
  // a field and a row. The low bound of 1 for --fps keeps main from dividing by zero.
  const NumberOption numbers[] = {{"--width", 2, 4096, &options->width},
                                  {"--height", 2, 4096, &options->height},
                                  {"--fps", 1, 240, &options->fps},
                                  {"--frames", 0, 100000000, &options->frames}};
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    // Arguments are taken in pairs, so this comes before the name is looked at.
    if (i + 1 >= argc) {
      *error = "every option needs a value";
      return false;
    }
    const char* value = argv[++i];
    if (std::strcmp(name, "--user") == 0) {
      options->user = value;
      continue;
    }
    bool known = false;
    for (const NumberOption& number : numbers) {
      if (std::strcmp(name, number.name) != 0) continue;
      known = true;
      if (!ParseNumber(value, number.low, number.high, number.target)) {
        *error = "a number is out of range";
        return false;
      }
    }
    if (!known) {
      *error = "unknown option";
      return false;
    }
  }
  // Also catches a missing --user, since an empty name is not valid.
  if (!frame_producer::IsValidUser(options->user)) {
    *error = "--user must be letters, digits, '-' or '_'";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const char* error = nullptr;
  if (!Parse(argc, argv, &options, &error)) return Usage(error);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  frame_producer::FrameProducer producer(options.user);
  std::string open_error;
  if (!producer.Open(&open_error)) {
    std::fprintf(stderr, "frame_producer: %s\n", open_error.c_str());
    return 1;
  }
  std::printf("frame_producer: waiting for the plug-in to prepare /tmp/%sM\n",
              options.user.c_str());
  std::fflush(stdout);
  // Waits in slices of 200 ms so that a signal is noticed soon. After a stop here the frame loop
  // does not run and the program still returns 0.
  while (!g_stop && !producer.WaitForMutex(200)) {
  }
  // Whole microseconds: 30 fps gives 33333.
  const auto period = std::chrono::microseconds(1000000 / options.fps);
  auto next = std::chrono::steady_clock::now();
  for (long index = 0; !g_stop && (options.frames == 0 || index < options.frames); ++index) {
    const frame_producer::I420Frame frame = frame_producer::MakeTestFrame(
        static_cast<int>(options.width), static_cast<int>(options.height), static_cast<int>(index));
    // A size that Parse accepts may still not fit: 4096x4096 needs 24 MiB of planes, and the
    // region has 8.
    if (!producer.WriteFrame(frame)) {
      std::fprintf(stderr, "frame_producer: frame %ld not written\n", index);
      return 1;
    }
    // Steps from the planned time, not from now, so the time spent on a frame does not add up as
    // drift. When late, sleep_until returns at once and the loop catches up.
    next += period;
    std::this_thread::sleep_until(next);
  }
  std::printf("frame_producer: done\n");
  return 0;
}
