// The video mode and the display's timing: the saved BIOS mode, the
// low-resolution display's start and restart, the blanking measurement and
// the vertical-blank waits against scripted status ports, the unchained
// mode, and the camera clamp.
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// Drives the guest's mode setting, display start, timing and camera routines, and checks the
// variables, registers and calls they leave behind. The DOS tests work against emulated VGA
// registers, a recorded video BIOS and status ports that answer from a script, so the number of
// polls can be checked exactly. The Windows tests stub the display layer and check that the
// matching routines leave the ports alone. The saved mode and the measured blanking count are
// state that later calls depend on, which is why several tests run routines in sequence. The
// camera clamp is run for both releases.
template <class L>
class VideoModeTest : public DriverTest<L> {};
TYPED_TEST_SUITE(VideoModeTest, Releases);

class DosVideoTest : public ::testing::Test, public DriverMachine<Dos> {
 protected:
  // The BIOS data area keeps the CRT controller's port at 0x463; 0x3D4 is the colour one.
  DosVideoTest() { set_word(0x463, 0x3D4); }
  // The video BIOS calls, each as the AX it was given.
  void record_video_bios() {
    // The empty body replaces the real handler, so a recorded call changes no mode and leaves AL
    // as it was.
    t.interrupt(0x10, {.body = [](CpuState&) {}});
  }
  std::vector<u32> video_bios_calls() {
    std::vector<u32> out;
    for (const StubCall& call : calls_of(0x10)) out.push_back(call.eax & 0xFFFF);
    return out;
  }
};

TEST_F(DosVideoTest, OnlyTheFirstSaveOfTheModeCounts) {
  run(Dos::save_video_mode);
  EXPECT_EQ(get(Dos::saved_video_mode), 3);
  // The second save now finds a different mode, so keeping 3 shows that it did not store again.
  recomp::set_video_mode(t.c, 0x13);
  run(Dos::save_video_mode);
  EXPECT_EQ(get(Dos::saved_video_mode), 3);
  run(Dos::restore_video_mode);
  EXPECT_EQ(vga_state().mode, 3);
}

TEST_F(DosVideoTest, TextModeSavesTheModeFirstAndRestoringWithoutASaveSetsModeTwo) {
  record_video_bios();
  // A value in all of AX shows that the restore sets AH to 0 as well as AL to 2.
  t.c.eax = 0x1234;
  run(Dos::restore_video_mode);
  EXPECT_EQ(video_bios_calls(), std::vector<u32>{0x0002});
  t.forget_calls();
  run(Dos::enter_text_mode);
  EXPECT_EQ(video_bios_calls(), (std::vector<u32>{0x0F02, 0x0002})) << "AH = 0Fh (AL as left), then mode 2";
}

TEST(WindowsVideoMode, TheSavedModeIsTheCallersAlAndGoesToTheBiosStandIn) {
  DriverMachine<Win> d;
  d.stub(Win::get_video_mode_win);
  d.stub(Win::set_video_mode_win);
  d.t.poison_registers();
  // The stubbed mode query returns nothing of its own, so the AL that gets saved is the caller's
  // 0x13.
  d.t.c.eax = 0x11110013;
  const CpuState before = d.t.c;
  d.run(Win::save_video_mode);
  EXPECT_EQ(d.get(Win::saved_video_mode), 0x13);
  EXPECT_EQ(d.t.c.eax, before.eax);
  EXPECT_EQ(d.t.c.esi, before.esi);
  d.t.c.eax = 0x55;
  d.run(Win::save_video_mode);
  EXPECT_EQ(d.get(Win::saved_video_mode), 0x13);
  // The second save does not even ask for the mode.
  EXPECT_EQ(d.calls_of(Win::get_video_mode_win).size(), 1u);
  d.run(Win::restore_video_mode);
  ASSERT_EQ(d.calls_of(Win::set_video_mode_win).size(), 1u);
  EXPECT_EQ(d.calls_of(Win::set_video_mode_win)[0].eax & 0xFF, 0x13u);
  d.t.forget_calls();
  d.t.poison_registers();
  const CpuState entering = d.t.c;
  d.run(Win::enter_text_mode);
  ASSERT_EQ(d.calls_of(Win::set_video_mode_win).size(), 1u);
  EXPECT_EQ(d.calls_of(Win::set_video_mode_win)[0].eax & 0xFF, 2u);
  EXPECT_EQ(d.t.c.eax, entering.eax) << "all registers kept";
}

TEST_F(DosVideoTest, TheLowResolutionDisplayStartsWithTwoClearedPages) {
  stub(Dos::save_video_mode);
  stub(Dos::set_unchained_vga_mode);
  stub(Dos::clear_both_pages);
  stub(Dos::measure_display_refresh);
  run(Dos::init_low_resolution_display);
  // The order counts: the old mode must be saved before the new one replaces it, and the pages are
  // cleared once the planes are unchained.
  EXPECT_EQ(calls(), (std::vector<u32>{Dos::save_video_mode.address, Dos::set_unchained_vga_mode.address,
                                       Dos::clear_both_pages.address, Dos::measure_display_refresh.address}));
  EXPECT_EQ(calls_of(Dos::clear_both_pages)[0].eax, 0xA402u);
  EXPECT_EQ(get(Dos::display_initialised), 1);
  EXPECT_EQ(get(Dos::shown_page_segment), 0xA001);
  EXPECT_EQ(get(Dos::draw_page_segment), 0xA402);
  // The address is the segment times 16, and both forms must agree.
  EXPECT_EQ(get(Dos::draw_page_address), 0xA4020u);
  // A word write puts 0x29 into CRT controller register 0x13, the line offset: 41 words, or 82
  // addresses a line.
  EXPECT_EQ(writes_to(vga::crtc_index), std::vector<u32>{0x2913});
  EXPECT_EQ(dword(Dos::display_mode_offsets + 4), 0u);
  EXPECT_EQ(dword(Dos::pointer_area_values + 12), 274u);
}

TEST(WindowsVideoMode, TheLowResolutionDisplayTakesTheDisplayLayersBuffers) {
  DriverMachine<Win> d;
  d.stub(Win::save_video_mode);
  d.stub(Win::clear_both_pages);
  d.put(Win::frame_buffer, 0x00A10000);
  d.put(Win::frame_buffer_copy, 0x00B20000);
  // A nonzero start value, so that the 0 expected below has to be written by the routine.
  d.set_dword(Win::display_mode_offsets + 4, 29);
  d.run(Win::init_low_resolution_display);
  EXPECT_EQ(d.get(Win::shown_page_buffer), 0x00A10000u);
  EXPECT_EQ(d.get(Win::draw_page_buffer), 0x00B20000u);
  EXPECT_EQ(d.get(Win::draw_page_address), 0x00B20000u);
  EXPECT_EQ(d.dword(Win::display_mode_offsets + 4), 0u);
  EXPECT_EQ(d.dword(Win::pointer_area_values), 52u);
  EXPECT_EQ(d.calls(), (std::vector<u32>{Win::save_video_mode.address, Win::clear_both_pages.address}));
  EXPECT_TRUE(d.t.ports().empty());
}

TEST_F(DosVideoTest, ARestartOfThePlanarDisplayDoesEverythingUnlessSuppressed) {
  // The suppressed pass comes first and must leave things alone; the second pass sets the same
  // values again and expects them reset.
  for (const u8 suppressed : {1, 0}) {
    t.forget_calls();
    // The stubs keep no registers, so the values of EAX and EBP checked below have to be saved by
    // the restart itself.
    for (const recomp::Routine r : {Dos::save_video_mode, Dos::set_unchained_vga_mode, Dos::clear_wide_planar_page,
                                    Dos::init_mouse_dos, Dos::call_mouse_driver, Dos::upload_palette})
      stub(r, {.body = {}, .kept = kept_registers::none});
    put(Dos::display_reset_suppressed, suppressed);
    recomp::wr32(t.c, Dos::camera_x.address, 0x00010123);
    put(Dos::drawing_x_shift, 0x0503);
    put(Dos::pointer_offset_x, 7);
    // The last of the 768 palette bytes, 3 for each of 256 colours; finding it in the buffer shows
    // that the copy reaches the end.
    set_byte(Dos::planar_display_palette + 767, 0x2A);
    t.poison_registers();
    const CpuState before = t.c;
    run(Dos::restart_planar_display);
    EXPECT_EQ(t.c.eax, before.eax);
    EXPECT_EQ(t.c.ebp, before.ebp);
    if (suppressed) {
      EXPECT_EQ(calls(), std::vector<u32>{});
      EXPECT_EQ(dword(Dos::camera_x.address), 0x00010123u);
      continue;
    }
    EXPECT_EQ(calls(), (std::vector<u32>{Dos::save_video_mode.address, Dos::set_unchained_vga_mode.address,
                                         Dos::clear_wide_planar_page.address, Dos::clear_wide_planar_page.address,
                                         Dos::init_mouse_dos.address, Dos::call_mouse_driver.address,
                                         Dos::upload_palette.address}));
    const auto mouse = calls_of(Dos::call_mouse_driver)[0];
    // Function 8 of the mouse driver sets the vertical range, here 8 to 1592.
    EXPECT_EQ(mouse.eax, 8u);
    EXPECT_EQ(mouse.ecx, 8u);
    EXPECT_EQ(mouse.edx, 1592u);
    EXPECT_EQ(get(Dos::shown_page_segment), 0xA000);
    EXPECT_EQ(get(Dos::draw_page_segment), 0xA402);
    EXPECT_EQ(dword(Dos::camera_x.address), 0x0120u) << "rounded to 4, the high word cleared";
    EXPECT_EQ(get(Dos::drawing_x_shift), 0x0500);
    EXPECT_EQ(get(Dos::pointer_offset_x), 0);
    EXPECT_EQ(byte(Dos::palette_buffer + 767), 0x2A);
  }
}

TEST_F(DosVideoTest, AWidePageClearStartsOnA256ByteBoundary) {
  stub_slot(slot::begin_direct_drawing);
  unchain_vga();
  // One mark on each side of both ends. Segment 0xA402 is address 0xA4020, rounded down to
  // 0xA4000, and 82 * 200 = 0x4010 addresses are cleared, the last being 0xA800F.
  for (const u32 at : {0xA3FFFu, 0xA4000u, 0xA800Fu, 0xA8010u}) set_plane_byte(at, 1, 0x99);
  put(Dos::draw_page_segment, 0xA402);
  t.c.edi = 0x1234;
  run(Dos::clear_wide_planar_page);
  EXPECT_EQ(plane_byte(0xA3FFF, 1), 0x99);
  EXPECT_EQ(plane_byte(0xA4000, 1), 0);
  EXPECT_EQ(plane_byte(0xA800F, 1), 0);
  EXPECT_EQ(plane_byte(0xA8010, 1), 0x99);
  EXPECT_EQ(t.c.edi, 0x1234u);
}

TEST_F(DosVideoTest, TheDefaultImageFillsOnlyAnEmptyFirstEntry) {
  put(Dos::graphics_block_base, 0x02000000);
  // Byte i holds i + 1, so the last of the 192 bytes arrives as 192 and can't be mistaken for the
  // 0 put there before each run.
  for (u32 i = 0; i < 192; ++i) set_byte(Dos::default_image_data + i, i + 1);
  // Both 0xFFFFFFFF and 0 count as empty; another pointer is kept and no image bytes are copied.
  for (const u32 first : {0xFFFFFFFFu, 0u, 0x03000000u}) {
    set_dword(Dos::image_pointer_table, first);
    set_byte(0x02000000 + 191, 0);
    run(Dos::install_default_image);
    const bool empty = first != 0x03000000u;
    EXPECT_EQ(dword(Dos::image_pointer_table), empty ? 0x02000000u : first);
    EXPECT_EQ(byte(0x02000000 + 191), empty ? 192 : 0);
  }
}

TEST_F(DosVideoTest, TheMeasurementCountsThePollsOfOneHorizontalBlanking) {
  // Into the retrace and out of it; the blank lines at the frame's top; the
  // next blanking, whose three reads are counted.
  t.script_port(vga::input_status, {0, 8, 9, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0});
  t.c.eax = 0xCAFE;
  run(Dos::measure_display_refresh);
  // The three blank reads plus one, times 4, give a count of 16.
  EXPECT_EQ(get(Dos::blank_poll_count), 4 * (3 + 1));
  EXPECT_EQ(get(Dos::display_timing_failed), 0);
  EXPECT_EQ(t.c.eax, 0xCAFEu);
  EXPECT_EQ(t.c.interrupts_disabled, 0);
  // The script is used up exactly, so the routine reads no further once the blanking ends.
  EXPECT_EQ(port_accesses(vga::input_status).size(), 13u);
}

TEST_F(DosVideoTest, AMeasurementThatGivesUpKeepsTheOldCount) {
  std::vector<u32> script = {8, 0};
  // After the retrace the blanking bit stays set for 65535 reads, and the measurement has to stop
  // by itself.
  script.insert(script.end(), 0xFFFF, 1);
  t.script_port(vga::input_status, script);
  put(Dos::blank_poll_count, 40);
  run(Dos::measure_display_refresh);
  EXPECT_EQ(get(Dos::display_timing_failed), 1);
  EXPECT_EQ(get(Dos::blank_poll_count), 40);
  // Interrupts must be enabled again on the path that gives up too.
  EXPECT_EQ(t.c.interrupts_disabled, 0);
}

TEST_F(DosVideoTest, AMeasurementWhoseCountWrapsToZeroKeepsOne) {
  std::vector<u32> script = {8, 0, 0, 1};
  // With the 1 already in the script there are 16383 blank reads; one more makes 16384.
  script.insert(script.end(), 16382, 1);
  script.push_back(0);
  t.script_port(vga::input_status, script);
  run(Dos::measure_display_refresh);
  EXPECT_EQ(get(Dos::display_timing_failed), 0);
  EXPECT_EQ(get(Dos::blank_poll_count), 1) << "4 x 16384 is 0 in 16 bits";
}

TEST_F(DosVideoTest, TheVerticalBlankIsABlankingLongerThanTheMeasuredCount) {
  put(Dos::blank_poll_count, 3);
  // A blanking under way is left; a horizontal one ends within the count;
  // the vertical one outlasts it.
  t.script_port(vga::input_status, {1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1});
  t.c.eax = 1, t.c.ecx = 2, t.c.edx = 3;
  for (const recomp::Routine wait : {Dos::wait_for_vertical_blank, Dos::wait_for_vertical_blank_2}) {
    t.forget_ports();
    // The second wait runs with the failure flag set and still goes by the count: one 0, then four
    // blank reads, 5 in all.
    if (wait.address == Dos::wait_for_vertical_blank_2.address) {
      put(Dos::display_timing_failed, 1);
      t.script_port(vga::input_status, {0, 1, 1, 1, 1});
    }
    run(wait);
    EXPECT_EQ(port_accesses(vga::input_status).size(), wait.address == Dos::wait_for_vertical_blank.address ? 11u : 5u);
    EXPECT_EQ(t.c.eax, 1u);
    EXPECT_EQ(t.c.ecx, 2u);
    EXPECT_EQ(t.c.edx, 3u);
  }
}

TEST(WindowsVideoMode, TheVerticalBlankWaitsAskTheDisplayLayer) {
  DriverMachine<Win> d;
  // A callee-saved stub may change EAX, ECX and EDX, so the waits have to preserve them for their
  // callers.
  d.stub(Win::service_frame, {.body = {}, .kept = kept_registers::callee_saved});
  d.t.poison_registers();
  const CpuState before = d.t.c;
  d.run(Win::wait_for_vertical_blank);
  d.run(Win::wait_for_vertical_blank_2);
  d.run(Win::measure_display_refresh);
  // Three routines ran but only the two waits ask for a frame; the measurement does nothing here.
  ASSERT_EQ(d.calls_of(Win::service_frame).size(), 2u);
  EXPECT_EQ(d.calls_of(Win::service_frame)[0].arguments[0], 1u);
  EXPECT_EQ(d.t.c.eax, before.eax);
  EXPECT_EQ(d.t.c.ecx, before.ecx);
  EXPECT_EQ(d.t.c.edx, before.edx);
  EXPECT_TRUE(d.t.ports().empty());
}

TEST_F(DosVideoTest, TheUnchainedModeChangesOnlyTheBitsItMust) {
  record_video_bios();
  stub(Dos::measure_display_refresh);
  stub(Dos::set_black_palette);
  recomp::set_video_mode(t.c, 0x13);
  // Registers whose bits are to be cleared start as all ones, and the one that gains a bit starts
  // at 0, so a change to a neighbouring bit would show. The recorded BIOS call does not overwrite
  // them.
  vga_state().sequencer.set(4, 0xFF);
  vga_state().graphics.set(5, 0xFF);
  vga_state().graphics.set(6, 0xFF);
  vga_state().crtc.set(0x14, 0xFF);
  vga_state().crtc.set(0x17, 0x00);
  run(Dos::set_unchained_vga_mode);
  EXPECT_EQ(video_bios_calls(), std::vector<u32>{0x0013});
  EXPECT_EQ(calls_of(Dos::measure_display_refresh).size(), 1u);
  EXPECT_EQ(calls_of(Dos::set_black_palette).size(), 1u);
  // Bit 3, chain-4, is cleared; the next two lines clear the odd/even bits of the graphics
  // controller.
  EXPECT_EQ(vga_state().sequencer.get(4, 0), 0xF7);
  EXPECT_EQ(vga_state().graphics.get(5, 0), 0xEF);
  EXPECT_EQ(vga_state().graphics.get(6, 0), 0xFD);
  // Doubleword addressing goes off in register 0x14 and byte addressing comes on in 0x17, so the
  // display steps through the planes one address at a time.
  EXPECT_EQ(vga_state().crtc.get(0x14, 0), 0xBF);
  EXPECT_EQ(vga_state().crtc.get(0x17, 0), 0x40);
  EXPECT_EQ(t.c.interrupts_disabled, 0);
}

TEST_F(DosVideoTest, TheUnchainedModeThroughTheBiosGivesThePlanarWindow) {
  stub(Dos::measure_display_refresh);
  stub(Dos::set_black_palette);
  run(Dos::set_unchained_vga_mode);
  // Here the real BIOS handler sets the mode; its memory mode value 0x0E loses bit 3 and becomes
  // 0x06.
  EXPECT_EQ(vga_state().sequencer.get(4, 0), 0x06);
  EXPECT_TRUE(vga_state().planar_window_active);
}

TYPED_TEST(VideoModeTest, TheCameraClampKeepsTheViewInsideTheMap) {
  using L = TypeParam;
  struct Case {
    u8 high;
    u16 map_width, map_height;
    u16 x, y;
    u16 out_x, out_y;
  };
  // The low-resolution limits are the map size less 272 by 184: 2048 gives 1776 and 1864. In high
  // resolution they are 2048 - 544 = 1504 and 2048 - 448 = 1600. A map 200 wide gives 200 - 272 =
  // -72, or 0xFFB8, and that limit wins even over an x of 0.
  for (const Case k : {Case{0, 2048, 2048, 3000, 3000, 1776, 1864}, Case{0, 2048, 2048, 0xFFFB, 10, 0, 10},
                       Case{0, 2048, 2048, 1776, 1864, 1776, 1864}, Case{0, 200, 2048, 0, 0, 0xFFB8, 0},
                       Case{0, 200, 2048, 150, 0x8000, 0xFFB8, 0}, Case{1, 2048, 2048, 1600, 1700, 1504, 1600},
                       Case{1, 2048, 2048, 1504, 1600, 1504, 1600}}) {
    this->put(L::high_resolution_flag, k.high);
    this->put(L::screen_height, 480);
    this->put(L::map_pixel_width, k.map_width);
    this->put(L::map_pixel_height, k.map_height);
    this->t.c.eax = 0x77770000u | k.x;
    this->t.c.ebx = 0x66660000u | k.y;
    this->run(L::clamp_camera_position);
    // A negative coordinate clears the whole register before the limit is applied, while others
    // keep their upper half: 3000 gives 0x777706F0, and 0xFFFB gives 0.
    EXPECT_EQ(this->t.c.eax, ((k.x & 0x8000) ? 0 : 0x77770000u) | k.out_x) << k.x;
    EXPECT_EQ(this->t.c.ebx, ((k.y & 0x8000) ? 0 : 0x66660000u) | k.out_y) << k.y;
    // The clamped point is also stored in memory, as 16 bits without the upper half.
    EXPECT_EQ(this->get(L::placement_point_x), k.out_x);
    EXPECT_EQ(this->get(L::placement_point_y), k.out_y);
  }
}

TEST(WindowsVideoMode, TheUnchainedModeIsABareReturn) {
  DriverMachine<Win> d;
  d.t.poison_registers();
  const CpuState before = d.t.c;
  d.run(Win::set_unchained_vga_mode);
  EXPECT_EQ(d.t.c.eax, before.eax);
  EXPECT_TRUE(d.t.ports().empty());
}

}  // namespace
}  // namespace kolv::testing
