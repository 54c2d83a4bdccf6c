// The processor rasteriser's fill rate on recorded queues (meshes covering
// the screen three times over) at scales 1, 3 and 6 on 1 to 16 threads:
// plain opaque texturing (the shortcut), the general path with combine,
// blending and fog, and depth-tested texturing; the same frames through the
// OpenGL path; small triangles; clears; and the machine's memory bandwidth
// as the limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "glide_bench_machine.h"
#include "host/machine_state.h"
#include "raster_scenes.h"

namespace recomp {
namespace {

using testing::RasterFrame;

constexpr std::size_t layers = 3;

enum Kind : int { shortcut = 0, general = 1, depth_tested = 2 };

RasterState scene_state(Kind kind) {
  std::mt19937 rng(5);
  RasterState s;
  s.render = kind == shortcut  ? testing::opaque_texturing()
             : kind == general ? testing::blended_fogged_texturing()
                               : testing::depth_tested_texturing();
  s.texture = testing::random_texture(rng, 256, kind == general);
  return s;
}

void pixel_rate(benchmark::State& state, double pixels_per_iteration) {
  state.counters["Mpixel/s"] = benchmark::Counter(pixels_per_iteration * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

// Args: kind, scale, threads.
void BM_FillRate(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const auto scale = static_cast<u32>(state.range(1));
  WorkerPool pool = spawn_worker_pool(static_cast<std::size_t>(state.range(2)));
  RasterFrame frame = testing::make_raster_frame(scale, 0x202020, INFINITY);
  const DrawQueue recorded = testing::screen_mesh(scene_state(kind), 32, 24, layers);
  for (auto _ : state) {
    DrawQueue queue = recorded;
    if (kind == depth_tested) std::fill(frame.depth.begin(), frame.depth.end(), INFINITY);
    testing::draw_queue(frame, queue, pool);
    benchmark::DoNotOptimize(frame.colour.data());
  }
  pixel_rate(state, static_cast<double>(frame.width * frame.height * layers));
}
BENCHMARK(BM_FillRate)
    ->ArgsProduct({{shortcut, general, depth_tested}, {1, 3, 6}, {1, 2, 4, 8, 16}})
    ->ArgNames({"kind", "scale", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#ifdef KOLV_BENCH_EGL
// The same recorded frames drawn by the graphics card's path on the
// machine's OpenGL (Mesa's llvmpipe here), each ended by a one-pixel read so
// that the drawing is finished. Args: kind, scale.
void BM_FillRateGl(benchmark::State& state) {
  bench::GlideGlBench b(static_cast<u32>(state.range(1)));
  if (!b.renderer) return state.SkipWithError(b.error.c_str());
  const DrawQueue recorded = testing::screen_mesh(scene_state(static_cast<Kind>(state.range(0))), 32, 24, layers);
  for (auto _ : state) {
    clear_glide_buffer_gl(*b.renderer, 0, true, 0x202020, true, 0.0f);
    draw_glide_batches_gl(*b.renderer, 0, recorded);
    b.finish(0);
  }
  pixel_rate(state, static_cast<double>(b.renderer->width) * b.renderer->height * layers);
}
BENCHMARK(BM_FillRateGl)
    ->ArgsProduct({{shortcut, general, depth_tested}, {1, 3, 6}})
    ->ArgNames({"kind", "scale"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#endif

// Triangles of about 4 x 4 pixels at scale 3 (game coordinates 1.5 apart),
// general path, spread over the screen. Arg: threads.
void BM_SmallTriangles(benchmark::State& state) {
  WorkerPool pool = spawn_worker_pool(static_cast<std::size_t>(state.range(0)));
  RasterFrame frame = testing::make_raster_frame(3, 0x202020, INFINITY);
  DrawQueue recorded;
  recorded.states.push_back(scene_state(general));
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> x(0.0f, 638.0f), y(0.0f, 478.0f);
  for (int i = 0; i < 20000; ++i) {
    const float px = x(rng), py = y(rng);
    recorded.triangles.push_back({0,
                                  {testing::raster_vertex(px, py, 200, 100, 50, 128, 1, 0, 0),
                                   testing::raster_vertex(px + 1.5f, py, 200, 100, 50, 128, 1, 16, 0),
                                   testing::raster_vertex(px, py + 1.5f, 200, 100, 50, 128, 1, 0, 16)}});
  }
  for (auto _ : state) {
    DrawQueue queue = recorded;
    testing::draw_queue(frame, queue, pool);
    benchmark::DoNotOptimize(frame.colour.data());
  }
  state.counters["Mtriangles/s"] =
      benchmark::Counter(20000.0 * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->Arg(1)->Arg(16)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

// _grBufferClear@12 of colour and depth at a scale. Arg: scale.
void BM_Clear(benchmark::State& state) {
  bench::GlideBenchMachine g(static_cast<u32>(state.range(0)), 1);
  g.call("_grDepthMask@4", {1});
  for (auto _ : state) g.call("_grBufferClear@12", {0x123456, 0, 0xFFFF});
  const double bytes = static_cast<double>(g.machine.glide->width * g.machine.glide->height * 8);
  state.counters["GB/s"] =
      benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Clear)->Arg(1)->Arg(3)->Arg(6)->ArgName("scale")->Unit(benchmark::kMicrosecond);

// A copy loop over 256 MiB on `threads` threads, each its own share: the
// memory bandwidth the rasteriser can at best reach (bytes read plus written).
void BM_MemoryCopy(benchmark::State& state) {
  constexpr std::size_t size = std::size_t{256} << 20;
  std::vector<u8> from(size, 1), to(size, 0);
  WorkerPool pool = spawn_worker_pool(static_cast<std::size_t>(state.range(0)));
  struct Copy {
    u8* to;
    const u8* from;
    std::size_t share;
    std::atomic<std::size_t> next{0};
  } copy{to.data(), from.data(), size / static_cast<std::size_t>(state.range(0))};
  for (auto _ : state) {
    copy.next = 0;
    run_on_pool(
        pool,
        [](void* argument) {
          auto& c = *static_cast<Copy*>(argument);
          const std::size_t i = c.next.fetch_add(1);
          std::memcpy(c.to + i * c.share, c.from + i * c.share, c.share);
        },
        &copy);
    benchmark::DoNotOptimize(to.data());
  }
  state.counters["GB/s"] =
      benchmark::Counter(2.0 * size * static_cast<double>(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemoryCopy)->Arg(1)->Arg(16)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace recomp
