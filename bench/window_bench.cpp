// The window's costs on the game thread: one 640 x 480 8-bit frame through
// the palette into the upload buffer, and the presentation point and the
// message check when no frame is due (a window whose event queue is empty,
// the clock standing still).
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "cpu/guest_memory.h"
#include "host/ddraw/directdraw.h"
#include "host/machine_state.h"
#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/window_names.h"
#include "host/video/frame_building.h"
#include "host/video/presentation.h"

namespace recomp {
namespace {

constexpr u32 stack_top = 0x6FFFFF00u;
constexpr u32 msg_record = 0x00300000u;

bool no_event(sdl3::Event*) { return false; }

struct WindowBench {
  CpuState c;
  MachineState machine;

  WindowBench() {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
    c.esp = stack_top;
    machine.window.main_window = 0x104;
    machine.directdraw.display_bits_per_pixel = 8;
    const u32 primary = create_surface(c, 640, 480);
    machine.directdraw.primary = primary;
    u8* pixels = c.memory + machine.directdraw.surfaces.at(primary).pixels;
    for (u32 i = 0; i < 640 * 480; ++i) pixels[i] = static_cast<u8>(i * 7 + i / 640);
    PaletteColours colours;
    for (u32 i = 0; i < 256; ++i) colours[i] = {static_cast<u8>(i), static_cast<u8>(255 - i), static_cast<u8>(i * 3)};
    machine.directdraw.palettes[0x5550] = colours;
    machine.directdraw.palette_in_use = 0x5550;
  }
  ~WindowBench() {
    display_clock = real_display_clock();
    release_guest_space(c.memory);
  }

  // A window that has shown the current frame, with a clock that stands still
  // just after that.
  void with_idle_window() {
    HostVideo& v = machine.video.emplace();
    v.sdl.poll_event = no_event;
    v.last_kind = shown_2d_frame;
    v.last_counter = machine.directdraw.flip_counter;
    const MonotonicClock::time_point now = MonotonicClock::now();
    machine.directdraw.last_frame_instant = now;
    v.last_present = now;
    display_clock.now = [now] { return now; };
  }
};

void BM_EightBitFrameThroughThePalette(benchmark::State& state) {
  WindowBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(build_2d_frame(bench.c));
  state.SetItemsProcessed(static_cast<i64>(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_EightBitFrameThroughThePalette);

void BM_PresentationPointNoFrameDue(benchmark::State& state) {
  WindowBench bench;
  bench.with_idle_window();
  for (auto _ : state) present_and_pump_events(bench.c);
}
BENCHMARK(BM_PresentationPointNoFrameDue);

void BM_MessageCheckWithAWindowNoFrameDue(benchmark::State& state) {
  WindowBench bench;
  bench.with_idle_window();
  const HostFunction peek = match_user32_window_name("PeekMessageA");
  for (auto _ : state) {
    for (u32 word : {u32{1}, u32{0}, u32{0}, u32{0}, msg_record}) push32(bench.c, word);
    push32(bench.c, 0x401000);
    peek(bench.c);
    benchmark::DoNotOptimize(bench.c.eax);
  }
}
BENCHMARK(BM_MessageCheckWithAWindowNoFrameDue);

}  // namespace
}  // namespace recomp
