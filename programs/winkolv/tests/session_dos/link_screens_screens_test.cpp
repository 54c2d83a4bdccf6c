// The front end's picture and slot-list screens of the DOS session body, run
// as pieces over stubbed drawing, keys and hot spots, and where the body
// goes on after the link set-up screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "../core_services/release_harness.h"
#include "session_dos/link_screens.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using namespace kolv::dos_session;
using namespace kolv::dos_session::link_screens;
using D = kolv::dos_session::LinkScreensLayout;

// Made-up addresses for two drawing-driver routines. The fixture writes them into the driver table
// and stubs them, so a call the screens make through the table lands on a recorded stub.
constexpr u32 screens_test_page_control = 0x3000020;
constexpr u32 screens_test_show_screen = 0x3000030;

// Runs a screen piece with its callees replaced by recording stubs, three of them scripted. The
// key and hot-spot stubs take the number of the current poll from the call record itself, so a
// test decides on which pass the picture screen ends, and the slot-list stub returns the chosen
// outcome in CF.
class DosBodyLinkScreensScreensTest : public ReleaseHarness<Dos> {
 public:
  // Polls count from 1, because the call being served is already in the record when its stub body
  // runs.
  std::map<u32, std::pair<bool, u8>> keys;  // poll number -> CF, AL
  u32 hotspot_leaves_on = 0;                // poll number that sets the state to 8 (0: never)
  bool slot_list_chosen = false;
  // Sampled inside the slot-list stub, so a test sees the value in force while the list runs, not
  // what the piece may leave there afterwards.
  u8 levels_won_at_run = 0;

  DosBodyLinkScreensScreensTest() {
    // Table entries are four bytes wide, so entry 20 sits at offset 80 and entry 23 at offset 92.
    set_dword(D::render_driver_table + 4 * 20, screens_test_page_control);
    set_dword(D::render_driver_table + 4 * 23, screens_test_show_screen);
    t.stub(screens_test_page_control, {.body = {}, .kept = kept_registers::none});
    t.stub(screens_test_show_screen, {.body = {}, .kept = kept_registers::none});
    for (const recomp::Routine r :
         {D::fade_out_to_black, D::wait_display_frames, D::load_lbm_picture, D::draw_picture_screen_marks,
          D::copy_page_through_driver, D::draw_picture_screen_text, D::fade_in_palette, D::set_hotspot_list,
          D::front_end_text_step, D::run_palette_fade_step, D::shift_slot_list_layout, D::unshift_slot_list_layout,
          D::draw_slot_screen_corners})
      stub(r);
    // A poll without a script entry clears CF and leaves AL alone, which means no key is waiting.
    // Scripted polls set CF and AL separately, so a case can put a key code in AL while CF says
    // there is none.
    stub(D::poll_key, {.body = [this](CpuState& c) {
           const auto key = keys.find(static_cast<u32>(calls_of(D::poll_key).size()));
           c.cf = 0;
           if (key == keys.end()) return;
           c.cf = key->second.first ? 1 : 0;
           recomp::set_al(c, key->second.second);
         }});
    // The state changes during the poll, so the piece must notice it in the same pass. Since the
    // count is at least 1 here, 0 never matches.
    stub(D::poll_hotspots, {.body = [this](CpuState&) {
           if (calls_of(D::poll_hotspots).size() == hotspot_leaves_on) put(D::accept_button_state, 8);
         }});
    // CF clear reports a chosen slot, CF set reports that the list was left.
    stub(D::run_slot_list, {.body = [this](CpuState& c) {
           levels_won_at_run = get(D::levels_won_counter);
           c.cf = slot_list_chosen ? 0 : 1;
         }});
  }
  size_t count(recomp::Routine r) const { return calls_of(r).size(); }
  // Driver calls are known only by their address in the table, so they are counted by address over
  // the whole record.
  size_t show_calls() const {
    return std::count_if(t.calls().begin(), t.calls().end(),
                         [](const StubCall& c) { return c.address == screens_test_show_screen; });
  }
};

TEST_F(DosBodyLinkScreensScreensTest, PictureScreenLeavesOnItsKeysOrItsHotSpot) {
  struct Case {
    const char* what;
    std::map<u32, std::pair<bool, u8>> keys;
    u32 hotspot_on;
    u32 passes;
  };
  // The last key cases pin down what must not end the screen: 'x' on poll 1 is ignored and the hot
  // spot ends it on pass 2, and Esc in AL with CF clear counts as no key.
  const Case cases[] = {
      {"Esc", {{2, {true, 27}}}, 0, 2},
      {"q", {{3, {true, 'q'}}}, 0, 3},
      {"Q", {{1, {true, 'Q'}}}, 0, 1},
      {"another key", {{1, {true, 'x'}}}, 2, 2},
      {"no key waiting though AL is Esc", {{1, {false, 27}}}, 1, 1},
      {"the hot spot", {}, 4, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Clearing the record also restarts the poll numbers. Without it, the scripted polls of the
    // next case would be counted on from the previous one.
    t.forget_calls();
    keys = k.keys;
    hotspot_leaves_on = k.hotspot_on;
    // These three start at values other than the expected final ones, so the checks below pass
    // only if the piece writes them.
    put(D::accept_button_state, 3);
    put(D::screen_quit_flag, 1);
    put(D::screen_update_enabled, 0);
    EXPECT_EQ(picture_info_screen_piece(t.c), D::front_end_restart.address);
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    EXPECT_EQ(count(D::poll_key), k.passes);
    // The marks drawn once at the opening and once per pass.
    EXPECT_EQ(count(D::draw_picture_screen_marks), k.passes + 1);
    // A pass left on its key draws no frame.
    const bool by_key = k.hotspot_on == 0;
    // With Esc on poll 2, pass 1 polls the hot spots and shows a frame, and pass 2 stops at the
    // key: one hot-spot poll and 2 + 1 = 3 shows, the 2 coming from the opening. With the hot spot
    // on poll 4, all four passes show their frame, giving 6.
    EXPECT_EQ(count(D::poll_hotspots), by_key ? k.passes - 1 : k.passes);
    EXPECT_EQ(show_calls(), 2 + (by_key ? k.passes - 1 : k.passes));
    // One fade opens the screen and one closes it, both at the same setting.
    EXPECT_EQ(count(D::fade_out_to_black), 2u);
    for (const StubCall& f : calls_of(D::fade_out_to_black)) EXPECT_EQ(f.eax, 0x300u);
    EXPECT_EQ(get(D::screen_quit_flag), 0);
    EXPECT_EQ(get(D::screen_update_enabled), 1);
    if (by_key) {
      EXPECT_EQ(get(D::accept_button_state), 0);
    }
  }
}

TEST_F(DosBodyLinkScreensScreensTest, PictureScreenOpensWithItsPictureAndHotSpots) {
  // Esc on the first poll gives the shortest run, a single pass.
  keys = {{1, {true, 27}}};
  put(D::screen_update_enabled, 1);
  // The upper half of ECX is seeded to show that only CX is loaded with the frame count:
  // 0x12345678 becomes 0x12340003.
  t.c.ecx = 0x12345678;
  ASSERT_EQ(picture_info_screen_piece(t.c), D::front_end_restart.address);
  const std::vector<u32> order = calls();
  // Twelve calls open the screen and the thirteenth is the first pass drawing its marks; the calls
  // made on leaving are not compared here.
  const std::vector<u32> opening(order.begin(), order.begin() + 13);
  EXPECT_EQ(opening, (std::vector<u32>{D::fade_out_to_black.address, D::wait_display_frames.address,
                                       screens_test_page_control, D::load_lbm_picture.address,
                                       D::draw_picture_screen_marks.address, screens_test_show_screen,
                                       D::copy_page_through_driver.address, D::draw_picture_screen_text.address,
                                       screens_test_show_screen, D::copy_page_through_driver.address,
                                       D::fade_in_palette.address, D::set_hotspot_list.address,
                                       D::draw_picture_screen_marks.address}));
  EXPECT_EQ(calls_of(D::wait_display_frames).at(0).ecx, 0x12340003u);
  EXPECT_EQ(calls_of(D::load_lbm_picture).at(0).edx, D::picture_info_picture_name);
  // Only AX is compared, so the upper half of EAX may hold anything.
  for (const StubCall& s : t.calls()) {
    if (s.address == screens_test_show_screen) {
      EXPECT_EQ(s.eax & 0xFFFF, 0u);
    }
  }
  const StubCall fade = calls_of(D::fade_in_palette).at(0);
  EXPECT_EQ(fade.esi, D::base_palette);
  EXPECT_EQ(fade.eax & 0xFFFF, 0x100u);
  EXPECT_EQ(calls_of(D::set_hotspot_list).at(0).esi, D::picture_info_hotspots);
}

TEST_F(DosBodyLinkScreensScreensTest, SlotListScreensGoBackToTheTitleOrStartAGame) {
  struct Case {
    const char* what;
    bool first_mode, chosen;
    u32 label;
    u8 start_game, event_log;
  };
  // Against the starting values 7 and 1 set below, leaving clears the start flag and keeps the log
  // state in both modes. Choosing writes 1 and 2 in the first mode, but touches neither in the
  // second.
  const Case cases[] = {
      {"first mode, left", true, false, D::front_end_menu_loop.address, 0, 1},
      {"first mode, chosen", true, true, D::front_end_restart.address, 1, 2},
      {"second mode, left", false, false, D::front_end_menu_loop.address, 0, 1},
      {"second mode, chosen", false, true, D::front_end_restart.address, 7, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    slot_list_chosen = k.chosen;
    put(D::start_game_on_restart, 7);
    put(D::event_log_state, 1);
    // The 9s are markers: the first mode must leave the chooser's row and selection at 9, while
    // the second sets both to 1.
    put(D::slot_list_mode, 9);
    put(D::chooser_top_row, 9);
    put(D::chooser_selected, 9);
    const u32 label = k.first_mode ? slot_list_screen_a_piece(t.c) : slot_list_screen_b_piece(t.c);
    EXPECT_EQ(label, k.label);
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    EXPECT_EQ(get(D::slot_list_mode), k.first_mode ? 0 : 1);
    EXPECT_EQ(get(D::chooser_top_row), k.first_mode ? 9 : 1);
    EXPECT_EQ(get(D::chooser_selected), k.first_mode ? 9 : 1);
    const StubCall shift = calls_of(D::shift_slot_list_layout).at(0);
    EXPECT_EQ(shift.eax, 112u);
    EXPECT_EQ(shift.ebx, 16u);
    EXPECT_EQ(levels_won_at_run, 255);
    // The layout shift is undone exactly once on both outcomes, so it does not pile up over
    // repeated visits.
    EXPECT_EQ(count(D::unshift_slot_list_layout), 1u);
    EXPECT_EQ(get(D::start_game_on_restart), k.start_game);
    EXPECT_EQ(get(D::event_log_state), k.event_log);
    if (k.chosen) {
      EXPECT_EQ(count(D::draw_slot_screen_corners), 0u);
      EXPECT_EQ(count(D::fade_out_to_black), 1u);
      EXPECT_EQ(count(D::wait_display_frames), 1u);
      EXPECT_EQ(get(D::screen_switch_flag), 0);
      EXPECT_EQ(get(D::screen_update_enabled), 0);
    } else {
      // The whole record is compared, so leaving must neither fade nor wait. The corners are drawn
      // on both sides of the one show call.
      EXPECT_EQ(calls(), (std::vector<u32>{D::shift_slot_list_layout.address, D::run_slot_list.address,
                                           D::draw_slot_screen_corners.address, screens_test_show_screen,
                                           D::draw_slot_screen_corners.address,
                                           D::unshift_slot_list_layout.address, D::set_hotspot_list.address}));
      EXPECT_EQ(calls_of(D::set_hotspot_list).at(0).esi, D::start_screen_hotspot_list);
    }
  }
}

// Needs no harness, since the label is worked out from the end value alone. Two different ends,
// escaped and unwound, both leave the body.
TEST(DosBodyLinkScreensSetupTest, SetUpScreenGoesOnWhereItsEndSays) {
  struct Case {
    LinkSetupEnd end;
    u32 label;
  };
  const Case cases[] = {
      {LinkSetupEnd::link_exit, D::session_restart_point.address},
      {LinkSetupEnd::peer_start, D::continue_game_start.address},
      {LinkSetupEnd::connect_start, D::continue_game_start_connected.address},
      {LinkSetupEnd::cancelled, D::front_end_restart.address},
      {LinkSetupEnd::escaped, recomp::body_leave},
      {LinkSetupEnd::unwound, recomp::body_leave},
  };
  for (const Case& k : cases) EXPECT_EQ(link_setup_screen_label_after(k.end), k.label) << static_cast<int>(k.end);
}

TEST(DosBodyLinkScreensSetupTest, SetUpScreenIsACalledLabelOfTheBody) {
  const auto in_table = [](u32 address) {
    for (const recomp::FunctionEntry& e : dos_function_table())
      if (e.address == address) return true;
    return false;
  };
  EXPECT_TRUE(in_table(D::link_setup_screen.address));
  // The screens that only the title's loop jumps to have no entry of their own.
  EXPECT_FALSE(in_table(D::picture_info_screen.address));
  EXPECT_FALSE(in_table(D::slot_list_screen_a.address));
  EXPECT_FALSE(in_table(D::slot_list_screen_b.address));
  // The pause wait's stretch of the game's own code has its entry, and so
  // has the quit answer after it.
  EXPECT_TRUE(in_table(D::pause_wait_abort_under_way.start));
  EXPECT_TRUE(in_table(D::pause_wait_quit_answer.address));
  // The label list is separate from the function table: all four screens must be in it, including
  // the three that have no table entry.
  const auto labelled = [](u32 address) {
    return std::any_of(link_screen_labels.begin(), link_screen_labels.end(),
                       [address](const recomp::BodyLabel& l) { return l.address == address; });
  };
  for (const u32 a : {D::picture_info_screen.address, D::slot_list_screen_a.address, D::slot_list_screen_b.address,
                      D::link_setup_screen.address})
    EXPECT_TRUE(labelled(a)) << std::hex << a;
}

}  // namespace
}  // namespace kolv
