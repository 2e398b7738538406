// A paint-and-render round of the off-screen renderer (make the context
// current, upload the changed area, draw, present) for full frames and a
// 200 x 200 changed area, against a bare upload and draw of the same pixels.
// Presenting waits for the drawing to finish; the read-back for the window
// is measured separately.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSOpenGLPixelFormat.h"
#include "OpenGL/gl.h"
#include "OsrRenderer.h"

namespace {

constexpr int kChangedSide = 200;

// Holds the OpenGL context that both benchmarks draw with. If no pixel format is found, context
// stays null and each benchmark skips with an error.
struct Gl {
  Gl() {
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer,
                                                       NSOpenGLPFADepthSize, 32, 0};
    format = (new NSOpenGLPixelFormat)->initWithAttributes(attributes);
    if (format) context = (new NSOpenGLContext)->initWithFormat_shareContext(format, nullptr);
  }
  NSOpenGLPixelFormat* format = nullptr;
  NSOpenGLContext* context = nullptr;
};

// Created on first use and kept for the whole process, so creating the context is not part of a
// timed loop.
Gl& Shared() {
  static Gl gl;
  return gl;
}

// Gives one rectangle, either the whole frame or a centred square. At 1280 x 720 the square starts
// at (540, 260). Both sides must be at least kChangedSide, or the origin turns negative.
std::vector<CefRect> Changed(int width, int height, bool full) {
  if (full) return {CefRect(0, 0, width, height)};
  return {CefRect(width / 2 - kChangedSide / 2, height / 2 - kChangedSide / 2, kChangedSide,
                  kChangedSide)};
}

void RendererRound(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool full = state.range(2) != 0;
  const bool readback = state.range(3) != 0;
  NSOpenGLContext* context = Shared().context;
  if (context == nullptr) return state.SkipWithError("no OpenGL");
  // A class-wide switch, not one of this context, so it is turned back on after the loop for
  // whatever runs next.
  NSOpenGLContext::SetReadbackEnabled(readback);
  context->SetDrawableSize(width, height);
  std::vector<uint32_t> pixels(size_t(width) * height, 0xFF336699);
  client::OsrRenderer renderer{client::OsrRendererSettings()};
  const std::vector<CefRect> all = Changed(width, height, true);
  context->makeCurrentContext();
  // A full paint outside the timing, so that rounds with a small changed area update a frame that
  // is already whole.
  renderer.OnPaint(nullptr, PET_VIEW, all, pixels.data(), width, height);
  const std::vector<CefRect> rects = Changed(width, height, full);
  uint32_t shade = 0;
  for (auto _ : state) {
    // Alters the first pixel of the changed area so that no two successive rounds upload identical
    // data. For the centred square at 1280 x 720 the index is 260 * 1280 + 540 = 333340.
    pixels[size_t(rects[0].y) * width + rects[0].x] = ++shade;
    context->makeCurrentContext();
    renderer.OnPaint(nullptr, PET_VIEW, rects, pixels.data(), width, height);
    renderer.Render();
    // Leaves no context current, so the next round pays for making it current again.
    NSOpenGLContext::clearCurrentContext();
    context->flushBuffer();
  }
  // The loop ended with no current context, and OpenGL objects can only be released in a current
  // one.
  context->makeCurrentContext();
  renderer.Cleanup();
  NSOpenGLContext::clearCurrentContext();
  NSOpenGLContext::SetReadbackEnabled(true);
  // Counts the changed area only: 160,000 bytes a round for the square, against 3,686,400 for a
  // full 1280 x 720 frame.
  state.SetBytesProcessed(int64_t(state.iterations()) * rects[0].width * rects[0].height * 4);
}

// The least a frame costs: the same pixels uploaded and one textured quad.
void BareUploadAndDraw(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool full = state.range(2) != 0;
  NSOpenGLContext* context = Shared().context;
  if (context == nullptr) return state.SkipWithError("no OpenGL");
  context->SetDrawableSize(width, height);
  // Stays current for the whole run, so switching contexts is not in this floor.
  context->makeCurrentContext();
  std::vector<uint32_t> pixels(size_t(width) * height, 0xFF336699);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would be
  // incomplete and would not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  const CefRect r = Changed(width, height, full)[0];
  glViewport(0, 0, width, height);
  uint32_t shade = 0;
  for (auto _ : state) {
    pixels[size_t(r.y) * width + r.x] = ++shade;
    // These three let OpenGL pick the rectangle out of the full-width buffer: reading starts at
    // row r.y, pixel r.x, and steps a whole frame width per row, so no copy is needed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
    glEnable(GL_TEXTURE_2D);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glBegin(GL_QUADS);
    // Texture row 0 is the top of the image but OpenGL's y axis points up, so t = 1 goes with the
    // bottom edge.
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // Waits until the drawing is done; otherwise the loop would time little more than queuing the
    // commands.
    glFinish();
  }
  glDeleteTextures(1, &texture);
  NSOpenGLContext::clearCurrentContext();
  state.SetBytesProcessed(int64_t(state.iterations()) * r.width * r.height * 4);
}

// Registers 8 argument sets with the read-back and 4 without. The order has to match both the
// state.range indices and the names given to ArgNames.
void Sizes(benchmark::internal::Benchmark* bench, bool with_readback) {
  for (int full : {1, 0}) {
    for (auto size : {std::pair<int, int>{1280, 720}, std::pair<int, int>{1920, 1080}}) {
      if (with_readback) {
        for (int readback : {0, 1}) bench->Args({size.first, size.second, full, readback});
      } else {
        bench->Args({size.first, size.second, full});
      }
    }
  }
}

BENCHMARK(RendererRound)
    ->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, true); })
    ->ArgNames({"w", "h", "full", "readback"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BareUploadAndDraw)
    ->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, false); })
    ->ArgNames({"w", "h", "full"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
