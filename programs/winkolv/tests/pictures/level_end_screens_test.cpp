// The level complete and level failed screens: the score, rating and stored
// result, the wait for the player, the failed screen's buttons and keys, a
// linked game and automatic play.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level_screen_fixture.h"
#include "pictures/level_end_screens.h"

namespace kolv::testing {
namespace {

// Runs the level complete and level failed routines of each release against stubs and compares the
// sequence of calls with the one expected. LevelEnd's constructor writes a level record, titles,
// counts and a rating into guest memory; a test then scripts the input as queues of key presses,
// pointer buttons and hot-spot states, which the wait loop uses up pass by pass. The expected
// sequence is put together from shared pieces such as the figures, the page, one wait pass and the
// music stop. The failed screen reports its answer in the carry flag, set for giving up and clear
// for playing again.
constexpr u32 scratch = 0x3000000;
constexpr u32 victory_title = scratch;
constexpr u32 defeat_title = scratch + 0x40;
constexpr u8 level = 5;
constexpr u32 elapsed = 3723;  // 1:02:03
constexpr u32 count_a = 11, count_b = 22;
constexpr i32 rating = 57;
constexpr u32 key_state_offset = 0x30;

template <class L>
class LevelEnd : public LevelScreen<L> {
 public:
  LevelEnd() {
    this->put(L::current_level_number, level);
    const u32 record = L::level_records + level * 240;
    this->write_text(record, "The Last Bridge");
    // The name takes 15 characters. Bytes 16 to 23 get 0x60 to 0x67, so that a title copy of 20
    // bytes can be told from one that stops at the end of the text.
    for (u32 k = 16; k < 24; ++k) this->set_byte(record + k, 0x50 + k);
    this->write_text(victory_title, "Victory");
    this->write_text(defeat_title, "Defeat");
    this->put(L::victory_title_text, victory_title);
    this->put(L::defeat_title_text, defeat_title);
    // Titles are centred on x 160 with half the width rounded down: 160 - 60 / 2 is 130, and 160 -
    // 51 / 2 is 160 - 25, or 135.
    this->widths["Victory"] = 60;  // at 130
    this->widths["Defeat"] = 51;   // at 135
    this->put(L::elapsed_game_seconds, elapsed);
    this->put(L::level_result_count_a, count_a);
    this->put(L::level_result_count_b, count_b);
    this->put(L::rating_accumulator, rating);
    // The upper half is noise: just 0x1234 may reach the stored score word.
    this->score_result = 0xABCD1234u;
    this->put(L::high_resolution_flag, 1);
    // A nonzero image here, and the nonzero key state below, let the end checks see that the
    // screen clears them.
    this->put(L::pointer_image, 1234);
    if constexpr (L::is_dos) {
      this->put(L::keyboard_block_offset, key_state_offset);
      this->set_word(L::keyboard_last_key_state + key_state_offset, 0x1071);
    }
  }

  // Both screens draw their figures in this order. The title is measured before it's drawn because
  // its x comes from the width.
  std::vector<u32> figures(recomp::Routine picture, recomp::Routine list, recomp::Routine table) const {
    return {picture.address,
            L::measure_screen_text_large.address,
            L::draw_screen_text_large.address,
            list.address,
            table.address,
            L::draw_time_hms.address};
  }
  void expect_time_drawn() {
    const StubCall time = this->calls_of(L::draw_time_hms)[0];
    EXPECT_EQ(time.eax, 224u);
    EXPECT_EQ(time.ebx, 70u);
    EXPECT_EQ(time.ecx, elapsed);
  }
  void expect_title(u32 text, u32 x) {
    const StubCall draw = this->calls_of(L::draw_screen_text_large)[0];
    EXPECT_EQ(draw.esi, text);
    EXPECT_EQ(draw.eax, x);
    EXPECT_EQ(draw.ebx, 4u);
    const u32 record = L::level_records + level * 240;
    for (u32 k = 0; k < 20; ++k) EXPECT_EQ(this->byte(L::level_title_buffer + k), this->byte(record + k)) << k;
  }
  void expect_end_state() {
    EXPECT_EQ(this->get(L::high_resolution_flag), 1);
    EXPECT_EQ(this->get(L::pointer_image), 0);
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->word(L::keyboard_last_key_state + key_state_offset), 0);
    }
    this->expect_music_stop_arguments();
  }
  // One pass of the wait loop: the step, then the keyboard, then the pointer. A pass that a key
  // ends doesn't get to the pointer, which is what `with_pointer` false stands for.
  static std::vector<u32> wait_pass(bool with_pointer) {
    std::vector<u32> v{LevelScreen<L>::wait_step.address, L::take_key_press.address};
    if (with_pointer) v.push_back(L::poll_pointer_state.address);
    return v;
  }
  static recomp::Routine settings() { return L::is_dos ? L::write_settings_file : L::save_settings_call; }
};

template <class L>
using LevelCompleteScreen = LevelEnd<L>;
TYPED_TEST_SUITE(LevelCompleteScreen, Releases);

void append(std::vector<u32>& v, const std::vector<u32>& more) { v.insert(v.end(), more.begin(), more.end()); }

TYPED_TEST(LevelCompleteScreen, TheScoreAndRatingShowAndTheResultIsStoredAfterTheWait) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->put(L::tick_hold_flag, 0u);
  // Two passes are scripted. The first finds neither key nor button, the second finds bit 0 of the
  // buttons set.
  this->keys = {{false, 0}, {false, 0}};
  this->buttons = {0, 1};
  this->run(L::show_level_complete_screen);
  EXPECT_FALSE(this->script_ran_out);

  std::vector<u32> expected{L::save_palette_and_fade_out.address, L::switch_to_low_resolution.address,
                            L::set_black_palette.address, L::split_seconds_hms.address,
                            L::compute_level_score.address};
  append(expected, this->figures(L::load_victory_picture, L::draw_text_list_b, L::draw_number_table_b));
  // Index 6 is just after the picture load, since five calls come before the figures and the load
  // is the first of those. The rating is thus drawn before the title is measured.
  expected.insert(expected.begin() + 6, L::update_and_draw_rating.address);
  append(expected, this->show_page());
  if constexpr (!L::is_dos) expected.push_back(L::flush_key_buffer_win.address);
  expected.push_back(L::fade_to_palette_and_wait.address);
  append(expected, this->wait_pass(true));
  append(expected, this->wait_pass(true));
  // The seconds are split a second time here for the stored result; the first split fed the score.
  append(expected, {this->settings().address, L::split_seconds_hms.address, L::store_level_result.address});
  append(expected, this->music_stop(false));
  if constexpr (!L::is_dos) expected.push_back(L::read_key_and_char.address);
  EXPECT_EQ(this->calls(), expected);

  // The score takes the minutes and seconds with the two counts; its low
  // half is the level's score.
  const StubCall score = this->calls_of(L::compute_level_score)[0];
  // 3,723 seconds is 1:02:03, and the hour goes into neither the score nor the stored result: both
  // get 2 minutes and 3 seconds.
  EXPECT_EQ(score.ecx, 2u);
  EXPECT_EQ(score.edx, 3u);
  EXPECT_EQ(score.eax, count_a);
  EXPECT_EQ(score.ebx, count_b);
  EXPECT_EQ(this->get(L::level_score_word), 0x1234);
  const StubCall rating_call = this->calls_of(L::update_and_draw_rating)[0];
  EXPECT_EQ(rating_call.eax, count_a);
  EXPECT_EQ(rating_call.ebx, count_b);
  EXPECT_EQ(rating_call.ecx, elapsed);
  this->expect_title(victory_title, 130);
  this->expect_time_drawn();
  // The result: seconds, minutes, the score and the rating.
  const StubCall store = this->calls_of(L::store_level_result)[0];
  EXPECT_EQ(store.ecx, 3u);
  EXPECT_EQ(store.ebx, 2u);
  EXPECT_EQ(store.eax, 0x1234u);
  EXPECT_EQ(store.edx, static_cast<u32>(rating));
  EXPECT_EQ(this->calls_of(L::split_seconds_hms)[1].ecx, elapsed);

  EXPECT_EQ(this->get(L::pointer_visible_flag), 0);
  EXPECT_EQ(this->get(L::pointer_offset_x), 0);
  EXPECT_EQ(this->get(L::view_width), 320);
  EXPECT_EQ(this->get(L::view_height), 200);
  this->expect_end_state();
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->get(L::tick_hold_flag), 1u);
    EXPECT_EQ(this->keep_copies, std::vector<u32>{1});
  }
}

TYPED_TEST(LevelCompleteScreen, AKeyOrAPointerButtonEndsTheWait) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::deque<KeyPress> keys;
    std::deque<u8> buttons;
    u32 passes;
    // False when a key ends the last pass, which then has one pointer poll fewer than passes:
    // three passes ended by a key make two polls.
    bool last_polls;
  };
  // Buttons count by bits 0 and 1 alone; 4 and 0xFC have both clear, so those passes go on until
  // the key.
  const Case cases[] = {
      {"a key at once", {{true, 'x'}}, {}, 1, false},
      {"the left button", {{false, 0}}, {1}, 1, true},
      {"the right button on the third pass", {{false, 0}, {false, 0}, {false, 0}}, {0, 0, 2}, 3, true},
      {"other button bits don't count", {{false, 0}, {false, 0}, {true, 'a'}}, {4, 0xFC}, 3, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->forget();
    this->keys = k.keys;
    this->buttons = k.buttons;
    this->run(L::show_level_complete_screen);
    EXPECT_FALSE(this->script_ran_out);
    EXPECT_EQ(this->calls_of(this->wait_step).size(), k.passes);
    EXPECT_EQ(this->calls_of(L::poll_pointer_state).size(), k.passes - (k.last_polls ? 0 : 1));
    EXPECT_EQ(this->calls_of(L::store_level_result).size(), 1u);
  }
}

TYPED_TEST(LevelCompleteScreen, AutomaticPlayShowsTheFiguresFor700FramesAndStoresNothing) {
  using L = TypeParam;
  this->put(L::automatic_play_flag, 1);
  this->run(L::show_level_complete_screen);
  EXPECT_EQ(this->waits(), std::vector<u32>{700});
  EXPECT_TRUE(this->calls_of(L::take_key_press).empty());
  EXPECT_TRUE(this->calls_of(this->wait_step).empty());
  EXPECT_TRUE(this->calls_of(L::store_level_result).empty());
  EXPECT_TRUE(this->calls_of(this->settings()).empty());
  // The single split is the one for the score; the second belongs to storing, which automatic play
  // skips.
  EXPECT_EQ(this->calls_of(L::split_seconds_hms).size(), 1u);
  EXPECT_EQ(this->get(L::level_score_word), 0x1234);
  this->expect_end_state();
}

template <class L>
using LevelFailedScreen = LevelEnd<L>;
TYPED_TEST_SUITE(LevelFailedScreen, Releases);

TYPED_TEST(LevelFailedScreen, TheDefeatFiguresShowOverTheTwoButtons) {
  using L = TypeParam;
  const u8 language = 2;
  this->put(L::language_byte, language);
  // The six widths of each table all differ, so that reading the wrong language or the wrong table
  // gives a wrong right edge.
  for (u32 k = 0; k < 6; ++k) {
    this->set_word(L::choice_button_widths_a + 2 * k, 100 + k);
    this->set_word(L::choice_button_widths_b + 2 * k, 110 + k);
  }
  // Byte offset of the word written for button B, its right edge; the two releases lay out the
  // list differently.
  const u32 second = L::is_dos ? 20 : 28;
  for (u32 k = 0; k < 2 * second; k += 2) this->set_word(L::choice_button_lists + k, 0x7777);
  if constexpr (!L::is_dos) this->put(L::failed_screen_saved_byte, 0x5A);
  // What the screen has set up when it first waits.
  std::vector<u32> while_waiting;
  // Some of these variables change again when the screen closes, so they're captured from inside
  // the wait step, in place of the fixture's stub.
  this->stub(this->wait_step, {.body =
                                   [&](CpuState&) {
                                     while_waiting = {this->get(L::pointer_image), this->get(L::pointer_visible_flag),
                                                      this->get(L::pointer_offset_x)};
                                     if constexpr (!L::is_dos) while_waiting.push_back(this->get(L::failed_screen_saved_byte));
                                   },
                               .kept = kept_registers::none});
  this->put(L::pointer_offset_x, 5);
  this->keys = {{true, 'q'}};
  // Clear before the run, so the carry seen afterwards must come from the screen.
  this->t.c.cf = false;
  this->run(L::show_level_failed_screen);
  EXPECT_TRUE(this->t.c.cf);

  std::vector<u32> expected{L::save_palette_and_fade_out.address, L::switch_to_low_resolution.address};
  append(expected, this->settle());
  append(expected, {L::set_black_palette.address, L::set_hotspot_list.address});
  append(expected, this->figures(L::load_defeat_picture, L::draw_text_list_a, L::draw_number_table_a));
  append(expected, {draw_image_slot, draw_image_slot, draw_image_slot, draw_image_slot});
  append(expected, this->show_page());
  if constexpr (!L::is_dos) expected.push_back(L::set_mouse_flag.address);
  expected.push_back(L::fade_to_palette_and_wait.address);
  if constexpr (!L::is_dos) expected.push_back(L::flush_key_buffer_win.address);
  append(expected, this->wait_pass(false));
  append(expected, {this->settings().address, L::fade_out_to_black.address});
  append(expected, this->music_stop(false));
  append(expected, this->settle());
  if constexpr (!L::is_dos) expected.push_back(L::read_key_and_char.address);
  EXPECT_EQ(this->calls(), expected);

  // The hot spots: button A from x 2 as wide as the language's button, and
  // button B from 160.
  EXPECT_EQ(this->word(L::choice_button_lists), 2);
  EXPECT_EQ(this->word(L::choice_button_lists + 2), 0x7777);
  // Button A's right edge for language 2 is 2 + 100 + 2, or 104. Button B's below is 160 + 110 +
  // 2, or 272.
  EXPECT_EQ(this->word(L::choice_button_lists + 4), 102 + language);
  EXPECT_EQ(this->word(L::choice_button_lists + second), 270 + language);
  EXPECT_EQ(this->word(L::choice_button_lists + second - 2), 0x7777);
  EXPECT_EQ(this->word(L::choice_button_lists + second + 4), 0x7777);
  EXPECT_EQ(this->calls_of(L::set_hotspot_list)[0].esi, L::choice_button_lists);

  const u32 a = L::is_dos ? 6465 : 6555, b = L::is_dos ? 6469 : 6559;
  // Each button is drawn as two images 120 pixels apart with consecutive numbers.
  EXPECT_EQ(this->images, (std::vector<DrawnImage>{{2, 163, a}, {122, 163, a + 1}, {160, 163, b}, {280, 163, b + 1}}));
  this->expect_title(defeat_title, 135);
  this->expect_time_drawn();
  std::vector<u32> set_up{L::is_dos ? 2787u : 2798u, 1, 0};
  if constexpr (!L::is_dos) set_up.push_back(0);
  EXPECT_EQ(while_waiting, set_up);
  EXPECT_EQ(this->get(L::pointer_visible_flag), 0);
  EXPECT_EQ((this->calls_of(L::fade_out_to_black)[0].eax >> 8) & 0xFF, 3u);
  this->expect_end_state();
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->get(L::failed_screen_saved_byte), 0x5A);
  }
}

TYPED_TEST(LevelFailedScreen, KeysButtonsAndTheLinkedGameChooseTheAnswer) {
  using L = TypeParam;
  using States = std::deque<std::pair<u8, u8>>;
  struct Case {
    const char* name;
    bool linked;
    std::deque<KeyPress> keys;
    std::deque<u8> buttons;
    // A pair holds button A's state, then button B's. 3 means chosen, 1 means pressed without a
    // choice yet.
    States states;
    bool give_up;
    u32 passes;  // of the background step
  };
  // In a linked game the first pass looks for Q alone; any other outcome leads to a second wait,
  // which a key or a pointer button ends by giving up. Two presses of r therefore give up on pass
  // 2.
  const Case cases[] = {
      {"q", false, {{true, 'q'}}, {}, {}, true, 1},
      {"Q", false, {{true, 'Q'}}, {}, {}, true, 1},
      {"r", false, {{true, 'r'}}, {}, {}, false, 1},
      {"R", false, {{true, 'R'}}, {}, {}, false, 1},
      {"other keys are ignored", false, {{true, 'x'}, {true, 's'}, {true, 'q'}}, {}, {}, true, 3},
      {"AL is read also without a key", false, {{false, 'r'}}, {}, {}, false, 1},
      {"button A chosen", false, {{false, 0}}, {}, {{3, 0}}, true, 1},
      {"button B chosen", false, {{false, 0}}, {}, {{0, 3}}, false, 1},
      {"A is read before B", false, {{false, 0}}, {}, {{3, 3}}, true, 1},
      {"a pressed button waits for its choice", false, {{false, 0}, {false, 0}}, {}, {{1, 0}, {0, 3}}, false, 2},
      {"linked: another key is taken, then any key gives up", true, {{true, 'x'}, {false, 0}, {true, 'r'}}, {0},
       {}, true, 3},
      {"linked: r doesn't play again", true, {{true, 'r'}, {true, 'r'}}, {}, {}, true, 2},
      {"linked: a pointer button gives up", true, {{false, 0}, {false, 0}}, {2}, {}, true, 2},
      {"linked: q gives up at once", true, {{true, 'q'}}, {}, {}, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->forget();
    this->script_ran_out = false;
    this->put(L::link_game_flag, k.linked ? 1 : 0);
    this->keys = k.keys;
    this->buttons = k.buttons;
    this->button_states = k.states;
    // Seeded with the opposite of the expected answer, so a routine that leaves the carry alone
    // fails.
    this->t.c.cf = !k.give_up;
    this->run(L::show_level_failed_screen);
    EXPECT_FALSE(this->script_ran_out);
    // Scripted keys must all be used up; a leftover means the screen ended too early.
    EXPECT_TRUE(this->keys.empty());
    EXPECT_EQ(this->t.c.cf, k.give_up);
    EXPECT_EQ(this->calls_of(this->wait_step).size(), k.passes);
    EXPECT_EQ(this->calls_of(this->settings()).size(), 1u);
    if (k.linked) {
      // No buttons, no hot-spot poll; the display settles once before the
      // wait for any key.
      EXPECT_TRUE(this->images.empty());
      EXPECT_TRUE(this->calls_of(L::poll_hotspots).empty());
      const u32 settles = this->calls_of(L::is_dos ? L::wait_display_frames : L::present_frame_twice).size();
      // One settle comes at the start, one at the end, and a third in between if a second wait
      // happens.
      EXPECT_EQ(settles, k.passes > 1 ? 3u : 2u);
    } else {
      // Four images are drawn on set-up and four more after each hot-spot poll. A pass that a key
      // decides doesn't poll, so q at once leaves four.
      EXPECT_EQ(this->images.size(), 4 + 4 * this->calls_of(L::poll_hotspots).size());
    }
    this->expect_end_state();
  }
}

TYPED_TEST(LevelFailedScreen, APressedButtonShowsItsPressedImagesForThatPass) {
  using L = TypeParam;
  this->keys = {{false, 0}, {false, 0}, {false, 0}};
  // The images follow bit 0 of the state, hence 1 and 3 draw pressed, 0 and 2 released. Just 3
  // counts as a choice, so the third pass ends with button B.
  this->button_states = {{1, 0}, {0, 1}, {2, 3}};
  this->run(L::show_level_failed_screen);
  EXPECT_FALSE(this->t.c.cf);
  const u32 a = L::is_dos ? 6465 : 6555, b = L::is_dos ? 6469 : 6559;
  // The first four images come from the set-up, not from a pass.
  const std::vector<DrawnImage> redrawn(this->images.begin() + 4, this->images.end());
  EXPECT_EQ(redrawn, (std::vector<DrawnImage>{{2, 163, a + 2},
                                              {122, 163, a + 3},
                                              {160, 163, b},
                                              {280, 163, b + 1},
                                              {2, 163, a},
                                              {122, 163, a + 1},
                                              {160, 163, b + 2},
                                              {280, 163, b + 3},
                                              // a state of 2 draws released, 3 pressed, and then ends
                                              {2, 163, a},
                                              {122, 163, a + 1},
                                              {160, 163, b + 2},
                                              {280, 163, b + 3}}));
  // Each pass without a choice shows the page; the states were cleared
  // before each poll.
  EXPECT_EQ(this->calls_of(recomp::Routine{show_screen_slot}).size(), 1u + 2u);
}

TYPED_TEST(LevelFailedScreen, AutomaticPlayGivesUpAfter700FramesWithoutButtonsOrPointer) {
  using L = TypeParam;
  this->put(L::automatic_play_flag, 1);
  this->put(L::pointer_visible_flag, 0);
  this->t.c.cf = false;
  this->run(L::show_level_failed_screen);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_TRUE(this->images.empty());
  EXPECT_TRUE(this->calls_of(L::take_key_press).empty());
  const std::vector<u32> waits = this->waits();
  // DOS settles through the same frame wait, so other counts may be in the list; exactly one wait
  // of 700 is required.
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 700u), 1);
  if constexpr (!L::is_dos) {
    // No pointer is shown in automatic play, so the call that sets the mouse flag is left out.
    EXPECT_TRUE(this->calls_of(L::set_mouse_flag).empty());
  }
  EXPECT_EQ(this->get(L::pointer_image), 0);
  this->expect_end_state();
}

}  // namespace
}  // namespace kolv::testing
