// The VGA adapter: its registers and DAC through the ports, the planar
// window against a plain model of the planes, chain 4, the picture it shows
// and the retrace timing of its status port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "dos_test_support.h"
#include "host/machine_state.h"
#include "host/vga/vga.h"
#include "host/vga/video_bios.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class Vga : public ::testing::Test {
 protected:
  void out8(u16 port, u8 value) { write_io_port(t.c, port, 1, value); }
  void out16(u16 port, u16 value) { write_io_port(t.c, port, 2, value); }
  u32 in(u16 port) { return read_io_port(t.c, port, 1); }
  void sequencer(u8 index, u8 value) { out16(0x3C4, static_cast<u16>(value << 8 | index)); }
  void graphics(u8 index, u8 value) { out16(0x3CE, static_cast<u16>(value << 8 | index)); }
  void crtc(u8 index, u8 value) { out16(0x3D4, static_cast<u16>(value << 8 | index)); }
  void set_palette(u8 index, u8 red, u8 green, u8 blue) {
    out8(0x3C8, index);
    out8(0x3C9, red), out8(0x3C9, green), out8(0x3C9, blue);
  }
  // Mode 13h with chain 4 off: the planar window.
  void unchained() {
    set_video_mode(t.c, 0x13);
    sequencer(4, 0x06);
  }
  u8 plane(u32 p, u32 offset) { return t.machine.vga.planes[p * 0x10000 + offset]; }

  testing::DosHarness t;
};

TEST_F(Vga, RegistersTakeWordAndBytePairs) {
  VgaState& v = t.machine.vga;
  out16(0x3C4, 0x0F02);
  EXPECT_EQ(v.sequencer.get(2, 0), 0x0F);
  out8(0x3C4, 0x02);
  out8(0x3C5, 0x03);
  EXPECT_EQ(v.sequencer.get(2, 0), 0x03);
  EXPECT_EQ(in(0x3C4), 0x02u);
  EXPECT_EQ(in(0x3C5), 0x03u);
  out8(0x3CE, 0x07);
  EXPECT_EQ(in(0x3CF), 0u);  // never written: 0
  EXPECT_FALSE(v.graphics.present[7]);
  crtc(0x13, 0x28);
  EXPECT_EQ(in(0x3D4), 0x13u);
  EXPECT_EQ(in(0x3D5), 0x28u);

  // The rest of the adapter's range takes writes; 3D0h-3D3h aren't its.
  EXPECT_TRUE(vga_port_write(t.c, 0x3C0, 1, 0));
  EXPECT_TRUE(vga_port_write(t.c, 0x3C6, 1, 0xFF));
  EXPECT_FALSE(vga_port_write(t.c, 0x3D0, 1, 0));
  EXPECT_FALSE(vga_port_write(t.c, 0x3B4, 1, 0));
  EXPECT_FALSE(vga_port_read(t.c, 0x3C6).has_value());
  EXPECT_FALSE(vga_port_read(t.c, 0x3DA).has_value());
}

TEST_F(Vga, TheDacWrapsAndCountsItsWrites) {
  VgaState& v = t.machine.vga;
  EXPECT_EQ(v.palette[0x41], (std::array<u8, 3>{0x10, 0x10, 0x10}));  // the grey ramp
  out8(0x3C8, 0xFF);
  for (const u8 value : {1, 2, 3, 0x44, 0x45, 0x46}) out8(0x3C9, value);
  EXPECT_EQ(v.palette[255], (std::array<u8, 3>{1, 2, 3}));
  EXPECT_EQ(v.palette[0], (std::array<u8, 3>{4, 5, 6}));  // six bits kept
  EXPECT_EQ(v.dac_writes, 6u);
  EXPECT_EQ(in(0x3C8), 1u);

  out8(0x3C7, 0xFF);
  std::string read;
  for (int i = 0; i < 6; ++i) read += std::to_string(in(0x3C9)) + " ";
  EXPECT_EQ(read, "1 2 3 4 5 6 ");
}

// The planes as the write modes define them, written apart from the adapter.
struct PlaneModel {
  std::array<std::array<u8, 4>, 16> bytes{};
  std::array<u8, 4> latch{};
  u8 read(u32 offset, u8 map_select) {
    latch = bytes[offset];
    return latch[map_select & 3];
  }
  void write(u32 offset, u8 value, u8 map_mask, u8 write_mode, u8 bit_mask) {
    for (int p = 0; p < 4; ++p) {
      if (!(map_mask >> p & 1)) continue;
      if ((write_mode & 3) == 1)
        bytes[offset][p] = latch[p];
      else
        bytes[offset][p] = static_cast<u8>((value & bit_mask) | (latch[p] & ~bit_mask));
    }
  }
};

TEST_F(Vga, WriteModesLatchesAndMapMaskFollowThePlaneModel) {
  unchained();
  PlaneModel model;
  std::mt19937 random(16);
  for (int step = 0; step < 4000; ++step) {
    const u32 offset = random() % 16;
    const u8 value = static_cast<u8>(random());
    if (random() % 3 == 0) {
      const u8 select = static_cast<u8>(random() % 4);
      graphics(4, select);
      ASSERT_EQ(rd8(t.c, 0xA0000 + offset), model.read(offset, select)) << step;
      continue;
    }
    const u8 mask = static_cast<u8>(random() % 16), mode = static_cast<u8>(random() % 4);
    const u8 bits = static_cast<u8>(random() % 2 ? 0xFF : random());
    sequencer(2, mask), graphics(5, mode), graphics(8, bits);
    wr8(t.c, 0xA0000 + offset, value);
    model.write(offset, value, mask, mode, bits);
  }
  for (u32 offset = 0; offset < 16; ++offset)
    for (u32 p = 0; p < 4; ++p) EXPECT_EQ(plane(p, offset), model.bytes[offset][p]) << offset << " " << p;
}

TEST_F(Vga, TheDocumentedWrites) {
  unchained();
  VgaState& v = t.machine.vga;
  // Map mask 3, bit mask F0h, write mode 0 over latches 44h, 33h, 22h, 11h.
  for (u32 p = 0; p < 4; ++p) v.planes[p * 0x10000 + 5] = static_cast<u8>(0x44 - 0x11 * p);
  v.planes[3 * 0x10000 + 9] = 0x99;
  rd8(t.c, 0xA0005);
  sequencer(2, 0x03), graphics(8, 0xF0);
  wr8(t.c, 0xA0009, 0xAB);
  EXPECT_EQ(plane(0, 9), 0xA4);
  EXPECT_EQ(plane(1, 9), 0xA3);
  EXPECT_EQ(plane(2, 9), 0x00);
  EXPECT_EQ(plane(3, 9), 0x99);

  // A read and a write in mode 1 copy all four planes.
  sequencer(2, 0x0F), graphics(5, 1);
  rd8(t.c, 0xA0005);
  wr8(t.c, 0xA1234, 0);
  for (u32 p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 0x1234), plane(p, 5)) << p;

  // Wider accesses go byte by byte, low address first.
  graphics(5, 0), graphics(8, 0xFF), graphics(4, 2);
  wr32(t.c, 0xA0100, 0x44332211);
  EXPECT_EQ(plane(2, 0x102), 0x33);
  EXPECT_EQ(rd16(t.c, 0xA0101), 0x3322u);
  EXPECT_EQ(t.machine.vga.latches, 0x33333333u);
}

TEST_F(Vga, ChainFourOffKeepsThePicture) {
  set_video_mode(t.c, 0x13);
  for (u32 y = 0; y < 200; ++y)
    for (u32 x = 0; x < 320; ++x) wr8(t.c, 0xA0000 + y * 320 + x, static_cast<u8>(x ^ y));
  EXPECT_FALSE(t.machine.vga.planar_window_active);
  sequencer(4, 0x06);
  ASSERT_TRUE(t.machine.vga.planar_window_active);
  for (const auto& [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {7u, 3u}, {319u, 199u}, {162u, 101u}})
    EXPECT_EQ(plane(x & 3, (y * 320 + x) / 4), static_cast<u8>(x ^ y)) << x << "," << y;
  sequencer(4, 0x06);  // already planar: the planes stay
  EXPECT_EQ(plane(1, 0), 1);
  sequencer(4, 0x0E);
  EXPECT_FALSE(t.machine.vga.planar_window_active);
  set_video_mode(t.c, 0x101);
  sequencer(4, 0x06);  // not mode 13h: no window
  EXPECT_FALSE(t.machine.vga.planar_window_active);
}

TEST_F(Vga, ModeThirteenIsScaledWithRowBlending) {
  EXPECT_FALSE(vga_frame_to_rgb(t.c).has_value());  // text mode
  set_video_mode(t.c, 0x13);
  set_palette(1, 63, 0, 0);
  set_palette(2, 0, 0, 62);
  for (u32 x = 0; x < 320; ++x) wr8(t.c, 0xA0000 + x, 1);  // row 0 red
  for (u32 y = 1; y < 200; ++y)
    for (u32 x = 0; x < 320; ++x) wr8(t.c, 0xA0000 + y * 320 + x, x < 160 ? 2 : 0);
  const auto frame = vga_frame_to_rgb(t.c);
  ASSERT_TRUE(frame.has_value());
  ASSERT_EQ(frame->size(), 640u * 480u);
  const auto at = [&](u32 x, u32 y) { return (*frame)[y * 640 + x]; };
  EXPECT_EQ(at(0, 0), 0xF800);  // row 0 and the top of row 1
  EXPECT_EQ(at(639, 0), 0xF800);
  // Output row 2 samples 0.42 of the way from source row 0 to row 1:
  // red 31 x 150 / 256, blue 31 x 106 / 256.
  const u32 p = (5 * 200 * 256 / 960) - 128, f = p % 256;
  EXPECT_EQ(at(0, 2), ((31 * (256 - f) + 128) / 256) << 11 | (31 * f + 128) / 256);
  EXPECT_EQ(at(0, 240), 0x001F);
  EXPECT_EQ(at(319, 240), 0x001F);
  EXPECT_EQ(at(320, 240), 0x0000);
  EXPECT_EQ(at(639, 479), 0x0000);
}

TEST_F(Vga, ModeXTakesItsGeometryFromTheCrtController) {
  unchained();
  crtc(0x11, 0x00);
  crtc(0x12, 0xDF);
  crtc(0x07, 0x02);
  crtc(0x09, 0x41);
  crtc(0x01, 0x4F);
  crtc(0x13, 40);
  // Column x of row y: plane x & 3 at offset y x 80 + x / 4.
  for (u32 p = 0; p < 4; ++p) sequencer(2, static_cast<u8>(1 << p)), wr8(t.c, 0xA0000 + 239 * 80 + 79, p == 3 ? 7 : 0);
  set_palette(7, 0, 63, 0);
  const auto frame = vga_frame_to_rgb(t.c);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(t.machine.vga.width, 320u);
  EXPECT_EQ(t.machine.vga.height, 240u);
  EXPECT_EQ((*frame)[479 * 640 + 638], 0x07E0);  // source (319, 239)
  EXPECT_EQ((*frame)[479 * 640 + 637], 0x0000);

  // A flip: the page shown until now stays the picture for 150 ms.
  crtc(0x0C, 0x00);
  EXPECT_TRUE(t.machine.vga.page_snapshot.has_value());
  const u64 frames = t.machine.directdraw.flip_counter;
  crtc(0x0D, 0x00);
  crtc(0x0D, 0x00);  // unchanged, a frame all the same
  EXPECT_EQ(t.machine.directdraw.flip_counter, frames + 2);
  sequencer(2, 0x08);
  wr8(t.c, 0xA0000 + 239 * 80 + 79, 0);
  EXPECT_EQ((*vga_frame_to_rgb(t.c))[479 * 640 + 638], 0x07E0);
  t.machine.directdraw.last_frame_instant -= 200ms;
  EXPECT_EQ((*vga_frame_to_rgb(t.c))[479 * 640 + 638], 0x0000);
}

TEST_F(Vga, DescribeNamesModeColoursAndRegisters) {
  set_video_mode(t.c, 0x13);
  for (u32 i = 0; i < 100; ++i) wr8(t.c, 0xA0000 + i, static_cast<u8>(i % 5));
  set_palette(0, 0, 0, 1);  // with the grey ramp's 252 entries above 3
  EXPECT_EQ(describe_vga(t.c),
            "5 indices on screen, 253 palette entries lit, 3 DAC writes, mode 0x13 320x200, planar false, "
            "map mask 0xf, write mode 0, start 0x0, offset 0, max scan 0x0");
  sequencer(4, 0x06);
  crtc(0x0C, 0x12), crtc(0x0D, 0x34), crtc(0x13, 40), crtc(0x09, 0x41), graphics(5, 0x41);
  EXPECT_EQ(describe_vga(t.c),
            "0 indices on screen, 253 palette entries lit, 3 DAC writes, mode 0x13 320x200, planar true, "
            "map mask 0xf, write mode 1, start 0x1234, offset 40, max scan 0x41");
}

// With the "frames" trace each change of the display start, a frame of the
// DOS release, prints its time, and the machine's own lines stay for the
// whole trace.
TEST(VgaTrace, TheFramesTraceTellsFrameTimesOnly) {
  testing::FakeDisplayClock clock;
  testing::DosHarness t;
  t.machine.directdraw.last_frame_instant = clock.now;
  t.c.import_trace = true;
  t.c.import_trace_filter = "frames";
  const auto frame_and_interrupt = [&] {
    clock.now += 14ms;
    write_io_port(t.c, 0x3D4, 2, 0x000D);  // the display start's low byte
    t.interrupt(0x10, 0x0F00);
  };
  CaptureStdout();
  frame_and_interrupt();
  EXPECT_EQ(GetCapturedStdout(), "frame took 14.0 ms\n");

  t.c.import_trace_filter.reset();
  CaptureStdout();
  frame_and_interrupt();
  EXPECT_THAT(GetCapturedStdout(), ::testing::StartsWith("int 10h ax=0f00"));
}

TEST_F(Vga, TheStatusPortFollowsTheRetraceAndSleepsInTheDisplay) {
  PcHostServices saved = pc_host_services;
  MonotonicClock::time_point now = t.machine.machine_start;
  pc_host_services.now = [&] { return now; };
  pc_host_services.sleep = [&](MonotonicClock::duration d) { now += d; };
  struct Case {
    i64 at_ns;  // since the machine's start
    u32 value;
    i64 slept_ns;
  };
  const Case cases[] = {
      {15867000, 9, 0},             // the last 800 us of a frame
      {16667000 + 16666999, 9, 0},  // of the next one too
      {25778, 1, 0},                // a line's blank
      {31778 * 3 + 25777, 0, 1},    // the display: until the blank
      {31778 * 2 + 100, 0, 25678},
      {16667000 + 40, 0, 25738},
  };
  for (const Case& k : cases) {
    now = t.machine.machine_start + std::chrono::nanoseconds(k.at_ns);
    t.machine.retrace_wait_seconds = 0;
    EXPECT_EQ(in(0x3DA), k.value) << k.at_ns;
    EXPECT_NEAR(t.machine.retrace_wait_seconds, k.slept_ns * 1e-9, 1e-12) << k.at_ns;
  }
  pc_host_services = saved;
}

}  // namespace
}  // namespace recomp
