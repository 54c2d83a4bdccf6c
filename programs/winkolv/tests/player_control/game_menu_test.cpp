// The in-game menu, the screen reset, the sound stop, the event log's
// indicator with the play time, over both releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Where the tests put the drawing-table routines they stand in for.
constexpr u32 draw_image_stub = 0x3200000;
// These two addresses are entered in the drawing table by the fixture and stubbed there, so a jump
// through the table ends up in the call log instead of in real drawing code.
constexpr u32 page_control_stub = 0x3200100;

// Shared setup for the menu tests. The constructor replaces table entries 0 and 20, and a test
// then stubs the other routines its subject calls. The tests compare the logged calls, their
// registers and the guest memory left behind.
template <class L>
class GameMenu : public ReleaseHarness<L> {
 public:
  // GoogleTest leaves TestBody pure virtual. The empty override makes the fixture a concrete
  // class, which lets the keyboard flush test at the end create a GameMenu<Dos> as a plain object.
  void TestBody() override {}
  GameMenu() {
    // Entries are four bytes wide, so entry 20 lies 80 bytes into the table.
    this->set_dword(L::render_driver_table + 4 * 0, draw_image_stub);
    this->set_dword(L::render_driver_table + 4 * 20, page_control_stub);
    this->t.stub(draw_image_stub, {});
    this->t.stub(page_control_stub, {});
  }
  // Reduces the call log to addresses in the order of the calls, so one comparison checks which
  // routines ran, how often and in what order.
  std::vector<u32> called() {
    std::vector<u32> out;
    for (const StubCall& call : this->t.calls()) out.push_back(call.address);
    return out;
  }
  std::string play_time() {
    std::string s;
    // The text ends at a zero byte. The cap of 16 characters ends the loop even if the routine
    // wrote no terminator.
    for (u32 a = L::play_time_text; this->byte(a) != 0 && s.size() < 16; ++a) s += static_cast<char>(this->byte(a));
    return s;
  }
};
TYPED_TEST_SUITE(GameMenu, Releases);

TYPED_TEST(GameMenu, TheIndicatorBlinksWhileTheLogRunsAndStaysOnceAPlaybackEnded) {
  using L = TypeParam;
  this->stub(L::draw_string);
  struct Case {
    u8 state, phase;
    int image;  // 0 = nothing drawn
  };
  // State 1 draws image 47 and states 2 and 100 draw image 48, in these cases only from phase 4
  // on: state 1 shows nothing at phase 3 and 47 at phase 4. State 3 draws 48 at phase 0 as well,
  // so it does not blink. States 0, 0x80 and 0xFF draw nothing even in a late phase.
  for (const Case k : {Case{0, 4, 0}, Case{1, 3, 0}, Case{1, 4, 47}, Case{1, 7, 47}, Case{2, 0, 0}, Case{2, 5, 48},
                       Case{3, 0, 48}, Case{3, 3, 48}, Case{100, 6, 48}, Case{100, 2, 0}, Case{0x80, 4, 0},
                       Case{0xFF, 7, 0}}) {
    this->t.forget_calls();
    this->put(L::event_log_state, k.state);
    this->put(L::anim_phase_8, k.phase);
    this->run(L::draw_event_log_indicator);
    const auto calls = this->t.calls();
    // With no image there must be no play time either, so the whole log has to be empty, not just
    // the image call missing.
    if (k.image == 0) {
      EXPECT_TRUE(calls.empty()) << int(k.state) << " " << int(k.phase);
      continue;
    }
    // An assertion that stops the test, because the checks below index both entries of the log.
    ASSERT_EQ(calls.size(), 2u) << int(k.state);
    EXPECT_EQ(calls[0].address, draw_image_stub);
    EXPECT_EQ(calls[0].eax, 16u);
    EXPECT_EQ(calls[0].ebx, 16u);
    EXPECT_EQ(static_cast<int>(calls[0].ecx), k.image);
    EXPECT_EQ(calls[1].address, L::draw_string.address);
  }
}

TYPED_TEST(GameMenu, ThePlayTimeShowsOneHourDigitAndKeepsTheRegisters) {
  using L = TypeParam;
  this->stub(L::draw_string);
  struct Case {
    u32 now, start;
    const char* text;
    u32 hours, minutes, seconds;
  };
  // The first case is 5000 - 1275 = 3725 seconds, which is 3600 + 2 * 60 + 5. Ten hours print the
  // digit 0 while the split value still holds 10. The last case shows that the difference is taken
  // in 16 bits: 70000 - 65536 = 4464 seconds, or 1:14:24, and not 19 hours.
  for (const Case k : {Case{5000, 1275, "1:02:05", 1, 2, 5}, Case{36000, 0, "0:00:00", 10, 0, 0},
                       Case{35999 + 7, 7, "9:59:59", 9, 59, 59}, Case{70000, 0, "1:14:24", 1, 14, 24}}) {
    this->t.forget_calls();
    this->put(L::play_time_seconds, k.now);
    this->put(L::level_start_clock, k.start);
    // The registers get their marker values before the snapshot is taken, so the later comparison
    // is against those values and a clobbered register stands out.
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::draw_elapsed_play_time);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->play_time(), k.text);
    EXPECT_EQ(this->get(L::time_split_hours) & 0xFFFF, k.hours);
    EXPECT_EQ(this->get(L::time_split_minutes) & 0xFFFF, k.minutes);
    EXPECT_EQ(this->get(L::time_split_seconds) & 0xFFFF, k.seconds);
    ASSERT_EQ(this->t.calls().size(), 1u);
    const StubCall& draw = this->t.calls()[0];
    EXPECT_EQ(draw.esi, L::play_time_text);
    EXPECT_EQ(draw.eax, 40u);
    EXPECT_EQ(draw.ebx, 16u);
    EXPECT_EQ(draw.ecx, L::is_dos ? 4874u : 4889u);
    EXPECT_EQ(draw.edx, 0x80u);
  }
}

TYPED_TEST(GameMenu, TheSoundStopForgetsTheFiveAmbientLoops) {
  using L = TypeParam;
  const recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  // The stub is declared to keep no registers. The Windows check at the end therefore depends on
  // the tested routine saving them itself around this call.
  this->stub(stop_all, {.body = {}, .kept = kept_registers::none});
  std::vector<recomp::Global<u8>> loops = {L::looping_sound_4_playing, L::looping_sound_1_playing};
  // Two of the five flags have the same name in both releases. The other three are different
  // globals, so the list is completed per release.
  if constexpr (L::is_dos) {
    loops.insert(loops.end(), {L::looping_sound_3_playing, L::looping_sound_2_playing, L::ambient_loop_playing_c});
  } else {
    loops.insert(loops.end(), {L::level_byte_59d9d8, L::level_byte_59d9d9, L::level_byte_59d9da});
  }
  // All flags start at 1, so a zero afterwards must have been written by the routine.
  for (const auto g : loops) this->put(g, 1);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::stop_sounds_and_clear_ambient_flags);
  EXPECT_EQ(this->called(), std::vector<u32>{stop_all.address});
  for (const auto g : loops) EXPECT_EQ(this->get(g), 0);
  // The Windows copy keeps every register around the call.
  if constexpr (!L::is_dos) this->expect_registers_kept(before);
}

TYPED_TEST(GameMenu, TheScreenResetRedrawsThePageAndSetsTheMenuOrigin) {
  using L = TypeParam;
  for (const bool high : {false, true}) {
    this->t.forget_calls();
    const recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
    this->stub(stop_all);
    // Some of these routines are present in one release only. The exists() test below skips the
    // absent ones, so one list serves both.
    for (const recomp::Routine r : {L::wait_display_frames, L::copy_page_through_driver, L::blit_to_banked_svga,
                                    L::clear_mouse_flag, L::present_frame_twice, L::present_picture_win,
                                    L::set_mouse_flag})
      if (r.exists()) this->stub(r);
    // 0xEE is neither 0 nor 1, so the check for 0 further down also fails if the page routine was
    // never called.
    u8 changed_at_page = 0xEE;
    // Replaces the plain stub of the routine that shows the page in this resolution. Its body
    // samples pointer_changed in the middle of the reset: the flag starts at 1, must be 0 during
    // the redraw and must be 1 again at the end.
    this->stub(high ? (L::is_dos ? L::blit_to_banked_svga : L::present_picture_win) : L::copy_page_through_driver,
               {.body = [this, &changed_at_page](CpuState&) { changed_at_page = this->get(L::pointer_changed); }});
    this->put(L::high_resolution_flag, high ? 1 : 0);
    // 7 and 9 match neither expected origin, so the reset has to write both values in both
    // resolutions.
    this->put(L::menu_origin_x, 7u);
    this->put(L::menu_origin_y, 9u);
    this->put(L::pointer_in_view, 1);
    this->put(L::pointer_changed, 1);
    if constexpr (L::is_dos) this->put(L::pointer_background_saved, 1);
    // The DOS copy passes 3 in CX to one of its calls. This value shows that the caller's CX is
    // back afterwards.
    recomp::set_cx(this->t.c, 0x1234);
    this->run(L::clear_screen_and_set_menu_origin);
    std::vector<u32> expected = {stop_all.address};
    if constexpr (L::is_dos) {
      expected.insert(expected.end(), {L::wait_display_frames.address, page_control_stub});
      expected.push_back(high ? L::blit_to_banked_svga.address : L::copy_page_through_driver.address);
      // Call 1 is the frame wait, which follows the sound stop and receives its count in CX.
      EXPECT_EQ(this->t.calls()[1].ecx & 0xFFFF, 3u);
      EXPECT_EQ(this->t.c.ecx & 0xFFFF, 0x1234u);
      EXPECT_EQ(this->get(L::pointer_background_saved), 0);
      if (high) {
        EXPECT_EQ(this->t.calls()[3].eax, L::play_time_text);
      }
    } else {
      expected.insert(expected.end(), {L::clear_mouse_flag.address, L::present_frame_twice.address});
      expected.push_back(high ? L::present_picture_win.address : L::copy_page_through_driver.address);
      expected.push_back(L::set_mouse_flag.address);
      if (high) {
        // Call 3 is the page routine here too, but the Windows one takes the address as a stack
        // argument where the DOS one takes it in EAX.
        EXPECT_EQ(this->t.calls()[3].arguments[0], L::play_time_text);
        EXPECT_EQ(this->get(L::keep_screen_copy), 1u);
      }
    }
    EXPECT_EQ(this->called(), expected) << high;
    EXPECT_EQ(changed_at_page, 0);
    EXPECT_EQ(this->get(L::pointer_changed), 1);
    EXPECT_EQ(this->get(L::pointer_in_view), 0);
    EXPECT_EQ(this->get(L::menu_origin_x), high ? 160u : 0u);
    EXPECT_EQ(this->get(L::menu_origin_y), high ? 100u : 0u);
  }
}

TYPED_TEST(GameMenu, TheMenusAnswerSetsTheLinkRequests) {
  using L = TypeParam;
  // The active flag is a different global in each release. Returning u32 lets the same checks
  // serve both.
  const auto menu_active = [this] {
    if constexpr (L::is_dos) return u32{this->get(L::game_menu_active)};
    else return this->get(L::in_game_menu_active);
  };
  struct Case {
    bool confirmed;
    u8 players_left;
    int side_end, leave_notice;
  };
  // Without a confirmation both requests end at 0. A confirmation sets the side-end order in each
  // case, but the leave notice only with more than two players left: 2 gives 0, 3 gives 1.
  for (const Case k : {Case{false, 2, 0, 0}, Case{false, 4, 0, 0}, Case{true, 2, 1, 0}, Case{true, 1, 1, 0},
                       Case{true, 3, 1, 1}, Case{true, 4, 1, 1}}) {
    this->t.forget_calls();
    this->stub(L::stop_sounds_and_clear_ambient_flags);
    this->stub(L::clear_screen_and_set_menu_origin);
    this->stub(L::send_link_side_records);
    this->stub(L::set_game_screen_hotspots);
    if constexpr (!L::is_dos) this->stub(L::set_mouse_flag);
    u32 active_in_loop = 0;
    u8 screen_taken_in_loop = 0;
    // Stands in for the player's time in the menu. It records the flags as they are while the menu
    // is open, then returns the answer in the carry flag, where the caller reads it.
    this->stub(L::menu_input_loop_alt, {.body = [&, this](CpuState& c) {
                                          active_in_loop = menu_active();
                                          screen_taken_in_loop = this->get(L::screen_taken_flag);
                                          c.cf = k.confirmed;
                                        }});
    // Both requests start at 1, so the cases expecting 0 prove that an old request is cleared and
    // not merely left unset.
    this->put(L::pending_side_end_order, 1);
    this->put(L::pending_leave_notice, 1);
    this->put(L::link_players_left, k.players_left);
    this->put(L::pointer_image, u16{5});
    this->put(L::pointer_offset_x, u16{3});
    this->put(L::screen_taken_flag, 0);
    this->put(L::skip_hotspot_prepoll, 1);
    this->run(L::run_in_game_menu);
    // Sound stop and screen reset come before the input loop. The link records go out after it,
    // once the answer is known, and the hotspots of the game screen are set last.
    std::vector<u32> expected = {L::stop_sounds_and_clear_ambient_flags.address,
                                 L::clear_screen_and_set_menu_origin.address, L::menu_input_loop_alt.address,
                                 L::send_link_side_records.address};
    if constexpr (!L::is_dos) expected.push_back(L::set_mouse_flag.address);
    expected.push_back(L::set_game_screen_hotspots.address);
    EXPECT_EQ(this->called(), expected);
    EXPECT_EQ(active_in_loop, 1u);
    EXPECT_EQ(screen_taken_in_loop, 1);
    EXPECT_EQ(menu_active(), 0u);
    EXPECT_EQ(this->get(L::screen_taken_flag), 0);
    EXPECT_EQ(this->get(L::menu_flag_b), 1);
    EXPECT_EQ(this->get(L::skip_hotspot_prepoll), 0);
    EXPECT_EQ(this->get(L::pointer_changed), 1);
    EXPECT_EQ(this->get(L::pointer_image), 0);
    EXPECT_EQ(this->get(L::pointer_offset_x), 0);
    EXPECT_EQ(this->get(L::pending_side_end_order), k.side_end) << k.confirmed << int(k.players_left);
    EXPECT_EQ(this->get(L::pending_leave_notice), k.leave_notice) << k.confirmed << int(k.players_left);
    // The answer waited on the stack while the game screen came back.
    EXPECT_EQ(this->t.calls()[3].esp, this->t.calls()[2].esp - 4);
  }
}

// The routine exists under a DOS name only, so this is a plain test on one harness. The log is
// still empty after the first run, which makes the single call at the end belong to the second.
TEST(DosKeyboardFlush, FlushesOnlyWhenAsked) {
  GameMenu<Dos> h;
  h.stub(Dos::flush_keyboard_dos);
  h.put(Dos::keyboard_flush_request, 0);
  h.run(Dos::flush_keyboard_if_requested);
  EXPECT_TRUE(h.t.calls().empty());
  h.put(Dos::keyboard_flush_request, 1);
  h.run(Dos::flush_keyboard_if_requested);
  EXPECT_EQ(h.called(), std::vector<u32>{Dos::flush_keyboard_dos.address});
}

}  // namespace
}  // namespace kolv
