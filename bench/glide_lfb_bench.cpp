// Glide's linear frame buffer: microseconds per read lock (the buffer scaled
// down into the guest's 640 x 480) and per write unlock (the written pixels
// scaled up) at scales 1, 3 and 6, with nothing written, a 2D layer of a bar
// and a pointer, and the whole screen written; by the processor and through
// the graphics card's framebuffers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "glide_bench_machine.h"
#include "host/glide/glide_lfb.h"

namespace recomp {
namespace {

constexpr u32 record = 0x300000;

enum Layer : int { nothing = 0, bar_and_pointer = 1, whole_screen = 2 };

// Args: scale, threads.
void BM_LfbReadLock(benchmark::State& state) {
  bench::GlideBenchMachine g(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)));
  for (auto _ : state) {
    g.call("_grLfbLock@24", {0, 1, 0, 0, 0, record});
    benchmark::DoNotOptimize(g.c.memory[g.machine.glide->lfb_address]);
  }
}
BENCHMARK(BM_LfbReadLock)
    ->ArgsProduct({{1, 3, 6}, {1}})
    ->ArgNames({"scale", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The game's 2D layer at the guest buffer after a write lock.
void draw_layer(u8* guest, Layer layer) {
  const auto put_rows = [&](std::size_t top, std::size_t rows, std::size_t left, std::size_t width) {
    for (std::size_t y = top; y < top + rows; ++y)
      for (std::size_t x = left; x < left + width; ++x) {
        const u16 p = static_cast<u16>((x * 7 + y) & 0xF7FF);
        std::memcpy(guest + 2 * (y * 640 + x), &p, 2);
      }
  };
  if (layer == bar_and_pointer) {
    put_rows(416, 64, 0, 640);  // a control bar
    put_rows(200, 32, 300, 32);  // the pointer
  } else if (layer == whole_screen) {
    put_rows(0, 480, 0, 640);
  }
}

// Args: scale, layer, threads.
void BM_LfbWriteUnlock(benchmark::State& state) {
  bench::GlideBenchMachine g(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(2)));
  g.call("_grLfbLock@24", {1, 1, 0, 0, 0, record});
  draw_layer(g.c.memory + g.machine.glide->lfb_address, static_cast<Layer>(state.range(1)));
  for (auto _ : state) {
    g.call("_grLfbUnlock@8", {1, 1});
    benchmark::DoNotOptimize(g.machine.glide->colour[0].data());
  }
}
BENCHMARK(BM_LfbWriteUnlock)
    ->ArgsProduct({{1, 3, 6}, {nothing, bar_and_pointer, whole_screen}, {1, 4}})
    ->ArgNames({"scale", "layer", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

#ifdef KOLV_BENCH_EGL
// The graphics card's read-back (a blit and a pixel read) and write (an
// upload and a keyed draw), each finished by a one-pixel read. Args: scale,
// layer (for the write; -1 for the read).
void BM_LfbGl(benchmark::State& state) {
  bench::GlideGlBench b(static_cast<u32>(state.range(0)));
  if (!b.renderer) return state.SkipWithError(b.error.c_str());
  std::vector<u16> guest(640 * 480, lfb_key_colour);
  u8* bytes = reinterpret_cast<u8*>(guest.data());
  const bool reading = state.range(1) < 0;
  if (!reading) draw_layer(bytes, static_cast<Layer>(state.range(1)));
  for (auto _ : state) {
    if (reading) {
      read_lfb_gl(*b.renderer, 0, bytes);
    } else {
      draw_lfb_gl(*b.renderer, 0, bytes);
      b.finish(0);
    }
    benchmark::DoNotOptimize(guest.data());
  }
}
BENCHMARK(BM_LfbGl)
    ->ArgsProduct({{1, 3, 6}, {-1, nothing, bar_and_pointer, whole_screen}})
    ->ArgNames({"scale", "layer"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace recomp
