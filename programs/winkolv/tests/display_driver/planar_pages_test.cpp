// The DOS planar pages: flip and clear, the saved VGA write state, the page
// copies and the view column; the retrace wait and the page copy through the
// driver over both releases.
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// Each address is its segment times 16: 0xA001 gives 0xA0010 and 0xA402 gives 0xA4020. A page of
// 200 rows of 82 bytes takes 0x4010 bytes, so the second page begins exactly where the first ends.
constexpr u32 shown_page = 0xA0010, draw_page = 0xA4020;

// The tests share unchained VGA memory with two neighbouring pages. The constructor stubs the
// direct-drawing slot, so a routine can call it and a test can count the calls.
class PlanarTest : public ::testing::Test, public DriverMachine<Dos> {
 protected:
  PlanarTest() {
    stub_slot(slot::begin_direct_drawing);
    unchain_vga();
    put(Dos::shown_page_segment, 0xA001);
    put(Dos::draw_page_segment, 0xA402);
  }
  u8 graphics(u8 index) { return vga_state().graphics.get(index, 0); }
};

TEST_F(PlanarTest, ClearingFillsTheDrawPageInColourThreeAndKeepsTheRegisters) {
  // Guard bytes directly before and after the draw page, in two different planes, show a fill that
  // starts early or runs long.
  set_plane_byte(draw_page - 1, 2, 0x55);
  set_plane_byte(draw_page + planar_page_bytes, 1, 0x66);
  // The low byte picks sequencer register 2, the map mask, and the high byte enables plane 0
  // alone. Unless the routine sets its own mask, three planes keep their old bytes and the loop
  // below fails.
  vga::out16(t.c, vga::sequencer_index, 0x0102);
  t.poison_registers();
  const CpuState before = t.c;
  run(Dos::clear_planar_page);
  for (u32 p = 0; p < 4; ++p)
    for (u32 i = 0; i < planar_page_bytes; ++i) ASSERT_EQ(plane_byte(draw_page + i, p), 3) << p << " " << i;
  EXPECT_EQ(plane_byte(draw_page - 1, 2), 0x55);
  EXPECT_EQ(plane_byte(draw_page + planar_page_bytes, 1), 0x66);
  EXPECT_EQ(t.c.eax, before.eax);
  EXPECT_EQ(t.c.ecx, before.ecx);
  EXPECT_EQ(t.c.edx, before.edx);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(slot_calls(slot::begin_direct_drawing).size(), 1u);
}

// The Windows routine leaves the registers as they were and makes no port access.
TEST(PlanarWindows, TheWindowsPageClearReturnsAtOnce) {
  DriverMachine<Win> d;
  d.t.poison_registers();
  const CpuState before = d.t.c;
  d.run(Win::clear_planar_page);
  EXPECT_EQ(d.t.c.eax, before.eax);
  EXPECT_EQ(d.t.c.edi, before.edi);
  EXPECT_TRUE(d.t.ports().empty());
}

TEST_F(PlanarTest, AFlipSwapsThePagesAndPointsTheDisplayAtTheNewShownPage) {
  // This shift adds 2 to the display start. The new shown page lies at offset 0x4020, so CRTC
  // register 0x0C gets the high byte 0x40 and register 0x0D the low byte 0x22.
  put(Dos::drawing_x_shift, 0x10);
  run(Dos::flip_planar_pages);
  EXPECT_EQ(get(Dos::shown_page_segment), 0xA402);
  EXPECT_EQ(get(Dos::draw_page_segment), 0xA001);
  EXPECT_EQ(get(Dos::draw_page_address), shown_page);
  EXPECT_EQ(writes_to(vga::crtc_index), (std::vector<u32>{0x400C, 0x220D})) << "start 0x4020 plus the fine shift 2";
  // Dropping the logged writes lets the second flip be checked alone. With no shift the start is
  // the bare page offset 0x0010, and both segments are back where they began.
  t.forget_ports();
  put(Dos::drawing_x_shift, 0);
  run(Dos::flip_planar_pages);
  EXPECT_EQ(get(Dos::shown_page_segment), 0xA001);
  EXPECT_EQ(get(Dos::draw_page_segment), 0xA402);
  EXPECT_EQ(get(Dos::draw_page_address), draw_page);
  EXPECT_EQ(writes_to(vga::crtc_index), (std::vector<u32>{0x000C, 0x100D}));
}

TEST_F(PlanarTest, TheWriteStateAndTheLatchesComeBackAfterInterruptTimeDrawing) {
  // The interrupted drawing: write mode 0 with set/reset, rotation and a bit
  // mask, map mask of planes 1 and 3, latches loaded from a read.
  for (const u32 word : {0x4205u, 0x0501u, 0x1303u, 0x7F08u}) vga::out16(t.c, vga::graphics_index, word);
  vga::out16(t.c, vga::sequencer_index, vga::map_mask(0x0A));
  // Every plane gets its own byte, so each latch can be told apart afterwards. The read that
  // follows is made only for its side effect of loading all four latches.
  for (u32 p = 0; p < 4; ++p) set_plane_byte(0xA5000, p, static_cast<u8>(0x10 + p));
  recomp::rd8(t.c, 0xA5000);
  t.poison_registers();
  const u32 eax = t.c.eax, edx = t.c.edx;
  run(Dos::save_vga_write_state);
  EXPECT_EQ(t.c.eax, eax);
  EXPECT_EQ(t.c.edx, edx);
  // A program cannot read the latches through a port, so they are saved by a latched write to
  // video memory, one byte in each plane.
  for (u32 p = 0; p < 4; ++p) EXPECT_EQ(plane_byte(planar::latch_save_address, p), 0x10 + p) << "latches parked";
  // Write mode 1 stores the latches and map mask 0x0F lets all four planes take them. Both
  // settings stay in force after the save, until the restore puts the old ones back.
  EXPECT_EQ(graphics(5) & 3, 1);
  EXPECT_EQ(vga_state().sequencer.get(2, 0), 0x0F);
  // The saved order is mode, set/reset enable, rotation, bit mask, map mask. Offset 6 holds the
  // mode value a second time.
  EXPECT_EQ(byte(Dos::saved_vga_registers + 0), 0x42);
  EXPECT_EQ(byte(Dos::saved_vga_registers + 1), 0x05);
  EXPECT_EQ(byte(Dos::saved_vga_registers + 2), 0x13);
  EXPECT_EQ(byte(Dos::saved_vga_registers + 3), 0x7F);
  EXPECT_EQ(byte(Dos::saved_vga_registers + 4), 0x0A);
  EXPECT_EQ(byte(Dos::saved_vga_registers + 6), 0x42);
  // Other drawing moves the latches.
  recomp::rd8(t.c, 0xA6000);
  run(Dos::restore_vga_write_state);
  EXPECT_EQ(t.c.eax, eax);
  EXPECT_EQ(t.c.edx, edx);
  // Plane 0 is the lowest byte, so the parked bytes 0x10 to 0x13 read back as 0x13121110. The
  // restore has to reload them from video memory, because the read above replaced them.
  EXPECT_EQ(vga_state().latches, 0x13121110u);
  EXPECT_EQ(graphics(5), 0x42);
  EXPECT_EQ(graphics(1), 0x05);
  EXPECT_EQ(graphics(3), 0x13);
  EXPECT_EQ(graphics(8), 0x7F);
  EXPECT_EQ(vga_state().sequencer.get(2, 0), 0x0A);
}

TEST_F(PlanarTest, TheGraphicsControllerResetsToPlainWrites) {
  // All four registers start away from their reset values, so each has to be written. Mode 0x40
  // selects write mode 0 and keeps the 256-colour bit, and bit mask 0xFF takes every bit from the
  // processor.
  for (const u32 word : {0x4B05u, 0x0F01u, 0x1803u, 0x0108u}) vga::out16(t.c, vga::graphics_index, word);
  t.c.eax = 0xAAAA1234, t.c.edx = 0xBBBB5678;
  run(Dos::reset_graphics_controller);
  EXPECT_EQ(graphics(5), 0x40);
  EXPECT_EQ(graphics(1), 0);
  EXPECT_EQ(graphics(3), 0);
  EXPECT_EQ(graphics(8), 0xFF);
  // Only the low words of EAX and EDX are required to survive, so the upper halves are left out of
  // the check.
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x1234u);
  EXPECT_EQ(t.c.edx & 0xFFFF, 0x5678u);
}

TEST_F(PlanarTest, ALatchedPageCopyMovesEveryPlaneOfThePage) {
  // Sampling every 97th byte keeps the test quick. The value depends on both offset and plane, so
  // a shifted copy or swapped planes would show.
  for (u32 i = 0; i < planar_page_bytes; i += 97)
    for (u32 p = 0; p < 4; ++p) set_plane_byte(shown_page + i, p, static_cast<u8>(i + p));
  // The mode starts at 0xF0 and must end at 0xF1: the routine may replace only the two write mode
  // bits and has to carry the others over.
  vga::out16(t.c, vga::graphics_index, 0xF005);
  t.c.esi = shown_page, t.c.edi = draw_page;
  run(Dos::copy_page_latched);
  for (u32 i = 0; i < planar_page_bytes; i += 97)
    for (u32 p = 0; p < 4; ++p) ASSERT_EQ(plane_byte(draw_page + i, p), static_cast<u8>(i + p)) << i;
  // The routine does not preserve its pointers. Both end one page further on, ECX has counted down
  // to zero and DX still holds the graphics data port.
  EXPECT_EQ(t.c.esi, shown_page + planar_page_bytes);
  EXPECT_EQ(t.c.edi, draw_page + planar_page_bytes);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.edx & 0xFFFF, 0x3CFu);
  EXPECT_EQ(graphics(5), 0xF1) << "write mode 1, upper bits kept";
  EXPECT_EQ(vga_state().sequencer.get(2, 0), 0x0F);
}

TEST_F(PlanarTest, CopyingToEightyByteRowsDropsTheLastEightPixelsOfEachRow) {
  // The value row + b exposes a copy that fails to skip two source bytes per row: target row 7
  // would then start with row 6, byte 68, which holds 74 instead of 7.
  for (u32 row = 0; row < 200; ++row)
    for (u32 b = 0; b < 82; ++b) set_plane_byte(shown_page + 82 * row + b, 3, static_cast<u8>(row + b));
  t.c.esi = shown_page, t.c.edi = 0xA8000;
  run(Dos::copy_page_to_80_byte_rows);
  for (u32 row = 0; row < 200; row += 7)
    for (u32 b = 0; b < 80; ++b) ASSERT_EQ(plane_byte(0xA8000 + 80 * row + b, 3), static_cast<u8>(row + b)) << row;
  // The source advances by 200 * 82 = 16400 bytes and the target by 200 * 80 = 16000. The two
  // bytes left out of each row are the eight dropped pixels.
  EXPECT_EQ(t.c.esi, shown_page + 16400);
  EXPECT_EQ(t.c.edi, 0xA8000u + 16000);
  EXPECT_EQ(t.c.ebp & 0xFFFF, 0u);
}

TEST_F(PlanarTest, AViewColumnGoesBackToWhicheverPageIsDrawn) {
  put(Dos::short_view_flag, 1);
  for (u32 row = 0; row < 200; ++row)
    for (u32 p = 0; p < 4; ++p) {
      // The column is two bytes wide, eight pixels, and the two bytes get different values so that
      // they cannot be exchanged unnoticed.
      set_plane_byte(draw_page + 82 * row + 25, p, static_cast<u8>(row));
      set_plane_byte(draw_page + 82 * row + 26, p, static_cast<u8>(row + 100));
    }
  t.c.eax = 0x12340000 | 102;  // pixel 102: byte column 25
  run(Dos::save_view_column);
  EXPECT_EQ(t.c.eax, 0x12340000u | 25);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.edx & 0xFFFF, 0x3CFu);
  // What is kept is an offset within the page, 102 / 4 = 25, and not an address. That is why the
  // restore can aim at another page.
  EXPECT_EQ(get(Dos::saved_column_offset), 25u);
  // Changing the draw page between save and restore makes the column, read from one page, land at
  // the same offset in the other.
  put(Dos::draw_page_segment, 0xA001);
  run(Dos::restore_view_column);
  for (u32 row = 0; row < 184; ++row) {
    ASSERT_EQ(plane_byte(shown_page + 82 * row + 25, 1), row) << row;
    ASSERT_EQ(plane_byte(shown_page + 82 * row + 26, 2), static_cast<u8>(row + 100)) << row;
  }
  // Row 184 of the source column holds 184, so a restore running one row too far would replace
  // this zero.
  EXPECT_EQ(plane_byte(shown_page + 82 * 184 + 25, 1), 0) << "184 rows only";
}

TEST_F(PlanarTest, TheColumnIsNeitherKeptNorPutBackWhenItMustNotBe) {
  struct Case {
    u16 scroll, inhibit;
    u8 short_view;
    u16 x;
    bool restored;
  };
  // Pixel 40 lies in byte column 10, the byte watched below, while pixel 3 gives column 0, which
  // counts as nothing saved. The restore also needs the short view flag set and both scroll and
  // inhibit clear.
  for (const Case k : {Case{0, 0, 1, 3, false}, Case{0, 0, 0, 40, false}, Case{0, 1, 1, 40, false},
                       Case{1, 0, 1, 40, false}, Case{0, 0, 1, 40, true}}) {
    put(Dos::saved_column_offset, 0);
    put(Dos::pixel_scroll_enabled, 0);
    // The buffer starts with a third value, so a restore without a fresh save would bring back
    // 0x77 instead of 0x11.
    set_plane_byte(planar::column_buffer_address, 0, 0x77);
    set_plane_byte(draw_page + 10, 0, 0x11);
    t.c.eax = k.x;
    run(Dos::save_view_column);
    // The case's flags are set only after the save, so they act on the restore.
    put(Dos::pixel_scroll_enabled, k.scroll);
    put(Dos::column_restore_inhibit, k.inhibit);
    put(Dos::short_view_flag, k.short_view);
    set_plane_byte(draw_page + 10, 0, 0x22);
    run(Dos::restore_view_column);
    EXPECT_EQ(plane_byte(draw_page + 10, 0), k.restored ? 0x11 : 0x22) << k.x << " " << k.scroll;
  }
}

template <class L>
class PageTest : public DriverTest<L> {};
TYPED_TEST_SUITE(PageTest, Releases);

TYPED_TEST(PageTest, TheRetraceWaitReturnsWhenARetraceEnds) {
  using L = TypeParam;
  // Bit 3 of the status is the vertical retrace; bit 0 is ignored. The first script starts inside
  // a retrace and ends at the first value without bit 3. The second has to see a retrace begin at
  // 8 before the final 0 counts as its end.
  for (const std::vector<u32>& script : {std::vector<u32>{8, 9, 1}, std::vector<u32>{0, 1, 0, 8, 0}}) {
    this->t.forget_ports();
    this->t.script_port(vga::input_status, script);
    this->t.c.eax = 0x12345678, this->t.c.edx = 0x9ABCDEF0;
    this->run(L::wait_for_retrace_end);
    // The count proves that the routine stops at the first read after the retrace and does not
    // poll again.
    EXPECT_EQ(this->port_accesses(vga::input_status).size(), script.size());
    EXPECT_EQ(this->t.c.eax, 0x12345678u);
    EXPECT_EQ(this->t.c.edx, 0x9ABCDEF0u);
  }
}

TYPED_TEST(PageTest, ThePageCopyThroughTheDriverCopiesTheShownPageToTheDrawPage) {
  using L = TypeParam;
  this->stub_slot(slot::copy_video_page);
  // DOS keeps page segments, which must reach the driver as linear addresses, 0xA001 as 0xA0010.
  // Windows keeps full buffer addresses, which pass through unchanged.
  if constexpr (L::is_dos) {
    this->put(L::shown_page_segment, 0xA001);
    this->put(L::draw_page_segment, 0xA001);
  } else {
    this->put(L::shown_page_buffer, 0x00812345);
    this->put(L::draw_page_buffer, 0x00900001);
  }
  this->run(L::copy_page_through_driver);
  const auto calls = this->slot_calls(slot::copy_video_page);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].esi, L::is_dos ? shown_page : 0x00812345u);
  EXPECT_EQ(calls[0].edi, L::is_dos ? shown_page : 0x00900001u);
}

TEST(PageCopyWindows, TheWindowsLatchedCopyBlitsTheWholeFrameAndKeepsTheRegisters) {
  DriverMachine<Win> d;
  // The stub is declared to keep only ESI, so the EAX and EDI values checked below depend on the
  // routine's own register save.
  d.stub(Win::blit_full_screen, {.body = {}, .kept = kept_registers::esi});
  d.t.poison_registers();
  const CpuState before = d.t.c;
  d.run(Win::copy_page_latched);
  ASSERT_EQ(d.calls_of(Win::blit_full_screen).size(), 1u);
  EXPECT_EQ(d.calls_of(Win::blit_full_screen)[0].arguments[0], before.esi);
  EXPECT_EQ(d.calls_of(Win::blit_full_screen)[0].arguments[1], before.edi);
  EXPECT_EQ(d.t.c.eax, before.eax);
  EXPECT_EQ(d.t.c.edi, before.edi);
  // The entry after the register save and the push of EDI.
  recomp::push32(d.t.c, recomp::testing::sentinel_return_address);
  recomp::push_all_registers(d.t.c);
  recomp::push32(d.t.c, before.edi);
  // EAX is cleared after the save, so its old value can only come back from the saved block on the
  // stack.
  d.t.c.eax = 0;
  recomp::enter_guest_function(d.t.c, Win::copy_page_latched_after_save.address);
  EXPECT_EQ(d.t.c.return_check, recomp::testing::sentinel_return_address);
  EXPECT_EQ(d.t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(d.t.c.eax, before.eax);
  // The call log was not cleared, so this counts the blit of the full routine and that of the
  // inner entry.
  EXPECT_EQ(d.calls_of(Win::blit_full_screen).size(), 2u);
}

}  // namespace
}  // namespace kolv::testing
