// The render-driver table as the installers fill it, the display-mode
// switches with their call logs, the camera recentring, the hot-spot rows,
// the high-resolution set-up with the SVGA decisions, and the image passes.
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// The installers as the table's description has them: copy the 40 dwords
// of the source table at ESI into the active table, then run slot 24.
template <class L>
void install_like_the_game(CpuState& c) {
  // ESI is left to the caller, which is how one routine installs whichever driver table it is
  // pointed at. The count of 40 dwords moves 160 bytes, so afterwards ESI and EDI stand 160 past
  // their starts and ECX is 0.
  c.ecx = driver_slots;
  c.edi = L::render_driver_table;
  recomp::move_string(c, 4, 1);
  // The copy has to come first: the routine is looked up in the active table, so it is the new
  // set's own initialisation that runs. The guest return happens only when that call reports that
  // it came back normally.
  if (recomp::call_guest_indirect(c, slot_routine<L>(c, slot::init_driver), 0x0DC00000)) recomp::guest_return(c);
}

// The full-screen geometry of the banked screen's copy: 640 x 480 or 400.
template <class L>
void full_screen_geometry(CpuState& c) {
  // The first byte of screen_window picks the height: non-zero means 400 lines, zero means 480.
  const bool lines400 = recomp::rd8(c, L::screen_window) != 0;
  const u32 height = lines400 ? 400 : 480;
  // Six dwords follow that one byte, so they sit at the odd offsets 1, 5, 9, 13, 17 and 21. The
  // last two are the size in units of 16 pixels: 640 / 16 = 40 columns, and 480 / 16 = 30 or 400 /
  // 16 = 25 rows. The tests read the width at +9, the height at +13 and the columns at +17.
  const u32 values[6] = {0, 0, 640, height, 40, height / 16};
  for (u32 k = 0; k < 6; ++k) recomp::wr32(c, L::screen_window + 1 + 4 * k, values[k]);
  recomp::wr32(c, L::view_width.address, 640);
  recomp::put(c, L::view_height, height);
  recomp::wr32(c, L::clip_left.address, 0);
  recomp::wr32(c, L::clip_top.address, 0);
  recomp::guest_return(c);
}

// Fixture for the switch tests. With the callees replaced by recording stubs, a switch is judged
// by its call log, by the registers it passes, and by the fields it writes itself.
template <class L>
class DisplayModeTest : public DriverTest<L> {
 protected:
  // The slots have to be stubbed as well as the named routines, because a switch calls both kinds.
  // Stubs that keep no registers catch a switch that expects a value to survive a call which does
  // not promise that.
  void stub_switch_callees() {
    this->stub_all_slots();
    for (const recomp::Routine r :
         {L::use_standard_render_drivers, L::use_alternate_render_drivers,
          L::load_level_graphics, L::clear_span_table, L::init_view_row_tables, L::build_map_overview_image,
          L::reset_render_state, L::set_game_screen_hotspots, L::recentre_camera_for_low_resolution,
          L::recentre_camera_for_high_resolution, L::apply_high_resolution_hotspot_layout,
          L::undo_high_resolution_hotspot_layout})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
    // The fades keep every register.
    this->stub(L::fade_out_to_black);
    this->stub(L::fade_in_palette);
    // The releases differ in how they wait, select a display and reach the mouse, so each has its
    // own list. The routine names exist per release, hence the compile-time branch.
    if constexpr (L::is_dos) {
      for (const recomp::Routine r : {L::wait_display_frames, L::init_mouse_dos, L::call_mouse_driver})
        this->stub(r, {.body = {}, .kept = kept_registers::none});
    } else {
      for (const recomp::Routine r : {L::select_low_resolution_display, L::select_high_resolution_display,
                                      L::clear_mouse_flag, L::present_frame_twice, L::init_mouse_for_game_screen,
                                      L::mouse_driver_call})
        this->stub(r, {.body = {}, .kept = kept_registers::none});
    }
  }
  // The calls as routine addresses, slots as their numbers (below 40).
  std::vector<u32> call_log() {
    // Slot stubs lie 0x10 bytes apart, so the stub at base + 0x180 is logged as 24. An address
    // below the base wraps to a huge unsigned k and fails the range test; the exact comparison
    // rejects an address that merely falls between two stubs. Both kinds are logged as plain
    // routine addresses.
    std::vector<u32> out;
    for (const StubCall& call : this->t.calls()) {
      const u32 k = (call.address - slot_stub_address(0)) / 0x10;
      out.push_back(k < driver_slots && call.address == slot_stub_address(k) ? k : call.address);
    }
    return out;
  }
};

TYPED_TEST_SUITE(DisplayModeTest, Releases);

// Runs the real high-resolution initialisation twice, first through the install and then directly,
// and expects the same geometry both times. This guards against offsets or sizes that would add up
// when the routine is repeated.
TYPED_TEST(DisplayModeTest, AnInstallCopiesAllFortySlotsAndTheAlternateInitialisationRunsTwiceAlike) {
  using L = TypeParam;
  // Each slot gets a different value, so a copy that is shifted or too short shows up at the exact
  // index. The initialisation slot is then overwritten with a real routine address, since the
  // install calls it.
  for (u32 k = 0; k < driver_slots; ++k) this->set_dword(L::alternate_driver_table + 4 * k, 0x0DE00000 + k);
  this->set_dword(L::alternate_driver_table + 4 * slot::init_driver, L::init_high_resolution_display.address);
  this->t.install(0x0DF00000, &install_like_the_game<L>);
  this->t.install(L::set_full_screen_geometry.address, &full_screen_geometry<L>);
  for (const recomp::Routine r : {L::is_dos ? L::init_mouse_dos : L::init_mouse_for_game_screen,
                                  L::is_dos ? L::call_mouse_driver : L::mouse_driver_call,
                                  L::relayout_screen_for_display_mode})
    this->stub(r);
  if constexpr (L::is_dos) {
    for (const recomp::Routine r : {L::set_svga_chipset_mode, L::set_timer_rate_dos, L::measure_display_refresh})
      this->stub(r);
  }
  // The flag goes in as 1 and is expected to come out as 2, on the first run as on the second,
  // which starts from 2.
  this->put(L::high_resolution_flag, 1);
  this->put(L::screen_height, 480);
  this->t.c.esi = L::alternate_driver_table;
  ASSERT_TRUE(this->t.run(0x0DF00000));
  for (u32 k = 0; k < driver_slots; ++k)
    ASSERT_EQ(this->dword(L::render_driver_table + 4 * k), this->dword(L::alternate_driver_table + 4 * k)) << k;
  // These registers are read after the initialisation has run too, so it must hand back ESI, EDI
  // and ECX as the copy left them.
  EXPECT_EQ(this->t.c.esi, L::alternate_driver_table + 160);
  EXPECT_EQ(this->t.c.edi, L::render_driver_table + 160);
  EXPECT_EQ(this->t.c.ecx, 0u);
  // Run 0 checks what the install left behind; run 1 repeats the initialisation on top of that
  // state. The column count follows the width: 544 / 16 = 34.
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {
      ASSERT_TRUE(this->t.run(L::init_high_resolution_display.address));
    }
    EXPECT_EQ(this->get(L::view_width), 544);
    EXPECT_EQ(this->get(L::view_height), 448);
    EXPECT_EQ(this->get(L::high_resolution_flag), 2);
    EXPECT_EQ(this->dword(L::screen_window + 9), 544u);
    EXPECT_EQ(this->dword(L::screen_window + 13), 448u);
    EXPECT_EQ(this->dword(L::screen_window + 17), 34u);
    EXPECT_EQ(this->dword(L::display_mode_offsets + 4), 29u);
    EXPECT_EQ(this->dword(L::pointer_area_values + 12), 548u);
  }
  // One range call is expected per initialisation, so two in all; the second is examined because
  // it was computed from the already altered state.
  const auto range = this->calls_of(L::is_dos ? L::call_mouse_driver : L::mouse_driver_call);
  ASSERT_EQ(range.size(), 2u);
  EXPECT_EQ(range[1].eax, 8u);
  EXPECT_EQ(range[1].edx, 1848u) << "4 x 448 + 60, rounded down to 8";
  EXPECT_EQ(this->calls_of(L::relayout_screen_for_display_mode).size(), 1u) << "the hot spots once per period";
}

// Checks the order of the calls, their register arguments and the resulting fields for both screen
// heights, then asks for high resolution once more while already in it.
TYPED_TEST(DisplayModeTest, SwitchingToHighResolutionRunsEveryStepInOrder) {
  using L = TypeParam;
  this->stub_switch_callees();
  this->put(L::high_resolution_available, 1);
  this->put(L::pointer_shown, 1);
  // The first pass leaves the flag at 1, so it is set back to 0 here; otherwise the second height
  // would take the early exit tested at the end.
  for (const u32 lines : {480u, 400u}) {
    this->t.forget_calls();
    this->put(L::high_resolution_flag, 0);
    this->put(L::screen_height, lines);
    // A recognisable ECX for the DOS check further down: the frame wait takes its own count in CX
    // and its stub keeps nothing, so the switch has to save the caller's value and restore it
    // before the pointer slot.
    this->t.c.ecx = 0x5555;
    this->run(L::switch_to_high_resolution);
    // The new driver table must be in place before the initialisation slot is called, and the hot
    // spots and the mouse follow the new mode. The two releases differ only up to the mouse range
    // call; the remaining steps are shared and end with the fade-in.
    std::vector<u32> expected;
    if constexpr (L::is_dos) {
      expected = {L::fade_out_to_black.address, L::wait_display_frames.address, slot::pointer_background,
                  L::use_alternate_render_drivers.address, slot::init_driver,
                  L::apply_high_resolution_hotspot_layout.address, L::init_mouse_dos.address,
                  L::call_mouse_driver.address};
    } else {
      expected = {L::select_high_resolution_display.address, L::fade_out_to_black.address,
                  L::clear_mouse_flag.address, L::present_frame_twice.address,
                  L::use_alternate_render_drivers.address, slot::init_driver,
                  L::apply_high_resolution_hotspot_layout.address, L::init_mouse_for_game_screen.address,
                  L::mouse_driver_call.address};
    }
    expected.insert(expected.end(),
                    {slot::refresh_after_setup, L::load_level_graphics.address, L::clear_span_table.address,
                     L::init_view_row_tables.address, L::build_map_overview_image.address,
                     L::reset_render_state.address, L::set_game_screen_hotspots.address,
                     L::recentre_camera_for_high_resolution.address, L::fade_in_palette.address});
    EXPECT_EQ(this->call_log(), expected);
    // Function 8 of the mouse driver sets the vertical range, with the minimum in ECX and the
    // maximum in EDX. The maximum follows the screen height: 4 x 480 - 8 = 1912 and 4 x 400 - 8 =
    // 1592.
    const auto range = this->calls_of(L::is_dos ? L::call_mouse_driver : L::mouse_driver_call)[0];
    EXPECT_EQ(range.eax, 8u);
    EXPECT_EQ(range.ecx, 0u);
    EXPECT_EQ(range.edx, lines == 480 ? 1912u : 1592u);
    EXPECT_EQ(this->calls_of(L::fade_out_to_black)[0].eax & 0xFFFF, 0x300u);
    EXPECT_EQ(this->calls_of(L::fade_in_palette)[0].esi, L::game_screen_palette);
    EXPECT_EQ(this->calls_of(L::fade_in_palette)[0].eax & 0xFFFF, 0x100u);
    EXPECT_EQ(this->calls_of(L::set_game_screen_hotspots)[0].esi, L::game_screen_hotspots_low);
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->calls_of(L::wait_display_frames)[0].ecx & 0xFFFF, 3u);
      EXPECT_EQ(this->slot_calls(slot::pointer_background)[0].ecx, 0x5555u) << "the caller's CX";
    }
    // The initialisation slot is an empty stub here, so the flag value 1 and the view of 592 x 384
    // are written by the switch itself. The view is the same for 480 and 400 lines.
    EXPECT_EQ(this->get(L::high_resolution_flag), 1);
    EXPECT_EQ(this->get(L::view_width), 592);
    EXPECT_EQ(this->get(L::view_height), 384);
    EXPECT_EQ(this->get(L::pointer_shown), 0);
  }
  // The flag is still 1 from the last pass. The DOS switch then calls nothing, while the Windows
  // one selects the display before it looks at the flag, so that single call remains.
  this->t.forget_calls();
  this->run(L::switch_to_high_resolution);
  EXPECT_EQ(this->call_log(), L::is_dos ? std::vector<u32>{} : std::vector<u32>{L::select_high_resolution_display.address})
      << "already in high resolution";
}

// The way back mirrors the switch up, with the standard drivers, the undone hot-spot layout and
// the low-resolution recentring. The mouse is initialised again, but no range call follows it.
TYPED_TEST(DisplayModeTest, SwitchingToLowResolutionRunsEveryStepInOrder) {
  using L = TypeParam;
  this->stub_switch_callees();
  this->put(L::high_resolution_available, 1);
  // Starts from 2, the value the high-resolution initialisation leaves, to show that the switch
  // accepts it as high resolution and not just the value 1.
  this->put(L::high_resolution_flag, 2);
  if constexpr (L::is_dos) {
    // The DOS release must drop the saved pointer background, which belongs to the old mode, and
    // must replace detail level 2 with the level 1 stored for low resolution.
    this->put(L::pointer_background_saved, 1);
    this->put(L::detail_level_low_resolution, 1);
    this->put(L::detail_level, 2);
  } else {
    // The value needs more than 16 bits, so saving and restoring just a word of it would be
    // noticed.
    this->put(L::menu_active_flag, 0x12345);
  }
  this->run(L::switch_to_low_resolution);
  std::vector<u32> expected;
  if constexpr (L::is_dos) {
    expected = {L::fade_out_to_black.address, L::wait_display_frames.address, slot::pointer_background,
                L::use_standard_render_drivers.address, slot::init_driver,
                L::undo_high_resolution_hotspot_layout.address, L::init_mouse_dos.address};
  } else {
    expected = {L::select_low_resolution_display.address, L::fade_out_to_black.address,
                L::clear_mouse_flag.address, L::present_frame_twice.address,
                L::use_standard_render_drivers.address, slot::init_driver,
                L::undo_high_resolution_hotspot_layout.address, L::init_mouse_for_game_screen.address};
  }
  expected.insert(expected.end(),
                  {slot::refresh_after_setup, L::load_level_graphics.address, L::clear_span_table.address,
                   L::init_view_row_tables.address, L::build_map_overview_image.address,
                   L::reset_render_state.address, L::set_game_screen_hotspots.address,
                   L::recentre_camera_for_low_resolution.address, L::fade_in_palette.address});
  EXPECT_EQ(this->call_log(), expected);
  EXPECT_EQ(this->get(L::high_resolution_flag), 0);
  EXPECT_EQ(this->get(L::view_width), 272);
  EXPECT_EQ(this->get(L::view_height), 184);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->get(L::pointer_background_saved), 0);
    EXPECT_EQ(this->get(L::detail_level), 1);
    EXPECT_EQ(this->get(L::timer_count_hold), 0);
  } else {
    EXPECT_EQ(this->get(L::menu_active_flag), 0x12345u) << "the caller's value back";
  }
}

// With the quiet flag set, the fades, the graphics loading, the recentring and the refresh slot
// are left out, but the drivers, the hot-spot layout and the view size still change. State and
// drivers therefore stay in step even when nothing is shown.
TYPED_TEST(DisplayModeTest, AQuietSwitchDrawsNothingAndLeavesTheCameraAlone) {
  using L = TypeParam;
  this->stub_switch_callees();
  this->put(L::high_resolution_available, 1);
  this->put(L::high_resolution_flag, 0);
  this->put(L::screen_height, 400);
  recomp::wr8(this->t.c, L::quiet_mode_switch_flag, 1);
  this->run(L::switch_to_high_resolution);
  for (const recomp::Routine r : {L::fade_out_to_black, L::fade_in_palette, L::load_level_graphics,
                                  L::recentre_camera_for_high_resolution})
    EXPECT_TRUE(this->calls_of(r).empty());
  EXPECT_TRUE(this->slot_calls(slot::refresh_after_setup).empty());
  EXPECT_EQ(this->calls_of(L::use_alternate_render_drivers).size(), 1u);
  EXPECT_EQ(this->calls_of(L::apply_high_resolution_hotspot_layout).size(), 1u);
  EXPECT_EQ(this->get(L::view_width), 592);
  EXPECT_EQ(this->byte(L::quiet_mode_switch_flag), 0) << "a one-shot request";
  // The hold stays at 1 after a quiet DOS switch, whereas the ordinary switch to low resolution
  // above ends with 0.
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->get(L::timer_count_hold), 1);
  }
}

// Each switch is given a flag that would normally make it act: 1 before going low, 0 before going
// high. So it is the missing availability that stops it, not the already-there check.
TYPED_TEST(DisplayModeTest, WithoutHighResolutionNeitherSwitchDoesAnything) {
  using L = TypeParam;
  this->stub_switch_callees();
  this->put(L::high_resolution_available, 0);
  this->put(L::high_resolution_flag, 1);
  this->run(L::switch_to_low_resolution);
  this->put(L::high_resolution_flag, 0);
  this->run(L::switch_to_high_resolution);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->call_log(), std::vector<u32>{});
  } else {
    // The Windows switches select the display ahead of the availability test, so these two calls
    // are expected even though nothing else happens.
    EXPECT_EQ(this->call_log(), (std::vector<u32>{L::select_low_resolution_display.address,
                                                  L::select_high_resolution_display.address}));
  }
}

// Going high moves the camera by -160 and -100, going low by +160 and +100, and the result is then
// limited to the map.
TYPED_TEST(DisplayModeTest, TheCameraStaysCentredAndInsideTheMap) {
  using L = TypeParam;
  this->put(L::map_pixel_width, 2048);
  this->put(L::map_pixel_height, 1024);
  this->put(L::screen_height, 480);
  struct Case {
    bool high;
    u32 x, y, out_x, out_y;
  };
  // High resolution limits x to 2048 - 640 = 1408 and y to 1024 - 480 = 544: 1700 - 160 = 1540
  // becomes 1408, and 100 - 160 is negative and becomes 0. Low resolution limits them to 2048 -
  // 320 = 1728 and 1024 - 200 = 824: 1700 + 160 = 1860 becomes 1728.
  for (const Case k : {Case{true, 0, 0, 0, 0}, Case{true, 100, 60, 0, 0}, Case{true, 1700, 700, 1408, 544},
                       Case{true, 400, 300, 240, 200}, Case{false, 0, 0, 160, 100},
                       Case{false, 1700, 800, 1728, 824}}) {
    this->set_dword(L::camera_x.address, k.x);
    this->set_dword(L::camera_y.address, k.y);
    this->run(k.high ? L::recentre_camera_for_high_resolution : L::recentre_camera_for_low_resolution);
    EXPECT_EQ(this->dword(L::camera_x.address), k.out_x) << k.x;
    EXPECT_EQ(this->dword(L::camera_y.address), k.out_y) << k.y;
  }
}

// Enters the routine part-way, with the map width already in EAX, and expects the y half to run as
// usual: 900 - 100 = 800 is limited to 1024 - 480 = 544.
TEST(RecentreWindows, TheEntryAtTheXStoreRunsTheRestOfTheRoutine) {
  DriverMachine<Win> d;
  d.put(Win::map_pixel_height, 1024);
  d.put(Win::screen_height, 480);
  d.set_dword(Win::camera_y.address, 900);
  d.t.c.eax = 0x00010A00;  // AX = map width 2560
  d.run(Win::recentre_camera_for_high_resolution_x_end);
  // The subtraction and the store are 32 bits wide, so the upper half of EAX reaches camera_x; on
  // AX alone the result would be 2560 - 640 = 1920.
  EXPECT_EQ(d.dword(Win::camera_x.address), 0x00010A00u - 640);
  EXPECT_EQ(d.dword(Win::camera_y.address), 544u);
}

// Applying and undoing are each called twice, and each may act once; a repeated shift would move
// the rows away from the screen.
TYPED_TEST(DisplayModeTest, TheHotSpotRowsFollowTheScreenAndComeBack) {
  using L = TypeParam;
  this->stub(L::relayout_screen_for_display_mode);
  this->stub(L::relayout_screen_for_display_mode_2);
  constexpr u32 record_size = L::is_dos ? 20 : 28;
  // The two releases use records of different size, but both keep y1 as the word at +2 and y2 as
  // the word at +6.
  const auto y1 = [this](u32 r) { return this->word(L::high_resolution_hotspot_list + record_size * r + 2); };
  const auto y2 = [this](u32 r) { return this->word(L::high_resolution_hotspot_list + record_size * r + 6); };
  this->put(L::screen_height, 480);
  this->t.c.edi = 0x4321;
  this->run(L::apply_high_resolution_hotspot_layout);
  this->run(L::apply_high_resolution_hotspot_layout);
  EXPECT_EQ(this->calls_of(L::relayout_screen_for_display_mode).size(), 1u);
  // The relayout receives the same 160 and 100 by which the camera is recentred.
  EXPECT_EQ(this->calls_of(L::relayout_screen_for_display_mode)[0].eax, 160u);
  EXPECT_EQ(this->calls_of(L::relayout_screen_for_display_mode)[0].ebx, 100u);
  EXPECT_EQ(this->t.c.edi, 0x4321u);
  // The same rows have different numbers in the two releases; for example, the bottom row is 16
  // under DOS and 2 under Windows.
  const u32 first_band = L::is_dos ? 7 : 8, pair_a = L::is_dos ? 15 : 16, bottom = L::is_dos ? 16 : 2;
  EXPECT_EQ(y2(1), 448);
  EXPECT_EQ(y1(first_band), 454);
  EXPECT_EQ(y2(first_band + 6), 478);
  EXPECT_EQ(y1(pair_a), 478);
  EXPECT_EQ(y2(pair_a), 480);
  EXPECT_EQ(y2(bottom), 480);
  EXPECT_EQ(y1(bottom), 0) << "only the listed fields";
  this->run(L::undo_high_resolution_hotspot_layout);
  this->run(L::undo_high_resolution_hotspot_layout);
  EXPECT_EQ(this->calls_of(L::relayout_screen_for_display_mode_2).size(), 1u);
  // The undo writes the positions for 400 lines, 80 less than those for 480 (448 - 80 = 368, 454 -
  // 80 = 374). It does not bring back the zeros the rows held before the first call.
  EXPECT_EQ(y2(1), 368);
  EXPECT_EQ(y1(first_band), 374);
  EXPECT_EQ(y2(first_band + 6), 398);
  EXPECT_EQ(y2(bottom), 400);
  u32 changed = 0;
  // Counts the y fields that are no longer zero over 26 rows, at most two per row. Any field
  // touched beyond the intended ones raises the total.
  for (u32 r = 0; r < 26; ++r) changed += (y1(r) != 0) + (y2(r) != 0);
  EXPECT_EQ(changed, L::is_dos ? 24u : 26u);
}

// The SVGA start-up's decisions: which heights it tries, whether it asks the
// chipset, the VESA attempts and the outcome.
class SvgaStartTest : public ::testing::Test, public DriverMachine<Dos> {
 protected:
  // The flag of 1 opens the gate of the set-up, and the message pointer is a recognisable address
  // to look for in EDX. Interrupt 0x21 is recorded so the printed message can be checked.
  SvgaStartTest() {
    put(Dos::high_resolution_flag, 1);
    put(Dos::svga_failure_message, 0x01300000);
    t.interrupt(0x21);
    stub(Dos::flush_keyboard_dos);
    stub(Dos::read_vesa_information);
  }
  // Both tables hold one word per chipset, indexed by chipset number; a mode of 0 means the
  // chipset has none for that height.
  void chipset_modes(u32 chipset, u16 mode_480, u16 mode_400) {
    set_word(Dos::svga_mode_table_480 + 2 * chipset, mode_480);
    set_word(Dos::svga_mode_table_400 + 2 * chipset, mode_400);
  }
};

TEST_F(SvgaStartTest, TheDecisionTable) {
  struct Case {
    const char* what;
    u32 height;
    u16 mode_480, mode_400;
    int detected;        // AL of the chipset detection; -1: not asked
    u8 vesa_usable;
    std::vector<u8> vesa_results;  // AL of each VESA mode set
    u32 out_height;
    u32 out_chipset;
    std::vector<u16> vesa_modes;
    bool failed;
  };
  // The third case, traced: 400 lines has no mode, so 480 with 0x5F is considered; detection
  // answers 9 instead of 5, the height returns to 400, and VESA mode 0x100 is accepted. In the
  // fifth, 0x100 and then 0x101 are refused, so the height ends at 480 and the start fails.
  const Case cases[] = {
      {"the chipset's preferred height", 480, 0x5F, 0x5E, 5, 1, {}, 480, 5, {}, false},
      {"only the other height", 400, 0x5F, 0, 5, 1, {}, 480, 5, {}, false},
      {"detection fails: back to 400 and VESA", 400, 0x5F, 0, 9, 1, {1}, 400, 27, {0x100}, false},
      {"no mode: straight to VESA", 480, 0, 0, -1, 1, {0, 1}, 400, 27, {0x101, 0x100}, false},
      {"VESA at 400 first", 400, 0, 0, -1, 1, {0, 0}, 480, 27, {0x100, 0x101}, true},
      {"VESA not usable", 480, 0, 0, -1, 0, {}, 480, 27, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    // The set-up changes the flag, the chipset index and the height, so all of them are put back
    // before each case.
    put(Dos::high_resolution_flag, 1);
    put(Dos::svga_chipset_index, 5);
    put(Dos::screen_height, k.height);
    set_byte(Dos::svga_chipset_enabled + 5, 0);
    chipset_modes(5, k.mode_480, k.mode_400);
    // Row 27 of the tables is the VESA entry, which supplies the modes for the VESA attempts;
    // falling back to VESA also leaves 27 as the chipset index.
    chipset_modes(27, 0x101, 0x100);
    stub(Dos::detect_svga_chipset, {.body = [&k](CpuState& c) { recomp::set_al(c, static_cast<u32>(k.detected)); }});
    stub(Dos::check_vesa_driver, {.body = [&k](CpuState& c) { recomp::set_al(c, k.vesa_usable); }});
    std::size_t attempt = 0;
    // Answers come from the case's list in order. An attempt beyond the list gets 0, a refusal,
    // and is then exposed by the comparison of the modes tried.
    stub(Dos::set_vesa_mode, {.body = [&k, &attempt](CpuState& c) {
           recomp::set_al(c, attempt < k.vesa_results.size() ? k.vesa_results[attempt] : 0);
           ++attempt;
         }});
    run(Dos::init_svga_mode);
    EXPECT_EQ(calls_of(Dos::detect_svga_chipset).size(), k.detected < 0 ? 0u : 1u);
    std::vector<u16> tried;
    for (const StubCall& call : calls_of(Dos::set_vesa_mode)) tried.push_back(static_cast<u16>(call.eax));
    EXPECT_EQ(tried, k.vesa_modes);
    EXPECT_EQ(get(Dos::screen_height), k.out_height);
    EXPECT_EQ(get(Dos::svga_chipset_index), k.out_chipset);
    EXPECT_EQ(byte(Dos::svga_chipset_enabled + k.out_chipset), 1);
    EXPECT_EQ(get(Dos::svga_crtc_port), 0x3D4);
    // A failed start drops the flag to 0, so later code sees low resolution. It also prints the
    // message through DOS function 9, which takes AH = 9 and the text's address in EDX, and
    // flushes the keyboard.
    EXPECT_EQ(get(Dos::high_resolution_flag), k.failed ? 0 : 1);
    EXPECT_EQ(calls_of(0x21).size(), k.failed ? 1u : 0u);
    if (k.failed) {
      EXPECT_EQ(calls_of(0x21)[0].edx, 0x01300000u);
      EXPECT_EQ((calls_of(0x21)[0].eax >> 8) & 0xFF, 9u);
    }
    EXPECT_EQ(calls_of(Dos::flush_keyboard_dos).size(), k.failed ? 1u : 0u);
    // After a fallback the original chipset must stay disabled; only the entry in use is marked.
    if (k.out_chipset == 27) {
      EXPECT_EQ(byte(Dos::svga_chipset_enabled + 5), 0);
    }
  }
}

TEST_F(SvgaStartTest, NothingHappensInLowResolution) {
  put(Dos::high_resolution_flag, 0);
  run(Dos::init_svga_mode);
  EXPECT_EQ(calls(), std::vector<u32>{});
}

// The high-resolution flag is not set here, unlike in the install test. The refresh is still
// measured and the display still counts as initialised, but the view keeps its width of 272.
TEST(HighResolutionDos, AFailedStartOnlyMeasuresTheRefresh) {
  DriverMachine<Dos> d;
  d.stub(Dos::measure_display_refresh);
  d.put(Dos::view_width, 272);
  d.run(Dos::init_high_resolution_display);
  EXPECT_EQ(d.calls(), std::vector<u32>{Dos::measure_display_refresh.address});
  EXPECT_EQ(d.get(Dos::display_initialised), 1);
  EXPECT_EQ(d.get(Dos::view_width), 272);
}

// The image passes: which entries reach the conversion slot, with which
// registers, under which gate.
template <class L>
class ImagePassTest : public DriverTest<L> {
 protected:
  // The second entry, 0xFFFFFFFF, is an empty one: it must be skipped but still takes up image
  // number 1.
  ImagePassTest() {
    for (const u32 k : {slot::convert_image_for_alternate_drivers, slot::convert_image_for_standard_drivers})
      this->stub_slot(k);
    this->put(L::image_table_count, 4);
    const u32 entries[4] = {0x02000000, 0xFFFFFFFF, 0x02000100, 0x02000200};
    for (u32 i = 0; i < 4; ++i) this->set_dword(L::image_pointer_table + 4 * i, entries[i]);
    this->put(L::image_group_bytes_pointer, 0x01400000);
  }
  // Pairs the image pointer in ESI with EAX, which by the time of the call already points to the
  // table entry after the one being converted.
  std::vector<std::pair<u32, u32>> converted(u32 k) {
    std::vector<std::pair<u32, u32>> out;
    for (const StubCall& call : this->slot_calls(k)) out.push_back({call.esi, call.eax});
    return out;
  }
};

TYPED_TEST_SUITE(ImagePassTest, Releases);

TYPED_TEST(ImagePassTest, TheFullPassesRunUnlessTheTableIsLocked) {
  using L = TypeParam;
  // The lock byte is compared as signed: 1 blocks the pass, while 0 and -1 (stored as 0xFF) let it
  // through.
  for (const int lock : {1, 0, -1}) {
    SCOPED_TRACE(lock);
    this->t.forget_calls();
    this->put(L::image_table_lock, static_cast<u8>(lock));
    this->put(L::image_conversion_started, 0);
    this->put(L::image_format_flag, 7);
    this->run(L::convert_images_for_alternate_drivers);
    // A blocked pass must leave the started mark and the format flag untouched, so 0 and 7 are
    // still there.
    if (lock > 0) {
      EXPECT_TRUE(this->t.calls().empty());
      EXPECT_EQ(this->get(L::image_conversion_started), 0);
      EXPECT_EQ(this->get(L::image_format_flag), 7);
      continue;
    }
    const u32 table = L::image_pointer_table;
    EXPECT_EQ(this->converted(slot::convert_image_for_alternate_drivers),
              (std::vector<std::pair<u32, u32>>{{0x02000000, table + 4}, {0x02000100, table + 12},
                                                {0x02000200, table + 16}}));
    EXPECT_EQ(this->slot_calls(slot::convert_image_for_alternate_drivers)[1].edi, 2u) << "image numbers count -1";
    EXPECT_EQ(this->get(L::current_image_number), 3);
    EXPECT_EQ(this->get(L::image_conversion_started), 1);
    EXPECT_EQ(this->get(L::image_format_flag), 1);
    this->run(L::convert_images_for_standard_drivers);
    const auto standard = this->slot_calls(slot::convert_image_for_standard_drivers);
    ASSERT_EQ(standard.size(), 3u);
    // The standard slot gets the image number in EDX and the address of that image's group byte in
    // EDI, here 0x01400000 + 3.
    EXPECT_EQ(standard[2].edx, 3u);
    EXPECT_EQ(standard[2].edi, 0x01400003u);
    EXPECT_EQ(this->get(L::image_format_flag), 0);
  }
  this->put(L::image_table_lock, 1);
  this->put(L::image_conversion_override, 1);
  this->t.forget_calls();
  this->run(L::convert_images_for_standard_drivers);
  EXPECT_EQ(this->slot_calls(slot::convert_image_for_standard_drivers).size(), 3u) << "the override";
}

// The started mark is set before the loop, but the format flag is not written when there are no
// entries, so the 7 remains.
TYPED_TEST(ImagePassTest, AnEmptyTableStartsAPassButLeavesTheFormat) {
  using L = TypeParam;
  this->put(L::image_table_count, 0);
  this->put(L::image_format_flag, 7);
  this->run(L::convert_images_for_alternate_drivers);
  EXPECT_EQ(this->get(L::image_conversion_started), 1);
  EXPECT_EQ(this->get(L::image_format_flag), 7);
  EXPECT_TRUE(this->t.calls().empty());
}

// The pointers of all counted entries become empty. A state byte of 0xFF survives and the others,
// even 0xFE, become 0.
TYPED_TEST(ImagePassTest, ClearingTheTableKeepsOnlyTheStateBytesOfFF) {
  using L = TypeParam;
  const u8 states[4] = {0xFF, 3, 0, 0xFE};
  for (u32 i = 0; i < 4; ++i) this->set_byte(L::image_state_bytes + i, states[i]);
  this->set_byte(L::image_state_bytes + 4, 9);
  this->run(L::clear_image_table);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(this->dword(L::image_pointer_table + 4 * i), 0xFFFFFFFFu);
  EXPECT_EQ(this->byte(L::image_state_bytes + 0), 0xFF);
  EXPECT_EQ(this->byte(L::image_state_bytes + 1), 0);
  EXPECT_EQ(this->byte(L::image_state_bytes + 3), 0);
  EXPECT_EQ(this->byte(L::image_state_bytes + 4), 9) << "past the count";
}

// With a count of 0xFFFF, the entry just past the table holds a plausible pointer. A loop that
// trusted the count would convert it and give a fourth call.
TYPED_TEST(ImagePassTest, ACountPastTheTableStopsAtItsEnd) {
  using L = TypeParam;
  this->put(L::image_table_count, 0xFFFF);
  for (u32 i = 4; i < L::image_data_table_entries; ++i) this->set_dword(L::image_pointer_table + 4 * i, 0xFFFFFFFF);
  const u32 after = L::image_pointer_table + 4 * L::image_data_table_entries;
  this->set_dword(after, 0x02000300);
  this->run(L::convert_images_for_standard_drivers);
  EXPECT_EQ(this->slot_calls(slot::convert_image_for_standard_drivers).size(), 3u);
}

// The group number comes in EAX and is compared with each image's group byte. With bytes 4, 5, 4,
// group 4 selects images 0 and 2, and group 5 selects image 1.
TEST(ImageGroupPass, OnlyTheGroupsImagesAndTheAlternateKeepsEdx) {
  DriverMachine<Dos> d;
  // These stubs destroy EDX, so a pass that needs its value after a conversion has to save it
  // around the call.
  for (const u32 k : {slot::convert_image_for_alternate_drivers, slot::convert_image_for_standard_drivers})
    d.stub_slot(k, {.body = {}, .kept = kept_registers::all & ~kept_registers::edx});
  d.put(Dos::image_table_count, 3);
  for (u32 i = 0; i < 3; ++i) d.set_dword(Dos::image_pointer_table + 4 * i, 0x02000000 + 0x100 * i);
  d.put(Dos::image_group_bytes_pointer, 0x01400000);
  d.set_byte(0x01400000, 4);
  d.set_byte(0x01400001, 5);
  d.set_byte(0x01400002, 4);
  // Unlike the full passes, the group passes run even with the lock at 1.
  d.put(Dos::image_table_lock, 1);
  d.t.c.eax = 4;
  d.run(Dos::convert_image_group_for_alternate_drivers);
  const auto calls = d.slot_calls(slot::convert_image_for_alternate_drivers);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].esi, 0x02000200u);
  EXPECT_EQ(d.get(Dos::current_image_number), 2);
  EXPECT_EQ(d.get(Dos::image_format_flag), 1);
  d.t.c.eax = 5;
  d.run(Dos::convert_image_group_for_standard_drivers);
  EXPECT_EQ(d.slot_calls(slot::convert_image_for_standard_drivers).size(), 1u);
  EXPECT_EQ(d.get(Dos::image_format_flag), 0);
}

}  // namespace
}  // namespace kolv::testing
