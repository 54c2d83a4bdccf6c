// The VGA adapter's hot paths: a register write through the port dispatch,
// planar writes through the video window, and the picture for the window.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "host/machine_state.h"
#include "host/vga/vga.h"
#include "host/vga/video_bios.h"

namespace recomp {
namespace {

struct VgaMachine {
  VgaMachine() {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
  }
  ~VgaMachine() { release_guest_space(c.memory); }
  MachineState machine;
  CpuState c;
};

// Mode 13h with chain 4 off and all four planes selected.
void unchained(VgaMachine& m) {
  set_video_mode(m.c, 0x13);
  write_io_port(m.c, 0x3C4, 2, 0x0604);
  write_io_port(m.c, 0x3C4, 2, 0x0F02);
}

void BM_VgaRegisterWriteThroughThePorts(benchmark::State& state) {
  VgaMachine m;
  u32 value = 0x0F02;
  for (auto _ : state) {
    write_io_port(m.c, 0x3C4, 2, value);
    value ^= 0x0100;  // map mask 0Fh and 0Eh in turn
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VgaRegisterWriteThroughThePorts);

// Dword writes in write mode 0 to all four planes over the whole window.
void BM_PlanarWindowWriteMode0AllPlanes(benchmark::State& state) {
  VgaMachine m;
  unchained(m);
  u32 value = 0x01020304;
  for (auto _ : state) {
    for (u32 a = video_window_start; a < video_window_start + video_window_size; a += 4) wr32(m.c, a, value);
    value += 0x01010101;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * video_window_size);
}
BENCHMARK(BM_PlanarWindowWriteMode0AllPlanes);

void BM_FrameOfMode13h(benchmark::State& state) {
  VgaMachine m;
  set_video_mode(m.c, 0x13);
  for (u32 i = 0; i < 320 * 200; ++i) m.c.memory[video_window_start + i] = static_cast<u8>(i * 7 / 320 + i);
  for (auto _ : state) benchmark::DoNotOptimize(vga_frame_to_rgb(m.c));
}
BENCHMARK(BM_FrameOfMode13h)->Unit(benchmark::kMicrosecond);

// Unchained mode 13h at 640 x 480 (the CRT controller's widest), from the planes.
void BM_FrameOf640x480Planar(benchmark::State& state) {
  VgaMachine m;
  unchained(m);
  for (const u32 word : {0xDF12u, 0x4207u, 0x4009u, 0x9F01u, 0x5013u}) write_io_port(m.c, 0x3D4, 2, word);
  for (u32 a = 0; a < video_window_size; ++a) wr8(m.c, video_window_start + a, static_cast<u8>(a * 13));
  m.machine.directdraw.last_frame_instant -= std::chrono::seconds(1);
  for (auto _ : state) benchmark::DoNotOptimize(vga_frame_to_rgb(m.c));
  if (m.machine.vga.width != 640 || m.machine.vga.height != 480) state.SkipWithError("not 640 x 480");
}
BENCHMARK(BM_FrameOf640x480Planar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace recomp
