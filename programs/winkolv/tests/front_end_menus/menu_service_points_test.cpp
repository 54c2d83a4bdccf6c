// The service points of the front end's frame loops: every pass that goes
// back for another frame passes one, so the timers and the keyboard go on
// while a menu waits for the player. The callees are quiet stubs; a menu is
// closed by its exit request after a chosen number of shown frames, a box by
// its keys.
#include <initializer_list>
#include <vector>

#include "../core_services/release_harness.h"
#include "box_fixture.h"
#include "display_driver/driver.h"
#include "front_end_menus/load_save_steps.h"
#include "front_end_menus/main_menu.h"
#include "front_end_menus/menu_boxes.h"
#include "front_end_menus/options_screens.h"
#include "front_end_menus/sound_menus.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

namespace kept = kept_registers;

constexpr u32 menu_slot_base = 0x00F00000;

// A machine of its own for each case of a table.
template <class Fixture>
struct Fresh final : Fixture {
  void TestBody() override {}
};

template <class L>
class MenuServicePoints : public ReleaseHarness<L> {
 public:
  using H = ReleaseHarness<L>;
  using H::t;

  MenuServicePoints() {
    for (u32 k = 0; k < driver_slots; ++k) {
      H::set_dword(L::render_driver_table + 4 * k, menu_slot_base + k);
      if (k != slot::show_screen) t.stub(menu_slot_base + k);
    }
    t.stub(menu_slot_base + slot::show_screen, {.body = [this](CpuState&) {
                                                  ++shows;
                                                  if (shows >= close_at) H::put(L::menu_exit_request, 1);
                                                }});
    // No key, no click; the yes/no box says No.
    H::stub(L::read_menu_key, {.body = [](CpuState& c) {
                                 c.eax = 0;
                                 c.cf = 0;
                               }});
    H::stub(L::menu_input_loop, {.body = [](CpuState& c) { c.cf = 0; }});
    H::stub(L::find_first_used_slot, {.body = [](CpuState& c) { c.cf = 1; }});
    H::stub(L::measure_string, {.body = [](CpuState& c) { c.eax = 40; }});
    if constexpr (!L::is_dos) H::stub(L::is_ctrl_down, {.body = [](CpuState& c) { c.eax = 0; }});
    for (recomp::Routine r : quiet_callees())
      if (r.exists()) H::stub(r);
    H::put(L::menu_origin_x, 0u);
    H::put(L::menu_origin_y, 0u);
  }

  static std::vector<recomp::Routine> quiet_callees() {
    return {L::draw_menu_highlight,
            L::draw_string,
            L::run_palette_fade_step,
            L::set_hotspot_list,
            L::poll_hotspots,
            L::load_menu_hotspot_layout,
            L::set_game_screen_hotspots,
            L::copy_page_through_driver,
            L::stop_all_sound_effects_dos,
            L::stop_all_sound_effects_win,
            L::wait_display_frames,
            L::blit_to_banked_svga,
            L::send_link_side_records,
            L::clear_mouse_flag,
            L::present_frame_twice,
            L::set_mouse_flag,
            L::present_picture_win,
            L::read_slot_headers,
            L::fetch_list_entry_text,
            L::draw_save_slot_list,
            L::draw_menu_item_text,
            L::edit_slot_description_key,
            L::draw_text_cursor,
            L::slot_cursor_up,
            L::slot_cursor_down,
            L::slot_cursor_up_one,
            L::slot_cursor_down_one,
            L::apply_music_choice,
            L::apply_volume_steps,
            L::draw_sound_menu_win,
            L::store_sound_settings_win,
            L::resume_music,
            L::pause_music,
            L::play_music_sequence_dos,
            L::stop_music_sequence_dos,
            L::build_brightness_table,
            L::apply_brightness_table,
            L::upload_palette,
            L::copy_palette,
            L::draw_options_page_0,
            L::draw_options_page_1,
            L::draw_options_page_2,
            L::init_options_page_0,
            L::init_options_page_1,
            L::init_options_page_2,
            L::set_options_page_0_hotspots,
            L::set_options_page_1_hotspots,
            L::set_options_page_2_hotspots};
  }

  // Runs a menu until its exit request closes it after `frames` shown
  // frames, and gives the service points it passed.
  std::size_t count_until_closed(recomp::Routine menu, u32 frames) {
    close_at = frames;
    shows = 0;
    t.count_service_points();
    H::run(menu);
    t.stop_counting_service_points();
    EXPECT_EQ(shows, frames);
    return t.service_points();
  }

  u32 close_at = ~0u;
  u32 shows = 0;
};

template <class L>
class MenuFrameServicePoints : public MenuServicePoints<L> {};
TYPED_TEST_SUITE(MenuFrameServicePoints, Releases);

// Each menu with the frames that it reads keys in but doesn't show at its
// start: the load and save lists draw their first two frames unshown.
TYPED_TEST(MenuFrameServicePoints, EveryFrameThatGoesOnPassesOne) {
  using L = TypeParam;
  struct Menu {
    recomp::Routine routine;
    u32 unshown_frames;
  };
  const Menu menus[] = {
      {L::run_main_menu, 0},
      {L::load_game_screen, 2},
      {L::save_game_menu, 2},
      {L::is_dos ? L::run_sound_menu_dos : L::run_sound_menu_win, 0},
      {L::is_dos ? L::run_options_screen_dos : L::run_options_screen_win, 0},
  };
  for (const Menu& m : menus) {
    for (const u32 frames : {1u, 2u, 5u, 40u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << m.routine.address << std::dec << " frames " << frames);
      Fresh<MenuServicePoints<L>> f;
      expect_back_edges(f.count_until_closed(m.routine, frames), frames + m.unshown_frames);
    }
  }
}

// A No in the load or the overwrite question and a sub-screen that hands back to the main
// menu go on with the next frame as a plain frame does.
TYPED_TEST(MenuFrameServicePoints, GoingOnAfterAQuestionOrASubScreenPassesOne) {
  using L = TypeParam;
  {
    SCOPED_TRACE("load question answered No");
    Fresh<MenuServicePoints<L>> f;
    u32 reads = 0;
    f.stub(L::read_menu_key, {.body = [&reads](CpuState& c) {
                                ++reads;
                                c.eax = reads == 3 ? 13 : 0;
                                c.cf = c.eax != 0;
                              }});
    f.stub(L::confirm_load_slot, {.body = [](CpuState& c) { c.cf = 0; }});
    // Frames 1 and 2 unshown, frame 3 asks and goes on unshown, then five shown.
    expect_back_edges(f.count_until_closed(L::load_game_screen, 5), 8);
    EXPECT_EQ(f.calls_of(L::confirm_load_slot).size(), 1u);
  }
  {
    SCOPED_TRACE("overwrite question answered No");
    Fresh<MenuServicePoints<L>> f;
    u32 reads = 0;
    f.stub(L::read_menu_key, {.body = [&reads](CpuState& c) {
                                ++reads;
                                c.eax = reads == 4 ? 13 : 0;
                                c.cf = c.eax != 0;
                              }});
    f.stub(L::confirm_overwrite_slot, {.body = [](CpuState& c) { c.cf = 1; }});
    // Frames 1 and 2 unshown, frame 3 shown, frame 4 asks and goes on
    // unshown, then four more shown.
    expect_back_edges(f.count_until_closed(L::save_game_menu, 5), 8);
    EXPECT_EQ(f.calls_of(L::confirm_overwrite_slot).size(), 1u);
  }
  {
    SCOPED_TRACE("options screen handing back to the main menu");
    Fresh<MenuServicePoints<L>> f;
    const recomp::Routine options = L::is_dos ? L::run_options_screen_dos : L::run_options_screen_win;
    u32 opened = 0;
    f.stub(options, {.body = [&opened](CpuState& c) {
                       ++opened;
                       c.cf = 1;
                     }});
    // The button is clicked in the third frame, counts down in the fourth
    // and fifth, and opens its screen in the fifth, which hands back.
    u32 polls = 0;
    f.stub(L::poll_hotspots, {.body = [&f, &polls](CpuState&) {
                                if (++polls == 1)
                                  for (u32 i = 0; i < 5; ++i) f.set_byte(L::main_menu_button_states + i, i == 3 ? 5 : 0);
                              }});
    expect_back_edges(f.count_until_closed(L::run_main_menu, 8), 8);
    EXPECT_EQ(opened, 1u);
  }
}

// ---- The yes/no boxes ----

template <class L>
class BoxServicePoints : public BoxFixture<L> {
 public:
  BoxServicePoints() {
    for (recomp::Routine box : {L::draw_menu_input_box, L::draw_menu_input_alt_box, L::draw_menu_input_ok_box,
                                L::draw_menu_input_session_box, L::draw_notice_box})
      if (box.exists()) this->logged(box, "box");
  }
  // Runs a box whose key is `key` in read `at` (after nothing) and gives
  // the service points it passed.
  std::size_t count(recomp::Routine box, u8 key, u32 at) {
    this->keys.assign(at - 1, 0);
    this->keys.push_back(key);
    this->frames = 0;
    this->t.count_service_points();
    this->run(box);
    this->t.stop_counting_service_points();
    EXPECT_FALSE(this->ran_out);
    return this->t.service_points();
  }
};
TYPED_TEST_SUITE(BoxServicePoints, Releases);

TYPED_TEST(BoxServicePoints, EveryFrameOfTheQuestionThatGoesOnPassesOne) {
  using L = TypeParam;
  struct Case {
    recomp::Routine box;
    u8 key;
  };
  std::vector<Case> cases = {{L::menu_input_loop, key_enter},     {L::menu_input_loop, 27},
                             {L::menu_input_loop_alt, key_enter}, {L::menu_input_loop_alt, 27},
                             {L::menu_input_loop_ok, key_enter}};
  if (L::menu_input_loop_session.exists()) {
    cases.push_back({L::menu_input_loop_session, key_enter});
    cases.push_back({L::menu_input_loop_session, 27});
  }
  for (const Case& k : cases) {
    // The key of the fourth read is the first one taken; its button then
    // shows pressed for four frames, in the last of which the box answers.
    for (const u32 at : {4u, 5u, 12u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << k.box.address << std::dec << " key " << int{k.key} << " at "
                                        << at);
      Fresh<BoxServicePoints<L>> f;
      const std::size_t count = f.count(k.box, k.key, at);
      EXPECT_EQ(f.frames, at + 4);
      expect_back_edges(count, at + 4);
      EXPECT_EQ(f.t.c.cf, k.key == key_enter ? 1 : 0);
    }
  }
}

// The notice box runs one frame per call and leaves the waiting to its
// caller: it passes none.
TYPED_TEST(BoxServicePoints, TheNoticeBoxPassesNone) {
  using L = TypeParam;
  for (const u8 key : {u8{0}, u8{27}}) {
    SCOPED_TRACE(int{key});
    Fresh<BoxServicePoints<L>> f;
    EXPECT_EQ(f.count(L::poll_notice_box, key, 1), 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
