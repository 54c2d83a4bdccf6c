// The level loading screen, its picture choice and the picture screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level_screen_fixture.h"
#include "pictures/loading_screens.h"

namespace kolv::testing {
namespace {

// Runs show_level_loading_screen and show_picture_screen on the DOS and Windows releases and
// compares the calls they make, in order, with a list built for the release and the case at hand.
// The fixture lays out a level record, one world's list of four picture names, a heading and two
// palettes in memory. A test then changes a few values, runs the routine and reads back the
// memory, the file names opened, the images and the text drawn. Tests with several cases share one
// fixture, so forget() comes before each case to start a new record, while memory such as the
// picture rotation carries over.
constexpr u32 scratch = 0x3000000;  // name lists, names and texts
constexpr u32 world_list = scratch;
constexpr u32 names_area = scratch + 0x100;
constexpr u32 heading = scratch + 0x800;
constexpr u32 override_title_width = 44;
constexpr u8 level = 3;
constexpr u8 world = 2;
constexpr u8 side = 1;
const std::string title = "Into the Hills";
const std::string heading_text = "Level 00";

// The constructor leaves the state in which the level's own picture is shown: display flag 1,
// picture mode 0 and no banner or link choice made. Tests for the other paths change these values
// after it has run.
template <class L>
class LoadingScreen : public LevelScreen<L> {
 public:
  LoadingScreen() {
    this->put(L::current_level_number, level);
    const u32 record = L::level_records + level * 240;
    this->write_text(record, title);
    // The bytes behind the title's end are nonzero and all different, so a copy that stopped at
    // the terminator, or took them from another place, would show up when the title buffer is
    // compared.
    for (u32 k = title.size() + 1; k < 24; ++k) this->set_byte(record + k, 0x40 + k);
    this->set_byte(record + 0x6e, world);
    // The other worlds' entries point at no list, so a choice made with the wrong world cannot
    // come up with one of the expected names. The letters below follow the same idea with W and z.
    for (u32 w = 0; w < 4; ++w) this->set_dword(L::world_loading_picture_lists + 4 * w, w == world ? world_list : 0xBAD00000u);
    for (u32 k = 0; k < 4; ++k) {
      this->set_dword(world_list + 4 * k, names_area + 0x10 * k);
      this->write_text(names_area + 0x10 * k, "world" + std::to_string(k) + ".lbm");
    }
    for (u32 w = 0; w < 4; ++w) this->set_byte(L::world_letters + w, w == world ? 'W' : 'z');
    this->write_text(heading, heading_text);
    this->put(L::level_heading_text, heading);
    // "Level " is six characters long, so this points at the first of the two zeros. The routine
    // writes its digits there in place, which turns the heading itself into "Level 03".
    this->put(L::level_number_text, heading + 6);
    this->put(L::loading_display_flag, 1);
    this->put(L::loading_picture_mode, 0);
    this->put(L::local_player_side, side);
    if constexpr (!L::is_dos) this->set_byte(L::level_display_numbers + level, level);
    for (u32 k = 0; k < 768; ++k) {
      // The values run from 0 to 60, so they can never equal the 0xEE laid in the copy here or the
      // 0x3F that the picture screen test puts in the display palette. A byte that was not copied
      // is therefore always noticed.
      this->set_byte(L::picture_palette + k, k % 61);
      this->set_byte(L::level_palette_copy + k, 0xEE);
    }
    // Widths are looked up by the text measured. The heading's entry is under "Level 03", not
    // "Level 00", because the number has to be in place before the heading is measured and
    // centred. Half of 101 is rounded down to 50, which gives x 112.
    this->widths[title] = 101;        // drawn at 162 - 50
    this->widths["Level 03"] = 80;    // drawn at 160 - 40
    this->widths["Override"] = override_title_width;
  }

  // The side's four names for a linked game.
  void lay_out_side_names(const std::vector<std::string>& names) {
    // A side has four pointers of 4 bytes, hence 16 bytes from side to side. The names lie 0x20
    // apart, enough for the longest one used here, and the last ends below the heading. They carry
    // no ".lbm", since the routine adds it when it builds the file name.
    for (u32 s = 0; s < 4; ++s)
      for (u32 k = 0; k < 4; ++k) {
        const u32 name = names_area + 0x400 + 0x20 * (4 * s + k);
        this->set_dword(L::side_loading_picture_lists + 16 * s + 4 * k, name);
        this->write_text(name, s == side ? names[k] : "other");
      }
  }

  // Flattens the draws into x, y and text address, three values for each call, so that one
  // comparison checks the number of draws, their order and their places.
  std::vector<u32> draws_of_text() {
    std::vector<u32> v;
    for (const StubCall& s : this->calls_of(L::draw_screen_text_large)) {
      v.push_back(s.eax);
      v.push_back(s.ebx);
      v.push_back(s.esi);
    }
    return v;
  }
};
TYPED_TEST_SUITE(LoadingScreen, Releases);

// Follows the full path once, starting from high resolution with the pointer shown and moved, so
// that each of these values has to be changed by the routine to pass.
TYPED_TEST(LoadingScreen, TheLevelsPictureShowsWithBannerTitleAndNumber) {
  using L = TypeParam;
  this->put(L::high_resolution_flag, 1);
  this->put(L::pointer_visible_flag, 1);
  this->put(L::pointer_offset_x, 7);
  this->put(L::pointer_offset_y, 9);
  // Set to 1 so that the check of mode_flag_at_switch proves the routine clears it before it
  // switches to low resolution.
  this->set_byte(L::mode_switch_no_fade_flag, 1);
  this->put(L::loading_picture_rotation, 1);
  this->t.c.eax = 0;
  this->run(L::show_level_loading_screen);

  // The order matters as much as the calls: the screen is faded out before the mode changes, the
  // banner's background is saved before the image is drawn over it, and the fade to the new
  // palette waits until the page is shown.
  std::vector<u32> expected = {L::fill_small_table_with_16.address, L::fade_out_to_black.address};
  for (u32 a : this->music_stop(true)) expected.push_back(a);
  for (u32 a : this->settle()) expected.push_back(a);
  for (u32 a : {L::apply_default_list.address, L::apply_list_entry.address, L::apply_list_entry.address,
                L::save_palette_and_fade_out.address, L::switch_to_low_resolution.address,
                L::set_black_palette.address, L::try_open_data_file.address, L::load_lbm_picture.address,
                L::save_loading_banner_background.address, draw_image_slot, L::save_loading_banner_image.address,
                L::measure_screen_text_large.address, L::draw_screen_text_large.address,
                L::measure_screen_text_large.address, L::draw_screen_text_large.address})
    expected.push_back(a);
  for (u32 a : this->settle()) expected.push_back(a);
  for (u32 a : this->show_page()) expected.push_back(a);
  expected.push_back(L::fade_to_palette_and_wait.address);
  if constexpr (L::is_dos) {
    expected.push_back(L::start_level_music.address);
    expected.push_back(L::play_prepared_music.address);
  } else {
    expected.push_back(L::set_banner_image_number.address);
  }
  EXPECT_EQ(this->calls(), expected);

  EXPECT_EQ((this->calls_of(L::fade_out_to_black)[0].eax >> 8) & 0xFF, 3u);
  this->expect_music_stop_arguments();
  const auto entries = this->calls_of(L::apply_list_entry);
  EXPECT_EQ(entries[0].eax, 0u);
  EXPECT_EQ(entries[1].eax, 37u);
  // force_group_load has to be 1 while both list entries are applied and 0 again once the routine
  // is done. The values seen at the two calls are compared here, as the final value alone could
  // not show that it was ever set.
  EXPECT_EQ(this->group_load_at_entries, (std::vector<u8>{1, 1}));
  EXPECT_EQ(this->get(L::force_group_load), 0);
  EXPECT_EQ(this->mode_flag_at_switch, std::vector<u8>{0});

  // The name after the one tried last.
  EXPECT_EQ(this->opened, std::vector<std::string>{"world2.lbm"});
  EXPECT_EQ(this->abort_at_open, std::vector<u8>{0});
  EXPECT_EQ(this->get(L::loading_picture_rotation), 2u);
  EXPECT_EQ(this->read_text(this->calls_of(L::load_lbm_picture)[0].edx), "world2.lbm");

  EXPECT_EQ(this->images, (std::vector<DrawnImage>{DrawnImage{120, 132, 49}}));
  const u32 record = L::level_records + level * 240;
  EXPECT_EQ(this->get(L::level_record_pointer), record);
  // The first three values are the title, 162 - 50 = 112 at y 100, and the next three the heading,
  // 160 - 40 = 120 at y 24. The title is drawn from the level record, not from the copy in the
  // title buffer.
  EXPECT_EQ(this->draws_of_text(), (std::vector<u32>{112, 100, record, 120, 24, heading}));
  EXPECT_EQ(this->read_text(heading), "Level 03");
  // Twenty bytes are copied whatever the length of the title, filler included, and a zero is put
  // behind them. A title that filled all twenty would thus still end.
  for (u32 k = 0; k < 20; ++k) EXPECT_EQ(this->byte(L::level_title_buffer + k), this->byte(record + k)) << k;
  EXPECT_EQ(this->byte(L::level_title_buffer + 20), 0);

  EXPECT_EQ(this->calls_of(recomp::Routine{show_screen_slot})[0].eax, 0u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->waits(), (std::vector<u32>{3, 3}));
    EXPECT_EQ(this->calls_of(L::start_level_music)[0].eax, 2u);
  } else {
    EXPECT_EQ(this->keep_copies, std::vector<u32>{1});
  }
  const StubCall fade = this->calls_of(L::fade_to_palette_and_wait)[0];
  EXPECT_EQ(fade.esi, L::picture_palette);
  // The low 16 bits hold the number of colours. 256 colours of three bytes make up the 768 bytes
  // compared in the palette copy below.
  EXPECT_EQ(fade.eax & 0xFFFF, 256u);
  for (u32 k = 0; k < 768; ++k) ASSERT_EQ(this->byte(L::level_palette_copy + k), k % 61) << k;

  EXPECT_EQ(this->get(screen_steps::loading_banner_flag<L>), 1);
  // The resolution flag is back at 1 although the view stays at the picture's 320 by 200, so the
  // flag and the view size do not agree when the routine returns.
  EXPECT_EQ(this->get(L::high_resolution_flag), 1);
  EXPECT_EQ(this->get(L::view_width), 320);
  EXPECT_EQ(this->get(L::view_height), 200);
  EXPECT_EQ(this->get(L::pointer_offset_x), 0);
  EXPECT_EQ(this->get(L::pointer_offset_y), 0);
  EXPECT_EQ(this->get(L::pointer_visible_flag), 0);
  EXPECT_EQ(this->get(screen_steps::frame_ready_flag<L>), 0);
}

TYPED_TEST(LoadingScreen, WithoutItsOwnPictureOnlyTheFadeAndTheSoundStopRun) {
  using L = TypeParam;
  // With the picture screen stubbed, this test shows just that it is called and when. What it does
  // is checked by the PictureScreen test below.
  this->stub(L::show_picture_screen, {.body = {}, .kept = kept_registers::none});
  struct Case {
    const char* name;
    u8 display, picture_mode;
    bool picture_screen;
  };
  // Mode 1 leads to the picture screen whatever the display flag says. With another mode the flag
  // decides, and at 0 nothing is shown, as the first and last cases have it.
  const Case cases[] = {
      {"nothing to show", 0, 0, false},
      {"the picture screen stands in", 1, 1, true},
      {"the picture screen also without the display flag", 0, 1, true},
      {"a mode other than 1 is the loading picture's", 0, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->forget();
    this->put(L::loading_display_flag, k.display);
    this->put(L::loading_picture_mode, k.picture_mode);
    this->put(L::high_resolution_flag, 1);
    this->put(screen_steps::loading_banner_flag<L>, 0);
    this->run(L::show_level_loading_screen);
    std::vector<u32> expected = {L::fill_small_table_with_16.address, L::fade_out_to_black.address};
    for (u32 a : this->music_stop(true)) expected.push_back(a);
    if (k.picture_screen) expected.push_back(L::show_picture_screen.address);
    EXPECT_EQ(this->calls(), expected);
    this->expect_music_stop_arguments();
    // On these paths the mode is not switched and no banner is drawn, so the two flags must be as
    // they were set before the run.
    EXPECT_EQ(this->get(L::high_resolution_flag), 1);
    EXPECT_EQ(this->get(screen_steps::loading_banner_flag<L>), 0);
  }
}

// The first name tried is the one after the rotation, modulo 4. A miss moves on to the next, and
// the fifth miss in a row is fatal, so with four files missing the first name is tried twice. A
// miss that sets the abort flag is fatal at once.
TYPED_TEST(LoadingScreen, MissingPicturesAreSkippedAndTheRotationCarriesOver) {
  using L = TypeParam;
  struct Case {
    const char* name;
    bool linked;
    u32 rotation_before;
    std::vector<std::string> missing;
    bool abort;
    std::vector<std::string> tried;
    bool fatal;
  };
  const Case cases[] = {
      {"world: two missing", false, 0, {"world1.lbm", "world2.lbm"}, false,
       {"world1.lbm", "world2.lbm", "world3.lbm"}, false},
      {"world: only the first is there", false, 0, {"world1.lbm", "world2.lbm", "world3.lbm"}, false,
       {"world1.lbm", "world2.lbm", "world3.lbm", "world0.lbm"}, false},
      {"world: all missing", false, 3, {"world0.lbm", "world1.lbm", "world2.lbm", "world3.lbm"}, false,
       {"world0.lbm", "world1.lbm", "world2.lbm", "world3.lbm", "world0.lbm"}, true},
      {"world: a miss that may not be retried", false, 1, {"world2.lbm"}, true, {"world2.lbm"}, true},
      {"side: one missing", true, 1, {"Wand.lbm"}, false, {"Wand.lbm", "Wock.lbm"}, false},
      {"side: all missing", true, 0, {"Wook.lbm", "Willy.lbm", "Wand.lbm", "Wock.lbm"}, false,
       {"Willy.lbm", "Wand.lbm", "Wock.lbm", "Wook.lbm", "Willy.lbm"}, true},
      {"side: a miss that may not be retried", true, 3, {"Wook.lbm"}, true, {"Wook.lbm"}, true},
  };
  // With W in place of the first letter these become Wook, Willy, Wand and Wock, the names that
  // the side cases list as missing and tried.
  this->lay_out_side_names({"book", "hilly", "sand", "mock"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->forget();
    this->put(L::link_game_flag, k.linked ? 1 : 0);
    this->put(L::loading_picture_rotation, k.rotation_before);
    this->missing_names = {k.missing.begin(), k.missing.end()};
    this->abort_on_miss = k.abort;
    this->run(L::show_level_loading_screen);
    EXPECT_EQ(this->opened, k.tried);
    // The abort flag has to be 0 at each try, even where an earlier case has left it set.
    // Otherwise a plain miss would be taken for one that may not be retried.
    EXPECT_EQ(this->abort_at_open, std::vector<u8>(k.tried.size(), 0));
    // The rotation moves by one for each try, failed ones included. From 3, five tries come to 8,
    // and 8 AND 3 is 0, the number of the last name tried.
    EXPECT_EQ(this->get(L::loading_picture_rotation), (k.rotation_before + k.tried.size()) & 3);
    const auto loads = this->calls_of(L::load_lbm_picture);
    const auto exits = this->calls_of(L::fatal_file_error_exit);
    if (k.fatal) {
      // Reached by a jump straight after the last try: the exit finds the
      // return address of the routine that tried (the side's picture
      // choice returns into the loading screen, which the stub lets go on).
      ASSERT_EQ(exits.size(), 1u);
      const std::vector<u32> calls = this->calls();
      const auto last_try = std::find(calls.rbegin(), calls.rend(), L::try_open_data_file.address);
      ASSERT_NE(last_try, calls.rend());
      // The base() of a reverse iterator refers to the element after the one found, so this is the
      // call made right after the last try.
      EXPECT_EQ(*(last_try.base()), L::fatal_file_error_exit.address);
      EXPECT_EQ(exits[0].return_address, k.linked ? recomp::return_point(L::show_level_loading_screen, 14)
                                                  : recomp::testing::sentinel_return_address);
      // Only the world's path ends at the exit. In a linked game the stubbed exit returns into the
      // loading screen, which carries on, so nothing is claimed about later calls.
      if (!k.linked) {
        EXPECT_TRUE(loads.empty());
        EXPECT_EQ(calls.back(), L::fatal_file_error_exit.address);
      }
    } else {
      EXPECT_TRUE(exits.empty());
      ASSERT_EQ(loads.size(), 1u);
      EXPECT_EQ(this->read_text(loads[0].edx), k.tried.back());
    }
  }
  // The next loading screen starts after the last name tried.
  this->forget();
  this->put(L::link_game_flag, 0);
  this->missing_names.clear();
  this->put(L::loading_picture_rotation, 1);
  // Two runs with no write to the rotation between them: the first goes from 1 to world2.lbm, and
  // the second has to continue from there to world3.lbm. The abort setting left by the last case
  // has no effect, since no name is missing now.
  this->run(L::show_level_loading_screen);
  this->forget();
  this->run(L::show_level_loading_screen);
  EXPECT_EQ(this->opened, std::vector<std::string>{"world3.lbm"});
}

TYPED_TEST(LoadingScreen, ALinkedGameTakesTheSidesPictureAndDrawsTheTitleLower) {
  using L = TypeParam;
  // The four names cover the cut at eight characters, a name of exactly eight, a short one and an
  // empty one. For the empty one the suffix starts at the first byte, and the world's letter then
  // takes the place of the dot, which leaves "Wlbm".
  this->lay_out_side_names({"abcdefghijk", "abcdefgh", "hill", ""});
  this->put(L::link_game_flag, 1);
  // Differs from the level's world, so that the check in the loop proves the routine takes the
  // world from the level record.
  this->put(L::current_world_type, 0);
  if constexpr (!L::is_dos) {
    // With this flag at 1 the level keeps the title of its own record. The override title, used
    // when it is 0, has a test of its own below.
    this->set_byte(L::level_available_table + level, 1);
    this->set_byte(L::level_display_numbers + level, 42);  // not used in a linked game
    for (u32 k = 0; k < 8; ++k) this->set_dword(L::level_data_words + 4 * k, 0x1111 * (k + 1));
    this->put(L::level_data_sum, 77u);
  }
  // The name's first character becomes the world's letter; at most eight
  // characters come before ".lbm".
  const char* expected_names[] = {"Wbcdefgh.lbm", "Wbcdefgh.lbm", "Will.lbm", "Wlbm"};
  for (u32 n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    this->forget();
    for (u32 k = 0; k < 16; ++k) this->set_byte(L::loading_picture_name + k, 0xEE);
    // The rotation is moved on before it is used, so name n is reached from the number before it:
    // for n = 0 that is 3, and 3 + 1 wraps to 0.
    this->put(L::loading_picture_rotation, (n + 3) & 3);
    this->run(L::show_level_loading_screen);
    EXPECT_EQ(this->get(L::current_world_type), world);
    EXPECT_EQ(this->opened, std::vector<std::string>{expected_names[n]});
    const std::string name = expected_names[n];
    EXPECT_EQ(this->byte(L::loading_picture_name + name.size()), 0);
    // The longest result is eight characters, ".lbm" and the terminator, 13 bytes at 0 to 12. Byte
    // 13 must therefore keep its filler for every name.
    EXPECT_EQ(this->byte(L::loading_picture_name + 13), 0xEE);
    const auto loads = this->calls_of(L::load_lbm_picture);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].edx, L::loading_picture_name);
    // The title at y 64 and no heading, but the number is still written.
    const u32 record = L::level_records + level * 240;
    EXPECT_EQ(this->draws_of_text(), (std::vector<u32>{112, 64, record}));
    EXPECT_EQ(this->read_text(heading), "Level 03");
  }
  if constexpr (!L::is_dos) {
    // Words 0 to 3 and word 6 are cleared while 4, 5 and 7 keep their values. The different start
    // values show which word was touched.
    for (u32 k = 0; k < 8; ++k)
      EXPECT_EQ(this->dword(L::level_data_words + 4 * k), (k <= 3 || k == 6) ? 0u : 0x1111 * (k + 1)) << k;
    EXPECT_EQ(this->get(L::level_data_sum), 0u);
  }
}

TYPED_TEST(LoadingScreen, LevelNumbersBecomeTwoCharacters) {
  using L = TypeParam;
  struct Case {
    u8 number;
    const char* digits;
  };
  // The tens are the 8-bit quotient plus the code of 0, so 100 and more go
  // past the digit 9.
  const Case cases[] = {{7, "07"}, {23, "23"}, {0, "00"}, {99, "99"}, {100, ":0"}, {255, "I5"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.number});
    this->forget();
    this->write_text(heading, heading_text);
    if constexpr (L::is_dos) {
      this->put(L::current_level_number, k.number);
    } else {
      // The Windows release shows the number of its display table.
      this->set_byte(L::level_display_numbers + level, k.number);
    }
    // The DOS cases change the current level and so the record that is read. Its world byte has to
    // be set here, or the picture would be looked for in another world's list.
    this->set_byte(L::level_records + this->get(L::current_level_number) * 240 + 0x6e, world);
    this->run(L::show_level_loading_screen);
    EXPECT_EQ(this->read_text(heading), std::string("Level ") + k.digits);
  }
}

using WindowsLoadingScreen = LoadingScreen<Win>;

TEST_F(WindowsLoadingScreen, TheBannerFollowsTheChoiceInEax) {
  struct Case {
    u32 choice;
    u32 image;
  };
  // 0 and 2 have images of their own. 1 and 7 both come to 1264, so that image stands for the
  // remaining choices tried here, and the choice is stored as it was passed.
  for (const Case k : {Case{0, 49}, Case{2, 1263}, Case{1, 1264}, Case{7, 1264}}) {
    SCOPED_TRACE(k.choice);
    forget();
    t.c.eax = k.choice;
    run(Win::show_level_loading_screen);
    EXPECT_EQ(get(Win::loading_banner_choice), k.choice);
    EXPECT_EQ(images, (std::vector<DrawnImage>{DrawnImage{120, 132, k.image}}));
  }
}

TEST_F(WindowsLoadingScreen, ALinkedLevelWithoutItsFlagTakesTheOverrideTitle) {
  using L = Win;
  lay_out_side_names({"a", "b", "c", "d"});
  put(L::link_game_flag, 1);
  write_text(L::level_title_override, "Override");
  // "Override" and its terminator take up bytes 0 to 8. The filler from 9 on shows that twenty
  // bytes are copied from the override too, as they are from a record.
  for (u32 k = 9; k < 24; ++k) set_byte(L::level_title_override + k, 0x60 + k);
  set_byte(L::level_available_table + level, 0);
  run(L::show_level_loading_screen);
  EXPECT_EQ(get(L::level_record_pointer), L::level_title_override);
  for (u32 k = 0; k < 20; ++k) EXPECT_EQ(byte(L::level_title_buffer + k), byte(L::level_title_override + k)) << k;
  // Half of 44 is 22, so the title starts at x 140. Its y is 64, the lower line used in a linked
  // game, and no heading follows.
  EXPECT_EQ(draws_of_text(), (std::vector<u32>{162 - override_title_width / 2, 64, L::level_title_override}));
}

template <class L>
using PictureScreen = LoadingScreen<L>;
TYPED_TEST_SUITE(PictureScreen, Releases);

// The two flags work apart from each other: no_fade leaves out the fade and the mode switch,
// redisplay leaves out the banner, and either one has the palette set at once instead of faded in.
TYPED_TEST(PictureScreen, TheFlagsChooseFadeBannerAndPalette) {
  using L = TypeParam;
  struct Case {
    u8 redisplay, no_fade;
  };
  this->write_text(L::picture_screen_name, "menu.lbm");
  for (const Case k : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
    SCOPED_TRACE(::testing::Message() << "redisplay " << int{k.redisplay} << " no fade " << int{k.no_fade});
    this->forget();
    this->put(L::picture_screen_redisplay_flag, k.redisplay);
    this->put(L::picture_screen_no_fade_flag, k.no_fade);
    this->put(L::picture_screen_shown_flag, 0);
    this->put(screen_steps::loading_banner_flag<L>, 0);
    this->put(L::high_resolution_flag, 1);
    this->put(L::view_width, 640);
    this->put(L::view_height, 480);
    if constexpr (L::is_dos) {
      this->put(L::display_reset_suppressed, 1);
    } else {
      this->put(L::in_game_flag, 1);
    }
    for (u32 i = 0; i < 768; ++i) this->set_byte(L::display_palette_buffer + i, 0x3F);
    std::vector<u8> path_flags;
    // The flag is read during the load because it is 1 just for that time and 0 again at the end.
    // The stub refers to path_flags, which lives for one pass of the loop, so it has to be set
    // anew in each pass.
    this->stub(L::load_lbm_picture, {.body = [&](CpuState& c) { path_flags.push_back(this->get(L::picture_screen_path_flag)); },
                                     .kept = kept_registers::none});
    this->run(L::show_picture_screen);

    std::vector<u32> expected;
    if (k.no_fade == 0) {
      expected.push_back(L::fade_out_to_black.address);
      for (u32 a : this->settle()) expected.push_back(a);
      expected.push_back(L::set_black_palette.address);
      expected.push_back(L::switch_to_low_resolution.address);
      for (u32 a : this->settle()) expected.push_back(a);
    }
    expected.push_back(L::load_lbm_picture.address);
    if (k.redisplay == 0)
      for (u32 a : {L::save_loading_banner_background.address, draw_image_slot, L::save_loading_banner_image.address})
        expected.push_back(a);
    for (u32 a : this->show_page()) expected.push_back(a);
    const bool at_once = k.redisplay != 0 || k.no_fade != 0;
    if (at_once) {
      expected.push_back(L::upload_palette.address);
    } else {
      // Here the Windows release sets the banner's number before the fade, while the level loading
      // screen sets it after.
      if constexpr (!L::is_dos) expected.push_back(L::set_banner_image_number.address);
      expected.push_back(L::fade_to_palette_and_wait.address);
    }
    EXPECT_EQ(this->calls(), expected);

    EXPECT_EQ(path_flags, std::vector<u8>{1});
    EXPECT_EQ(this->get(L::picture_screen_path_flag), 0);
    EXPECT_EQ(this->read_text(this->calls_of(L::load_lbm_picture)[0].edx), "menu.lbm");
    if (k.redisplay == 0) {
      EXPECT_EQ(this->images, (std::vector<DrawnImage>{DrawnImage{120, 132, 49}}));
    }
    EXPECT_EQ(this->get(L::picture_screen_shown_flag), 1);
    // The flag is set only when the picture was faded in. With no_fade alone the banner is still
    // drawn, yet the flag stays 0.
    EXPECT_EQ(this->get(screen_steps::loading_banner_flag<L>), at_once ? 0 : 1);
    // When the palette is set at once, the picture's colours go through the display buffer and are
    // uploaded from there. The fade reads picture_palette directly and leaves the buffer at 0x3F.
    for (u32 i = 0; i < 768; ++i)
      ASSERT_EQ(this->byte(L::display_palette_buffer + i), at_once ? i % 61 : 0x3F) << i;
    if (at_once) {
      EXPECT_EQ(this->calls_of(L::upload_palette)[0].ecx, 0u);
    } else {
      EXPECT_EQ(this->calls_of(L::fade_to_palette_and_wait)[0].esi, L::picture_palette);
    }
    // The mode and the view height come back; the width stays the
    // picture's when the mode was switched.
    EXPECT_EQ(this->get(L::high_resolution_flag), 1);
    EXPECT_EQ(this->get(L::view_height), 480);
    EXPECT_EQ(this->get(L::view_width), k.no_fade ? 640 : 320);
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->get(L::display_reset_suppressed), 0);
    } else {
      EXPECT_EQ(this->get(L::in_game_flag), 0);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
