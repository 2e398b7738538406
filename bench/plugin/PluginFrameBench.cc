// Cost per frame of the video plug-in's frame path (read under the shared
// mutex, convert, fit, draw into the 2D context), beside libyuv's
// conversion and scaling alone, with the allocations each frame makes.
// "vs_libyuv" is the frame path's time over libyuv's, both timed in turn
// within the same iterations. Two of the path's steps that libyuv alone does
// not take are shown on the same scale: "zero_fill" (making the zeroed image)
// and "opaque_pass" (setting alpha after a scaling, timed on libyuv's own
// output). What vs_libyuv has beyond 1 + zero_fill + opaque_pass is the
// rest of the path against the same conversion and scaling.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FrameConversion.h"
#include "FrameData.h"
#include "FrameProducer.h"
#include "SharedFrameLayout.h"
#include "ppapi/cpp/graphics_2d.h"
#include "ppapi/cpp/image_data.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* at, size_t size);
extern "C" void __libc_free(void* at);

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};

void Count() {
  if (g_counting.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Every allocation of the process passes here, libraries' included.
extern "C" void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* at, size_t size) {
  Count();
  return __libc_realloc(at, size);
}
extern "C" void free(void* at) { __libc_free(at); }

namespace {

struct Size {
  int w, h;
};

// A producer's region with one frame in it and a mutex prepared as the
// plug-in prepares it.
class Region {
 public:
  Region(int w, int h) : user_("vbench" + std::to_string(getpid())), producer_(user_) {
    producer_.Open(nullptr);
    mutex_ = OpenMutex();
    producer_.WriteFrame(frame_producer::MakeTestFrame(w, h, 3));
  }
  ~Region() {
    unlink(("/tmp/" + user_ + "SHM").c_str());
    unlink(("/tmp/" + user_ + "M").c_str());
  }
  uint8_t* data() { return producer_.region(); }
  pthread_mutex_t* mutex() { return mutex_; }

 private:
  pthread_mutex_t* OpenMutex() {
    // A second mapping of the producer's mutex file, prepared as the plug-in does.
    FILE* file = std::fopen(("/tmp/" + user_ + "M").c_str(), "r+");
    void* at = mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file), 0);
    std::fclose(file);
    auto* mutex = static_cast<pthread_mutex_t*>(at);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(mutex, &attributes);
    __atomic_store_n(reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(at) +
                                                 shared_frame::kMutexReadyOffset),
                     shared_frame::kMutexReadyMagic, __ATOMIC_RELEASE);
    return mutex;
  }

  std::string user_;
  frame_producer::FrameProducer producer_;
  pthread_mutex_t* mutex_ = nullptr;
};

const Size kFrames[] = {{640, 360}, {1280, 720}, {1920, 1080}};
const Size kViews[] = {{320, 180}, {640, 360}, {1280, 720}, {400, 400}};

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// libyuv alone on the same frame: the conversion, and one box scaling onto
// what the view shows of it (the fitted rectangle, or the crop over the
// whole view).
class LibyuvReference {
 public:
  LibyuvReference(const Size& frame, const Size& view, bool clip)
      : frame_(frame), i420_(frame_producer::MakeTestFrame(frame.w, frame.h, 3)),
        argb_(size_t(frame.w) * frame.h * 4), out_(size_t(view.w) * view.h * 4) {
    if (clip) {
      const bool wider = int64_t{view.h} * frame.w < int64_t{view.w} * frame.h;
      from_ = wider ? Size{frame.w, int(int64_t{view.h} * frame.w / view.w)}
                    : Size{int(int64_t{view.w} * frame.h / view.h), frame.h};
      to_ = view;
    } else {
      from_ = frame;
      const bool wider = int64_t{frame.w} * view.h < int64_t{frame.h} * view.w;
      to_ = wider ? Size{int(int64_t{frame.w} * view.h / frame.h), view.h}
                  : Size{view.w, int(int64_t{frame.h} * view.w / frame.w)};
    }
  }

  // Microseconds of one pass.
  double Run() {
    const Clock::time_point start = Clock::now();
    libyuv::I420ToARGB(i420_.y.data(), i420_.y_stride(), i420_.u.data(), i420_.uv_stride(),
                       i420_.v.data(), i420_.uv_stride(), argb_.data(), frame_.w * 4, frame_.w,
                       frame_.h);
    libyuv::ARGBScale(argb_.data(), frame_.w * 4, from_.w, from_.h, out_.data(), to_.w * 4,
                      to_.w, to_.h, libyuv::kFilterBox);
    benchmark::DoNotOptimize(out_.data());
    return Microseconds(start, Clock::now());
  }

  // Microseconds of the alpha pass the frame path makes after a scaling
  // (none at 1:1), on the output Run just left.
  double OpaquePass() {
    if (from_.w == to_.w && from_.h == to_.h) return 0;
    if (opaque_row_.size() < size_t(to_.w)) opaque_row_.assign(size_t(to_.w), 255);
    const Clock::time_point start = Clock::now();
    libyuv::ARGBCopyYToAlpha(opaque_row_.data(), 0, out_.data(), to_.w * 4, to_.w, to_.h);
    benchmark::DoNotOptimize(out_.data());
    return Microseconds(start, Clock::now());
  }

 private:
  Size frame_;
  frame_producer::I420Frame i420_;
  std::vector<uint8_t> argb_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> opaque_row_;
  Size from_{0, 0};
  Size to_{0, 0};
};

// One frame as the play thread and the draw step handle it.
void PluginFrame(benchmark::State& state) {
  const Size frame = kFrames[state.range(0)];
  const Size view = kViews[state.range(1)];
  const bool clip = state.range(2) != 0;
  Region region(frame.w, frame.h);
  FrameData source;
  source.owns = false;
  FrameData display;
  pp::Graphics2D context(pp::InstanceHandle(1), pp::Size(view.w, view.h), true);
  LibyuvReference reference(frame, view, clip);
  uint64_t frames = 0;
  uint64_t allocations = 0;
  double plugin_us = 0;
  double libyuv_us = 0;
  double zero_fill_us = 0;
  double opaque_us = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool counted = frames > 2;  // after the sizes have settled
    if (counted) g_counting = true;
    const uint64_t before = g_allocations.load();
    pthread_mutex_lock(region.mutex());
    const shared_frame::Header header = shared_frame::ReadHeader(region.data());
    source.width = header.width;
    source.height = header.height;
    source.y_stride = header.y_stride;
    source.u_stride = header.u_stride;
    source.v_stride = header.v_stride;
    source.data = region.data() + shared_frame::kHeaderSize;
    frame_conversion::ConvertI420(source, shared_frame::kHeaderSize, shared_frame::kRegionSize,
                                  false, &display);
    pthread_mutex_unlock(region.mutex());
    const Clock::time_point zero_start = Clock::now();
    pp::ImageData image(pp::InstanceHandle(1), PP_IMAGEDATAFORMAT_BGRA_PREMUL,
                        pp::Size(view.w, view.h), true);
    zero_fill_us += Microseconds(zero_start, Clock::now());
    uint8_t* pixels = static_cast<uint8_t*>(image.data());
    if (clip)
      frame_conversion::ScaleToFitWithClip(pixels, view.w, view.h, display.data, display.width,
                                           display.height);
    else
      frame_conversion::ScaleToFit(pixels, view.w, view.h, display.data, display.width,
                                   display.height);
    frame_conversion::DrawBorder(pixels, view.w, view.h);
    context.PaintImageData(image, pp::Point(0, 0));
    benchmark::DoNotOptimize(pixels);
    g_counting = false;
    if (counted) allocations += g_allocations.load() - before;
    ++frames;
    plugin_us += Microseconds(start, Clock::now());
    // Beside each frame, so that both see the same load on the machine.
    state.PauseTiming();
    libyuv_us += reference.Run();
    opaque_us += reference.OpaquePass();
    state.ResumeTiming();
  }
  const auto share = [libyuv_us](double us) {
    return benchmark::Counter(libyuv_us > 0 ? us / libyuv_us : 0);
  };
  state.counters["vs_libyuv"] = share(plugin_us);
  state.counters["zero_fill"] = share(zero_fill_us);
  state.counters["opaque_pass"] = share(opaque_us);
  const uint64_t counted_frames = frames > 3 ? frames - 3 : 1;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(allocations) / double(counted_frames));
  state.SetLabel(std::to_string(frame.w) + "x" + std::to_string(frame.h) + " -> " +
                 std::to_string(view.w) + "x" + std::to_string(view.h) + (clip ? " clip" : ""));
}

void LibyuvConvert(benchmark::State& state) {
  const Size frame = kFrames[state.range(0)];
  const frame_producer::I420Frame i420 = frame_producer::MakeTestFrame(frame.w, frame.h, 3);
  std::vector<uint8_t> argb(size_t(frame.w) * frame.h * 4);
  for (auto _ : state) {
    libyuv::I420ToARGB(i420.y.data(), i420.y_stride(), i420.u.data(), i420.uv_stride(),
                       i420.v.data(), i420.uv_stride(), argb.data(), frame.w * 4, frame.w,
                       frame.h);
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetLabel(std::to_string(frame.w) + "x" + std::to_string(frame.h));
}

void LibyuvScale(benchmark::State& state) {
  const Size frame = kFrames[state.range(0)];
  const Size view = kViews[state.range(1)];
  std::vector<uint8_t> argb(size_t(frame.w) * frame.h * 4, 128);
  std::vector<uint8_t> out(size_t(view.w) * view.h * 4);
  for (auto _ : state) {
    libyuv::ARGBScale(argb.data(), frame.w * 4, frame.w, frame.h, out.data(), view.w * 4, view.w,
                      view.h, libyuv::kFilterBox);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::to_string(frame.w) + "x" + std::to_string(frame.h) + " -> " +
                 std::to_string(view.w) + "x" + std::to_string(view.h));
}

void FrameAndViewArgs(benchmark::internal::Benchmark* bench) {
  for (int f = 0; f < 3; ++f)
    for (int v = 0; v < 3; ++v) bench->Args({f, v, 0});
  for (int f = 0; f < 3; ++f) bench->Args({f, 3, 1});
}

void ScaleArgs(benchmark::internal::Benchmark* bench) {
  for (int f = 0; f < 3; ++f)
    for (int v = 0; v < 3; ++v) bench->Args({f, v});
}

BENCHMARK(PluginFrame)->Apply(FrameAndViewArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibyuvConvert)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibyuvScale)->Apply(ScaleArgs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
