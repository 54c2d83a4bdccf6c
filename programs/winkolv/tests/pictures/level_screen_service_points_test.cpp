// The picture screens around a level with the service points counted: the
// tries of picture names, and the waits for the player, which pass one
// service point on each pass that goes on. Each visit is noted with the
// number of tries or passes made so far, so that the loops that come before
// (copies of titles, the display's set-up) don't blur the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display_driver/driver.h"
#include "level_screen_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

// How many service points came while `progress` read each value.
using Visits = std::map<std::size_t, std::size_t>;

// Visits at progress 1 to n - 1, one each: one per try or pass that goes on.
Visits one_per_step_between(std::size_t n, std::size_t from = 1) {
  Visits v;
  for (std::size_t k = from; k < n; ++k) v[k] = 1;
  return v;
}
// The visits at progress 1 and above.
Visits after_the_first(const Visits& all) {
  Visits v;
  for (const auto& [k, n] : all)
    if (k > 0) v[k] = n;
  return v;
}

// ---- The loading screen's picture tries ----

constexpr u32 scratch = 0x3000000;
constexpr u32 world_list = scratch;
constexpr u32 names_area = scratch + 0x100;
constexpr u8 level = 3;
constexpr u8 world = 2;

template <class L>
class LoadingScreenServicePoints : public LevelScreen<L> {
 public:
  LoadingScreenServicePoints() {
    this->put(L::current_level_number, level);
    const u32 record = L::level_records + level * 240;
    this->write_text(record, "Into the Hills");
    this->set_byte(record + 0x6e, world);
    for (u32 w = 0; w < 4; ++w) this->set_dword(L::world_loading_picture_lists + 4 * w, world_list);
    for (u32 k = 0; k < 4; ++k) {
      this->set_dword(world_list + 4 * k, names_area + 0x10 * k);
      this->write_text(names_area + 0x10 * k, "world" + std::to_string(k) + ".lbm");
    }
    for (u32 w = 0; w < 4; ++w) this->set_byte(L::world_letters + w, 'W');
    for (u32 s = 0; s < 4; ++s)
      for (u32 k = 0; k < 4; ++k) {
        const u32 name = names_area + 0x400 + 0x20 * (4 * s + k);
        this->set_dword(L::side_loading_picture_lists + 16 * s + 4 * k, name);
        this->write_text(name, "side" + std::to_string(k));
      }
    this->write_text(scratch + 0x800, "Level 00");
    this->put(L::level_heading_text, scratch + 0x800);
    this->put(L::level_number_text, scratch + 0x806);
    this->put(L::loading_display_flag, 1);
    this->put(L::loading_picture_mode, 0);
    this->put(L::local_player_side, 1);
    if constexpr (!L::is_dos) this->set_byte(L::level_display_numbers + level, level);
  }
  // Runs the screen, noting the names tried so far at each service point.
  Visits run_counting() {
    Visits v;
    this->t.count_service_points([this, &v](CpuState&) { ++v[this->opened.size()]; });
    this->run(L::show_level_loading_screen);
    this->t.stop_counting_service_points();
    return v;
  }
};
TYPED_TEST_SUITE(LoadingScreenServicePoints, Releases);

// A missing picture lets the service point run once before the next name is
// tried; the found one, or the fifth miss, ends the tries without it.
TYPED_TEST(LoadingScreenServicePoints, EachMissingPictureIsFollowedByOneServicePoint) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::set<std::string> missing;
    std::size_t tries;
  };
  const Case cases[] = {
      {"found at once", {}, 1},
      {"two missing", {"world1.lbm", "world2.lbm"}, 3},
      {"all missing", {"world0.lbm", "world1.lbm", "world2.lbm", "world3.lbm"}, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->forget();
    this->put(L::link_game_flag, 0);
    this->put(L::loading_picture_rotation, 0);
    this->missing_names = k.missing;
    const Visits v = this->run_counting();
    ASSERT_EQ(this->opened.size(), k.tries);
    // After a found picture the screen draws on (with loops of its own);
    // the fifth miss ends the game at once, with no service point after it.
    Visits between = after_the_first(v);
    if (k.tries < 5) between.erase(k.tries);
    EXPECT_EQ(between, one_per_step_between(k.tries));
  }
}

// In a linked game the side's names are tried the same way; the name's copy
// before each try may pass service points of its own, so each miss shows at
// least one.
TYPED_TEST(LoadingScreenServicePoints, ALinkedGamePassesItAfterEachMissingSidePicture) {
  using L = TypeParam;
  this->forget();
  this->put(L::link_game_flag, 1);
  this->put(L::loading_picture_rotation, 0);
  this->missing_names = {"Wide1.lbm", "Wide2.lbm"};
  const Visits v = this->run_counting();
  ASSERT_EQ(this->opened, (std::vector<std::string>{"Wide1.lbm", "Wide2.lbm", "Wide3.lbm"}));
  for (std::size_t k = 1; k < 3; ++k) EXPECT_GE(v.count(k) ? v.at(k) : 0u, 1u) << k;
}

// A linked game's picture name is copied character by character, at most
// eight before ".lbm": c characters pass c - 1 or c service points on the
// way (eight at most), and the extension's few more at most.
const std::string linked_names[] = {"a", "hill", "abcdefgh", "abcdefghijk"};
bool copied_with_service_points(std::size_t points, const std::string& name) {
  const std::size_t copied = std::min<std::size_t>(name.size(), 8);
  return points + 1 >= copied && points <= copied + 5;
}

TYPED_TEST(LoadingScreenServicePoints, TheSidesPictureNameIsCopiedWithTheServicePoint) {
  using L = TypeParam;
  this->put(L::link_game_flag, 1);
  for (const std::string& name : linked_names) {
    SCOPED_TRACE(name);
    for (u32 k = 0; k < 16; ++k) this->set_dword(L::side_loading_picture_lists + 4 * k, names_area + 0x600);
    this->write_text(names_area + 0x600, name);
    this->forget();
    this->missing_names.clear();
    this->t.count_service_points();
    this->run(L::pick_side_loading_picture);
    this->t.stop_counting_service_points();
    EXPECT_EQ(this->opened.size(), 1u);
    EXPECT_TRUE(copied_with_service_points(this->t.service_points(), name)) << this->t.service_points();
  }
}

// ---- The result pictures' tries ----

template <class L>
class ResultPictureServicePoints : public ReleaseHarness<L> {
 public:
  ResultPictureServicePoints() {
    this->put(L::current_level_number, level);
    this->set_byte(L::level_records + level * 240 + 0x6e, world);
    this->stub(L::try_open_data_file, {.body = [this](CpuState& c) {
                                         const u32 name = this->t.calls().back().edx;
                                         opened.push_back(name);
                                         c.cf = missing.count(name) != 0;
                                       }});
    for (recomp::Routine r : {L::load_lbm_picture, L::fill_small_table_with_16, L::fatal_file_error_exit})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
  }
  std::set<u32> missing;
  std::vector<u32> opened;
};
TYPED_TEST_SUITE(ResultPictureServicePoints, Releases);

// Outside a linked game the four names of the world are tried in turn with
// the service point after each miss; the fifth miss ends the game.
TYPED_TEST(ResultPictureServicePoints, EachMissingPictureIsFollowedByOneServicePoint) {
  using L = TypeParam;
  struct Outcome {
    recomp::Routine routine;
    recomp::Global<u32> index;
    u32 lists;
  };
  const Outcome outcomes[] = {{L::load_victory_picture, L::victory_candidate_index, L::victory_candidate_lists},
                              {L::load_defeat_picture, L::defeat_candidate_index, L::defeat_candidate_lists}};
  struct Case {
    std::set<u32> missing;  // candidate numbers
    std::size_t tries;
  };
  const Case cases[] = {{{}, 1}, {{1}, 2}, {{1, 2, 3}, 4}, {{0, 1, 2, 3}, 5}};
  for (const Outcome& o : outcomes) {
    for (u32 w = 0; w < 5; ++w) this->set_dword(o.lists + 4 * w, world_list);
    for (u32 k = 0; k < 4; ++k) this->set_dword(world_list + 4 * k, names_area + 0x10 * k);
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << o.routine.address << std::dec << " tries " << k.tries);
      this->put(L::link_game_flag, 0);
      this->put(L::picture_start_flag, 0);
      this->put(o.index, 0);
      this->missing.clear();
      for (const u32 m : k.missing) this->missing.insert(names_area + 0x10 * m);
      this->opened.clear();
      Visits v;
      this->t.count_service_points([this, &v](CpuState&) { ++v[this->opened.size()]; });
      this->run(o.routine);
      this->t.stop_counting_service_points();
      EXPECT_EQ(this->opened.size(), k.tries);
      EXPECT_EQ(v, one_per_step_between(k.tries));
    }
  }
}

TYPED_TEST(ResultPictureServicePoints, TheSidesPictureNameIsCopiedWithTheServicePoint) {
  using L = TypeParam;
  this->put(L::link_game_flag, 1);
  for (const auto& [routine, side_names] : {std::pair{L::load_victory_picture, L::victory_side_names},
                                            std::pair{L::load_defeat_picture, L::defeat_side_names}}) {
    for (const std::string& name : linked_names) {
      SCOPED_TRACE(::testing::Message() << std::hex << routine.address << std::dec << " " << name);
      for (u32 k = 0; k < 16; ++k) this->set_dword(side_names + 4 * k, names_area + 0x600);
      for (u32 i = 0; i <= name.size(); ++i)
        this->set_byte(names_area + 0x600 + i, i < name.size() ? static_cast<u8>(name[i]) : 0);
      this->t.forget_calls();
      this->t.count_service_points();
      this->run(routine);
      this->t.stop_counting_service_points();
      EXPECT_EQ(this->calls_of(L::load_lbm_picture).size(), 1u);
      EXPECT_TRUE(copied_with_service_points(this->t.service_points(), name)) << this->t.service_points();
    }
  }
}

// ---- The level complete and level failed screens' waits ----

template <class L>
class LevelEndServicePoints : public LevelScreen<L> {
 public:
  LevelEndServicePoints() {
    this->put(L::current_level_number, level);
    this->write_text(L::level_records + level * 240, "The Last Bridge");
    this->write_text(scratch, "Victory");
    this->write_text(scratch + 0x40, "Defeat");
    this->put(L::victory_title_text, scratch);
    this->put(L::defeat_title_text, scratch + 0x40);
    this->put(L::high_resolution_flag, 1);
  }
  // Runs `r`, noting the passes of the wait so far at each service point.
  Visits run_counting(recomp::Routine r) {
    Visits v;
    this->t.count_service_points([this, &v](CpuState&) { ++v[this->calls_of(this->wait_step).size()]; });
    this->run(r);
    this->t.stop_counting_service_points();
    EXPECT_FALSE(this->script_ran_out);
    return v;
  }
};
TYPED_TEST_SUITE(LevelEndServicePoints, Releases);

TYPED_TEST(LevelEndServicePoints, TheCompleteScreensWaitPassesItOnEachPassThatGoesOn) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::deque<KeyPress> keys;
    std::deque<u8> buttons;
    std::size_t passes;
  };
  const Case cases[] = {
      {"a key at once", {{true, 'x'}}, {}, 1},
      {"the left button on the second pass", {{false, 0}, {false, 0}}, {0, 1}, 2},
      {"a key on the sixth pass", {{false, 0}, {false, 0}, {false, 0}, {false, 0}, {false, 0}, {true, 'a'}},
       {0, 4, 0, 0xFC, 0}, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->forget();
    this->keys = k.keys;
    this->buttons = k.buttons;
    const Visits v = this->run_counting(L::show_level_complete_screen);
    EXPECT_EQ(this->calls_of(this->wait_step).size(), k.passes);
    EXPECT_EQ(after_the_first(v), one_per_step_between(k.passes));
  }
}

TYPED_TEST(LevelEndServicePoints, TheFailedScreensWaitsPassItOnEachPassThatGoesOn) {
  using L = TypeParam;
  using States = std::deque<std::pair<u8, u8>>;
  struct Case {
    const char* name;
    bool linked;
    std::deque<KeyPress> keys;
    std::deque<u8> buttons;
    States states;
    std::size_t passes;
    Visits visits;
  };
  const Case cases[] = {
      {"q at once", false, {{true, 'q'}}, {}, {}, 1, {}},
      {"other keys, then q", false, {{true, 'x'}, {true, 's'}, {false, 0}, {true, 'q'}}, {}, {}, 4,
       one_per_step_between(4)},
      {"a button pressed, then chosen", false, {{false, 0}, {false, 0}, {false, 0}}, {}, {{1, 0}, {2, 0}, {0, 3}}, 3,
       one_per_step_between(3)},
      // A linked game's first pass leads into the wait for any key, which
      // passes the service point on each of its passes that goes on.
      {"linked: q at once", true, {{true, 'q'}}, {}, {}, 1, {}},
      {"linked: a key on the first pass of the second wait", true, {{true, 'x'}, {true, 'r'}}, {}, {}, 2, {}},
      {"linked: a button on the fourth pass", true, {{false, 0}, {false, 0}, {false, 0}, {false, 0}}, {0, 0, 1}, {},
       4, one_per_step_between(4, 2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->forget();
    this->script_ran_out = false;
    this->put(L::link_game_flag, k.linked ? 1 : 0);
    this->keys = k.keys;
    this->buttons = k.buttons;
    this->button_states = k.states;
    const Visits v = this->run_counting(L::show_level_failed_screen);
    EXPECT_EQ(this->calls_of(this->wait_step).size(), k.passes);
    EXPECT_EQ(after_the_first(v), k.visits);
  }
}

// ---- The result screens' wait ----

constexpr u32 show_screen_stub = 0x00F00000 + slot::show_screen;

template <class L>
constexpr recomp::Routine result_service_step = L::is_dos ? L::hotspot_prepoll : L::check_quit_and_link;
template <class L>
constexpr recomp::Routine result_key_press = L::is_dos ? L::take_key_press : L::read_waiting_key;

template <class L>
class ResultScreenServicePoints : public ReleaseHarness<L> {
 public:
  ResultScreenServicePoints() {
    this->set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_stub);
    this->t.stub(show_screen_stub, {.body = {}, .kept = kept_registers::none});
    for (recomp::Routine r :
         {L::prepare_result_screen, L::load_victory_picture, L::load_defeat_picture, L::draw_text_list_c,
          L::draw_number_table_c, L::draw_winner_line, L::draw_side_ranking_table, result_service_step<L>})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
    this->stub(L::draw_time_hms);
    for (recomp::Routine r : {L::draw_screen_text_large, L::draw_screen_text_small, L::draw_screen_text_variant})
      this->stub(r, {.body = {}, .kept = kept_registers::ebx | kept_registers::ebp});
    this->stub(L::fade_to_palette_and_wait);
    for (recomp::Routine r : {L::measure_screen_text_large, L::measure_screen_text_small})
      this->stub(r, {.body = [](CpuState& c) { recomp::set_ax(c, 40); },
                     .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ecx | kept_registers::edx |
                                                     kept_registers::esi)});
    if constexpr (L::is_dos) {
      this->stub(L::copy_page_through_driver, {.body = {}, .kept = kept_registers::none});
    } else {
      this->stub(L::present_picture_win, {.body = {}, .kept = kept_registers::none});
      this->stub(L::read_key_and_char, {.body = {}, .kept = kept_registers::none});
    }
    this->stub(result_key_press<L>, {.body =
                                         [this](CpuState& c) {
                                           c.cf = pass < keys.size() && keys[pass];
                                           c.eax = c.cf ? 0x1C0D : 0;
                                         },
                                     .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::read_mouse_state, {.body =
                                         [this](CpuState& c) {
                                           recomp::put(c, L::mouse_buttons, pass < buttons.size() ? buttons[pass] : 1);
                                           ++pass;
                                         },
                                     .kept = kept_registers::none});
  }
  std::vector<bool> keys;
  std::vector<u8> buttons;
  std::size_t pass = 0;
};
TYPED_TEST_SUITE(ResultScreenServicePoints, Releases);

TYPED_TEST(ResultScreenServicePoints, TheWaitPassesItOnEachPassThatGoesOn) {
  using L = TypeParam;
  struct Case {
    std::vector<bool> keys;
    std::vector<u8> buttons;
    std::size_t passes;
  };
  const Case cases[] = {
      {{true}, {}, 1},
      {{false}, {2}, 1},
      {{false, false, false}, {0, 4, 1}, 3},
      {{false, false, false, false, false, false, false, true}, {0, 0, 0, 0, 0, 0, 0}, 8},
  };
  for (const recomp::Routine screen : {L::show_victory_screen, L::show_defeat_screen}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << screen.address << std::dec << " passes " << k.passes);
      this->t.forget_calls();
      this->put(L::player_count, 4);
      this->keys = k.keys;
      this->buttons = k.buttons;
      this->pass = 0;
      Visits v;
      this->t.count_service_points([this, &v](CpuState&) { ++v[this->calls_of(result_service_step<L>).size()]; });
      this->run(screen);
      this->t.stop_counting_service_points();
      EXPECT_EQ(this->calls_of(result_service_step<L>).size(), k.passes);
      EXPECT_EQ(v, one_per_step_between(k.passes));
    }
  }
}

// The ranking's rows and the winner line's two copies are loops of their own:
// n passes give n - 1 or n service points each.
template <class L>
class ResultRowServicePoints : public ReleaseHarness<L> {
 public:
  static constexpr u32 texts = 0x3100000;
  ResultRowServicePoints() {
    this->stub(L::draw_screen_text_variant, {.body = {}, .kept = kept_registers::ebx | kept_registers::ebp});
    this->stub(L::measure_screen_text_small,
               {.body = [](CpuState& c) { recomp::set_ax(c, 40); },
                .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ecx | kept_registers::edx |
                                                kept_registers::esi)});
    for (u32 i = 0; i < 4; ++i) {
      write(texts + 0x20 * i, "SIDE");
      this->set_dword(L::side_name_pointers + 4 * i, texts + 0x20 * i);
      write(texts + 0x100 + 0x20 * i, "LABEL");
      this->set_dword(L::ranking_labels + 4 * i, texts + 0x100 + 0x20 * i);
      write(texts + 0x200 + 0x20 * i, "QQ SIDE TEXT");
      this->set_dword(L::side_winner_texts + 4 * i, texts + 0x200 + 0x20 * i);
      this->set_byte(L::ranking_side_list + i, static_cast<u8>(3 - i));
    }
    write(texts + 0x300, " WINS");
    this->put(L::winner_line_text, texts + 0x300);
    for (u32 side = 0; side < 4; ++side) this->set_byte(L::side_alive_flags + side, side == 1 ? 1 : 0);
  }
  void write(u32 at, const std::string& text) {
    for (u32 i = 0; i <= text.size(); ++i) this->set_byte(at + i, i < text.size() ? static_cast<u8>(text[i]) : 0);
  }
  std::size_t count(recomp::Routine r) {
    return count_service_points_of(*this, r);
  }
};
TYPED_TEST_SUITE(ResultRowServicePoints, Releases);

TYPED_TEST(ResultRowServicePoints, TheRankingPassesItOnItsWayUpTheRows) {
  using L = TypeParam;
  for (const u16 players : {2, 3, 4}) {
    SCOPED_TRACE(players);
    this->put(L::player_count, players);
    this->t.forget_calls();
    const std::size_t n = this->count(L::draw_side_ranking_table);
    const std::size_t rows = players == 2 ? 0 : players;
    EXPECT_EQ(this->calls_of(L::draw_screen_text_variant).size(), 2 * rows);
    EXPECT_GE(n + 1, rows);
    EXPECT_LE(n, rows);
  }
}

// The winner's word "QQ" is copied up to its space (three bytes looked at)
// and " WINS" with its zero (six); the other order of the Windows release's
// fifth language looks at as many.
TYPED_TEST(ResultRowServicePoints, TheWinnerLinesCopiesPassItOnTheirWay) {
  using L = TypeParam;
  this->put(L::player_count, 4);
  for (const u8 language : {1, 5}) {
    SCOPED_TRACE(int{language});
    this->put(L::language_number, language);
    const std::size_t n = this->count(L::draw_winner_line);
    EXPECT_GE(n, 2u + 5u);
    EXPECT_LE(n, 3u + 6u);
  }
  // Two players: no line, no loop.
  this->put(L::player_count, 2);
  EXPECT_EQ(this->count(L::draw_winner_line), 0u);
}

}  // namespace
}  // namespace kolv::testing
