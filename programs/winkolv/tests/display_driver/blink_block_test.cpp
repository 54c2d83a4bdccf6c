// The picture screens' blinking block: both versions saved from the drawing
// page by latched copies and put back on the shown page, the switches that
// turn it off, the version each tick shows, and the VGA's write state and
// latches as the interrupted drawing left them.
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

constexpr u8 background = 0x11;
constexpr u32 shown_page = 0xA0020;  // segment 0xA002
// The block at (120, 132): byte 30 of row 132.
constexpr u32 block_offset = 132 * planar_row_bytes + 30;

class BlinkTest : public ::testing::Test, public PlanarPageMachine {
 protected:
  BlinkTest() : PlanarPageMachine(background) {
    put(Dos::shown_page_segment, 0xA002);
    put(Dos::standard_drivers_installed, 1);
    put(Dos::background_colour_flag, 0);
    put(Dos::blink_enabled, 1);
    for (u32 i = 0; i < planar_page_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(shown_page + i, p, 0xEE);
  }
  // A distinct value for each byte and plane of the block, by `salt`.
  static u8 pattern(u32 row, u32 column, u32 plane, u32 salt) {
    return static_cast<u8>(row * 20 + column + 61 * plane + salt);
  }
  // The block's bytes in the drawing page, and in a page or a buffer.
  void draw_block(u32 salt) {
    for (u32 r = 0; r < 13; ++r)
      for (u32 i = 0; i < 20; ++i)
        for (u32 p = 0; p < 4; ++p) set_plane_byte(page + block_offset + r * planar_row_bytes + i, p, pattern(r, i, p, salt));
  }
  void expect_block_at(u32 base, u32 row_step, u32 salt) {
    for (u32 r = 0; r < 13; ++r)
      for (u32 i = 0; i < 20; ++i)
        for (u32 p = 0; p < 4; ++p)
          ASSERT_EQ(plane_byte(base + r * row_step + i, p), pattern(r, i, p, salt)) << r << " " << i << " " << p;
  }
  // Both versions saved, A plain (salt 0) and B with the image (salt 100).
  void save_both() {
    draw_block(0);
    run(Dos::save_blink_block_a);
    draw_block(100);
    run(Dos::save_blink_block_b);
  }
};

TEST_F(BlinkTest, BothVersionsGoIntoTheirBuffersAndBackOntoTheShownPage) {
  save_both();
  EXPECT_EQ(t.c.eax, 120u);
  EXPECT_EQ(t.c.ebx, 132u);
  EXPECT_EQ(get(Dos::blink_block_a_offset), block_offset);
  EXPECT_EQ(get(Dos::blink_block_b_offset), block_offset);
  expect_block_at(planar::blink_buffer_a_address, 20, 0);
  expect_block_at(planar::blink_buffer_b_address, 20, 100);
  run(Dos::restore_block_from_buffer_a);
  expect_block_at(shown_page + block_offset, planar_row_bytes, 0);
  run(Dos::restore_block_from_buffer_b);
  expect_block_at(shown_page + block_offset, planar_row_bytes, 100);
  // Only the block: the bytes beside it and the rows around it are kept.
  for (u32 p = 0; p < 4; ++p) {
    EXPECT_EQ(plane_byte(shown_page + block_offset - 1, p), 0xEE);
    EXPECT_EQ(plane_byte(shown_page + block_offset + 20, p), 0xEE);
    EXPECT_EQ(plane_byte(shown_page + block_offset - planar_row_bytes, p), 0xEE);
    EXPECT_EQ(plane_byte(shown_page + block_offset + 13 * planar_row_bytes, p), 0xEE);
  }
  // The copies leave write mode 1 with every plane enabled.
  EXPECT_EQ(vga_state().graphics.get(5, 0) & 3, 1);
  EXPECT_EQ(vga_state().sequencer.get(2, 0), 0x0F);
}

TEST_F(BlinkTest, AnyXInTheSameFourPixelColumnSavesTheSameBlock) {
  draw_block(7);
  for (const u32 x : {120u, 121u, 122u, 123u}) {
    put(Dos::blink_block_a_offset, 0);
    t.c.eax = 0xFFFF0000u | x, t.c.ebx = 132, t.c.ecx = 0xCCCCCCCC, t.c.esi = 0x51515151, t.c.edi = 0xD1D1D1D1;
    run(Dos::save_block_to_buffer_a);
    EXPECT_EQ(get(Dos::blink_block_a_offset), block_offset) << x;
    EXPECT_EQ(t.c.eax, 0xFFFF0000u | x) << "every register kept";
    EXPECT_EQ(t.c.ecx, 0xCCCCCCCCu);
    EXPECT_EQ(t.c.esi, 0x51515151u);
    EXPECT_EQ(t.c.edi, 0xD1D1D1D1u);
  }
  expect_block_at(planar::blink_buffer_a_address, 20, 7);
}

TEST_F(BlinkTest, EachTickShowsTheVersionOfItsPhase) {
  save_both();
  struct Case {
    u8 phase;
    u32 salt;
  };
  for (const Case k : {Case{15, 100}, {16, 0}, {31, 0}, {0, 100}}) {
    SCOPED_TRACE(int{k.phase});
    put(Dos::blink_phase_counter, k.phase);
    run(Dos::blink_block_on_tick);
    expect_block_at(shown_page + block_offset, planar_row_bytes, k.salt);
  }
}

TEST_F(BlinkTest, TheTickLeavesTheInterruptedDrawingsWriteStateAndLatches) {
  save_both();
  // The interrupted drawing: write mode 0 with a bit mask, two planes, the
  // latches loaded from a read.
  for (const u32 word : {0x4005u, 0x7F08u}) vga::out16(t.c, vga::graphics_index, word);
  vga::out16(t.c, vga::sequencer_index, vga::map_mask(0x05));
  for (u32 p = 0; p < 4; ++p) set_plane_byte(0xA6000, p, static_cast<u8>(0x30 + p));
  recomp::rd8(t.c, 0xA6000);
  t.poison_registers();
  const CpuState before = t.c;
  put(Dos::blink_phase_counter, 20);
  run(Dos::blink_block_on_tick);
  expect_block_at(shown_page + block_offset, planar_row_bytes, 0);
  EXPECT_EQ(vga_state().latches, 0x33323130u);
  EXPECT_EQ(vga_state().graphics.get(5, 0), 0x40);
  EXPECT_EQ(vga_state().graphics.get(8, 0), 0x7F);
  EXPECT_EQ(vga_state().sequencer.get(2, 0), 0x05);
  EXPECT_EQ(t.c.eax, before.eax);
  EXPECT_EQ(t.c.ebx, before.ebx);
  EXPECT_EQ(t.c.ecx, before.ecx);
  EXPECT_EQ(t.c.edx, before.edx);
  EXPECT_EQ(t.c.esi, before.esi);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.ebp, before.ebp);
}

TEST_F(BlinkTest, SwitchedOffOrUnsavedTheBlockChangesNothing) {
  save_both();
  struct Case {
    const char* what;
    u8 background_flag, standard_drivers, enabled;
    u32 offset_a;
  };
  const Case cases[] = {
      {"the background-colour switch", 1, 1, 1, block_offset},
      {"the alternate drivers installed", 0, 0, 1, block_offset},
      {"blinking off", 0, 1, 0, block_offset},
      {"no block saved", 0, 1, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put(Dos::background_colour_flag, k.background_flag);
    put(Dos::standard_drivers_installed, k.standard_drivers);
    put(Dos::blink_enabled, k.enabled);
    put(Dos::blink_block_a_offset, k.offset_a);
    put(Dos::blink_phase_counter, 16);
    t.forget_ports();
    run(Dos::blink_block_on_tick);
    if (k.offset_a != 0) {
      EXPECT_TRUE(t.ports().empty());
    }
    EXPECT_EQ(plane_byte(shown_page + block_offset, 0), 0xEE);
    EXPECT_EQ(plane_byte(shown_page, 0), 0xEE);
  }
  // With the switch on, the saves and the restore do nothing either.
  put(Dos::background_colour_flag, 1);
  put(Dos::blink_block_a_offset, block_offset);
  draw_block(50);
  t.forget_ports();
  t.c.eax = 5, t.c.ebx = 6;
  for (const recomp::Routine r : {Dos::save_blink_block_a, Dos::save_blink_block_b, Dos::save_block_to_buffer_a,
                                  Dos::restore_block_from_buffer_a})
    run(r);
  EXPECT_TRUE(t.ports().empty());
  EXPECT_EQ(t.c.eax, 5u);
  EXPECT_EQ(t.c.ebx, 6u);
  expect_block_at(planar::blink_buffer_a_address, 20, 0);
  EXPECT_EQ(plane_byte(shown_page + block_offset, 0), 0xEE);
}

TEST(BlinkWindowsTest, TheSavesOnlySetThePosition) {
  DriverMachine<Win> d;
  d.put(Win::background_colour_flag, 1);
  for (const recomp::Routine r : {Win::save_blink_block_a, Win::save_blink_block_b}) {
    d.t.c.eax = 0xFFFFFFFF, d.t.c.ebx = 0xFFFFFFFF, d.t.c.ecx = 0x12345678;
    d.run(r);
    EXPECT_EQ(d.t.c.eax, 120u);
    EXPECT_EQ(d.t.c.ebx, 132u);
    EXPECT_EQ(d.t.c.ecx, 0x12345678u);
  }
}

}  // namespace
}  // namespace kolv::testing
