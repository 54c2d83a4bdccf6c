// The level result screens: the winner, the ranking of the sides, the
// winner line, the display's preparation, the two screens' drawing and their
// wait for a key or a mouse button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "pictures/result_screens.h"

namespace kolv::testing {
namespace {

// Guest addresses from here on belong to place_text, which hands them out upwards through used_.
constexpr u32 texts_area = 0x3000000;
// An address made up for the stub. The constructor writes it into the driver's table, so a call
// through the show_screen slot lands in a recorded stub. The slot is added so that the address
// also tells which slot was called.
constexpr u32 show_screen_stub = 0x00F00000 + slot::show_screen;

// The width that the measuring stubs give a text: 10 pixels a byte.
constexpr u16 width_per_byte = 10;

// The result screens use three drawing routines with the same registers, so a record has to say
// which of them was called.
enum class Font { large, small, variant };

// One text drawn on the screen, as the drawing stubs saw it.
struct Drawn {
  Font font;
  std::string text;
  u16 x;
  // The whole of EBX is recorded, while x is cut to AX. A caller that leaves something in the
  // upper half of EBX therefore fails the comparison, and one that does so in EAX doesn't.
  u32 y;
  // The value of glyph_image_offset at the moment of the call. It chooses a side's colours, 44
  // images a side, so side 2 shows up here as 88.
  u16 glyph_offset;
  bool operator==(const Drawn&) const = default;
};

// GoogleTest finds this operator by its argument and prints a failed comparison with readable
// fields instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << "{" << static_cast<int>(d.font) << " \"" << d.text << "\" " << d.x << " " << d.y << " "
            << d.glyph_offset << "}";
}

// The release's stand-ins for the callees whose names differ.
template <class L>
constexpr recomp::Routine service_step = L::is_dos ? L::hotspot_prepoll : L::check_quit_and_link;
// Both routines report a waiting key in the carry flag, so one stub serves both releases. On
// Windows the key is then fetched by read_key_and_char, which the wait tests check separately.
template <class L>
constexpr recomp::Routine key_press = L::is_dos ? L::take_key_press : L::read_waiting_key;
// The byte that the preparation has to clear, together with display_live_flag, before it sets the
// black palette. It has a different name in each release.
template <class L>
constexpr recomp::Global<u8> frame_ready = L::is_dos ? L::pointer_background_saved : L::level_byte_4e15b3;

// Every callee of the result screens as a stub; texts drawn and measured
// are recorded.
template <class L>
class ResultScreen : public ReleaseHarness<L> {
 public:
  // Sets up the default answers of the callees. A test that wants to look at the state in the
  // middle of a run stubs the same routine again with its own body.
  ResultScreen() {
    this->set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_stub);
    this->t.stub(show_screen_stub, {.body = {}, .kept = kept_registers::none});
    // Apart from the fade, these stubs keep no register, so a screen that relies on a register
    // surviving one of these calls fails. The fade alone is declared to keep them all.
    for (recomp::Routine r : {L::save_palette_and_fade_out, L::set_black_palette, L::load_victory_picture,
                              L::load_defeat_picture, L::fade_to_palette_and_wait, L::draw_text_list_c,
                              L::draw_number_table_c})
      this->stub(r, {.body = {}, .kept = r.address == L::fade_to_palette_and_wait.address ? kept_registers::all
                                                                              : kept_registers::none});
    this->stub(L::draw_time_hms);
    // The switch leaves a view of 272 by 184 and the high resolution flag at 0. The preparation
    // must therefore set 320 by 200 again and restore the caller's flag afterwards; without these
    // writes a missing restore would go unnoticed.
    this->stub(L::switch_to_low_resolution, {.body = [this](CpuState& c) {
                                               quiet_flag_at_switch = recomp::rd8(c, L::quiet_mode_switch_flag);
                                               recomp::put(c, L::view_width, 272);
                                               recomp::put(c, L::view_height, 184);
                                               recomp::put(c, L::high_resolution_flag, 0);
                                             },
                                             .kept = kept_registers::none});
    draws(L::draw_screen_text_large, Font::large);
    draws(L::draw_screen_text_small, Font::small);
    draws(L::draw_screen_text_variant, Font::variant);
    for (recomp::Routine r : {L::measure_screen_text_large, L::measure_screen_text_small})
      this->stub(r, {.body =
                         [this](CpuState& c) {
                           // The last recorded call is the one being served, so its registers are
                           // those the caller passed in.
                           const StubCall& call = this->t.calls().back();
                           measured.push_back(text(call.esi));
                           const u32 width = measured_width != 0 ? measured_width
                                                                 : width_per_byte * static_cast<u32>(measured.back().size());
                           // Only AX receives the width; the upper half of EAX comes back as it
                           // was passed in. \"VICTORY\" has 7 bytes and measures 70. A test can
                           // set measured_width to force another result.
                           c.eax = (call.eax & 0xFFFF0000u) | (width & 0xFFFF);
                         },
                     .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ecx | kept_registers::edx |
                                                     kept_registers::esi)});
    if constexpr (L::is_dos) {
      this->stub(L::copy_page_through_driver, {.body = {}, .kept = kept_registers::none});
    } else {
      // The flag is sampled during the call, because its value at that moment is what counts and a
      // later change would hide it. The values pile up over all runs of a test.
      this->stub(L::present_picture_win,
                 {.body = [this](CpuState&) { keep_copies.push_back(this->get(L::keep_screen_copy)); },
                  .kept = kept_registers::none});
      this->stub(L::read_key_and_char, {.body = {}, .kept = kept_registers::none});
    }
    this->stub(service_step<L>, {.body = {}, .kept = kept_registers::none});
    this->stub(key_press<L>, {.body =
                                  [this](CpuState& c) {
                                    // Past the end of keys no key waits. The same index serves the
                                    // mouse stub, so keys[n] and buttons[n] describe one pass of
                                    // the wait.
                                    c.cf = pass < keys.size() && keys[pass];
                                    c.eax = c.cf ? 0x1C0D : 0;
                                  },
                              .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::read_mouse_state, {.body =
                                         [this](CpuState& c) {
                                           // Once the list runs out the left button is down, so a
                                           // wait that goes on longer than a test planned still
                                           // ends instead of hanging.
                                           recomp::put(c, L::mouse_buttons, pass < buttons.size() ? buttons[pass] : 1);
                                           // Only the pointer poll moves to the next pass. A pass
                                           // that a key ends leaves the index where it is, since
                                           // the pointer isn't polled then.
                                           ++pass;
                                         },
                                     .kept = kept_registers::none});
  }

  // A zero-terminated text in guest memory; its address.
  u32 place_text(const std::string& s) {
    // Texts are laid one after another and none is released, so an address stays good for the
    // whole test, also after forget().
    const u32 at = texts_area + used_;
    for (u32 i = 0; i < s.size(); ++i) this->set_byte(at + i, static_cast<u8>(s[i]));
    this->set_byte(at + s.size(), 0);
    // Behind the ending zero 15 bytes stay free before the next text. ALineStaysInsideItsBuffer
    // writes its decoy bytes into this gap.
    used_ += static_cast<u32>(s.size()) + 16;
    return at;
  }
  // Reads up to the zero byte. The limit stops the loop when a routine under test has left a text
  // without its end; it is well above the longest text placed here, 400 bytes.
  std::string text(u32 at, u32 limit = 1024) {
    std::string s;
    for (u32 i = 0; i < limit; ++i) {
      const u8 ch = this->byte(at + i);
      if (ch == 0) break;
      s.push_back(static_cast<char>(ch));
    }
    return s;
  }

  // Sides' names and the ranking labels.
  void name_sides_and_rows() {
    // The digit in the name is the side's number, so a drawn \"SIDE2\" shows directly which
    // pointer was read.
    for (u32 side = 0; side < 4; ++side)
      this->set_dword(L::side_name_pointers + 4 * side, place_text("SIDE" + std::to_string(side)));
    const char* labels[] = {"FIRST", "SECOND", "THIRD", "FOURTH"};
    for (u32 row = 0; row < 4; ++row) this->set_dword(L::ranking_labels + 4 * row, place_text(labels[row]));
  }
  // Needs four flags even in a game of two or three, because all four bytes are written. The bytes
  // beyond the player count let a test show that they aren't used.
  void set_alive(std::vector<u8> flags) {
    for (u32 side = 0; side < 4; ++side) this->set_byte(L::side_alive_flags + side, flags[side]);
  }
  // Clears the records between the cases of one test. Guest memory, keys, buttons, pass and
  // keep_copies stay, so a test that runs the wait again with new lists has to reset pass itself.
  void forget() {
    this->t.forget_calls();
    drawn.clear();
    measured.clear();
  }

  std::vector<Drawn> drawn;
  std::vector<std::string> measured;
  u32 measured_width = 0;  // 0: by the text's length
  std::vector<u32> keep_copies;
  // Starts with a value that is neither 0 nor 1, so a switch that didn't run can't be taken for
  // one that found the flag cleared.
  u8 quiet_flag_at_switch = 0xEE;
  // Per pass of the wait: a key waits; the buttons the pointer poll gives.
  std::vector<bool> keys;
  std::vector<u8> buttons;
  // Index of the current pass in both lists, advanced by the mouse stub.
  size_t pass = 0;

 private:
  // Records the text, its position and the glyph offset at the time of the call. Only EBX and EBP
  // survive, so a caller that draws twice on one line may count on its y but has to load x and the
  // text again.
  void draws(recomp::Routine r, Font font) {
    this->stub(r, {.body =
                       [this, font](CpuState& c) {
                         const StubCall& call = this->t.calls().back();
                         drawn.push_back({font, text(call.esi), static_cast<u16>(call.eax), call.ebx,
                                          recomp::get(c, L::glyph_image_offset)});
                       },
                   .kept = kept_registers::ebx | kept_registers::ebp});
  }
  u32 used_ = 0;
};

// An alias gives this group of tests a suite name of its own while it shares the fixture; the
// later aliases do the same.
template <class L>
using WinningSide = ResultScreen<L>;
TYPED_TEST_SUITE(WinningSide, Releases);

// Sides are tried from 0 upwards and the result comes back in ECX. With three players and flags 0
// 1 1 0, side 1 is found first; with 0 0 0 1 the set flag belongs to a side outside the game, so
// the last side, 2, is given.
TYPED_TEST(WinningSide, TheFirstSideStillInPlayOrElseTheLastSideOfTheGame) {
  using L = TypeParam;
  struct Case {
    u16 players;
    std::vector<u8> alive;
    u32 winner;
  };
  // The flag 7 in the last row shows that any non-zero value counts as in play, not just 1.
  const Case cases[] = {
      {2, {1, 0, 0, 0}, 0}, {2, {0, 1, 0, 0}, 1},
      {2, {0, 0, 1, 1}, 1},  // side 1 is the last side: its flag isn't read
      {3, {0, 0, 0, 0}, 2},  {3, {0, 1, 1, 0}, 1}, {3, {0, 0, 1, 0}, 2}, {3, {0, 0, 0, 1}, 2},
      {4, {0, 0, 0, 0}, 3},  {4, {0, 0, 1, 1}, 2}, {4, {0, 0, 0, 1}, 3}, {4, {7, 1, 1, 1}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.players << " " << int{k.alive[0]} << int{k.alive[1]} << int{k.alive[2]}
                                      << int{k.alive[3]});
    this->put(L::player_count, k.players);
    this->set_alive(k.alive);
    // Spoils the registers so that an ECX left over from the case before can't pass as the result.
    this->t.poison_registers();
    this->run(L::find_winning_side);
    EXPECT_EQ(this->t.c.ecx, k.winner);
  }
}

template <class L>
using SideRanking = ResultScreen<L>;
TYPED_TEST_SUITE(SideRanking, Releases);

// The table is drawn from the bottom row up. The knocked-out sides fill the lower places in the
// order of their list, and the top row goes to the side that find_winning_side would give.
TYPED_TEST(SideRanking, TheRankingTableForOneToFivePlayers) {
  using L = TypeParam;
  this->name_sides_and_rows();
  // Side 1 wins; the others were knocked out in the order of the list.
  this->set_alive({0, 1, 0, 0});
  // First out is last in the ranking. With three players, entry 0 (side 2) becomes THIRD and entry
  // 1 (side 0) SECOND; with four, entry 2 (side 3) comes in as well. The fourth entry is no side,
  // so a loop that reads one too many shows up.
  const u8 knocked_out[] = {2, 0, 3, 0xEE};
  for (u32 k = 0; k < 4; ++k) this->set_byte(L::ranking_side_list + k, knocked_out[k]);
  // Both texts of a row share y and the side's glyph offset: for side 2 that is 88, with the label
  // at x 48 and the name at 192.
  auto row = [](const std::string& label, u32 side, u32 y) {
    const u16 glyphs = static_cast<u16>(44 * side);
    return std::vector<Drawn>{{Font::variant, label, 48, y, glyphs},
                              {Font::variant, "SIDE" + std::to_string(side), 192, y, glyphs}};
  };
  auto rows = [](std::vector<std::vector<Drawn>> parts) {
    std::vector<Drawn> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    u16 players;
    std::vector<Drawn> expected;
  };
  const Case cases[] = {
      {1, {}},
      {2, {}},
      {3, rows({row("THIRD", 2, 144), row("SECOND", 0, 128), row("FIRST", 1, 112)})},
      {4, rows({row("FOURTH", 2, 160), row("THIRD", 0, 144), row("SECOND", 3, 128), row("FIRST", 1, 112)})},
      {5, {}},  // there are four labels: no table, nothing read past them
      {0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.players);
    this->forget();
    this->put(L::player_count, k.players);
    // Marks that a run without a table must leave alone. They are set again for each case because
    // a drawn table overwrites both.
    this->put(L::ranking_row_y, 0x5555u);
    this->put(L::glyph_image_offset, 7);
    this->t.poison_registers();
    // Copied after the registers are spoiled, so the check below compares with exactly what the
    // routine was entered with.
    const CpuState before = this->t.c;
    this->run(L::draw_side_ranking_table);
    EXPECT_EQ(this->drawn, k.expected);
    this->expect_registers_kept(before);
    if (k.expected.empty()) {
      EXPECT_TRUE(this->calls().empty());
      EXPECT_EQ(this->get(L::ranking_row_y), 0x5555u);
      EXPECT_EQ(this->get(L::glyph_image_offset), 7);
    } else {
      // Rows are 16 pixels apart and the first stands at 112. The y is lowered once more after
      // that row, which leaves 96.
      EXPECT_EQ(this->get(L::ranking_row_y), 96u);
      EXPECT_EQ(this->get(L::ranking_row_side), 1u) << "the top row's side stays";
    }
  }
}

template <class L>
using WinnerLine = ResultScreen<L>;
TYPED_TEST_SUITE(WinnerLine, Releases);

// The line is made of the winner's text up to its first space and the common winner text. It is
// measured as a whole and centred on x 160. In a two-player game nothing is drawn.
TYPED_TEST(WinnerLine, TheWinnersWordAndTheLineAreCentredInTheWinnersColours) {
  using L = TypeParam;
  for (u32 side = 0; side < 4; ++side) {
    // Side s gets s + 1 copies of its own letter: P, QQ, RRR, SSSS. A wrong side then changes both
    // the text and the width it is centred by. The words after the space must not appear in the
    // line.
    const std::string word = std::string(side + 1, static_cast<char>('P' + side));
    this->set_dword(L::side_winner_texts + 4 * side, this->place_text(word + " SIDE TEXT"));
  }
  this->put(L::winner_line_text, this->place_text(" WINS"));
  struct Case {
    u16 players;
    std::vector<u8> alive;
    u8 language;
    std::string line;  // "" = nothing drawn
    u32 winner;
  };
  // Language 5 turns the order round on Windows only. Language 7 keeps the usual order in both
  // releases, which shows that 5 is a case of its own and not the start of a range.
  const Case cases[] = {
      {2, {0, 1, 0, 0}, 1, "", 0},
      {3, {0, 0, 0, 0}, 1, "RRR WINS", 2},
      {4, {0, 1, 0, 0}, 1, "QQ WINS", 1},
      {4, {0, 0, 0, 0}, 1, "SSSS WINS", 3},
      {4, {0, 1, 0, 0}, 5, L::is_dos ? "QQ WINS" : " WINSQQ", 1},  // Windows: the text first
      {4, {0, 1, 0, 0}, 7, "QQ WINS", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.players << " " << int{k.language});
    this->forget();
    this->put(L::player_count, k.players);
    this->set_alive(k.alive);
    this->put(L::language_number, k.language);
    this->put(L::glyph_image_offset, 9);
    this->run(L::draw_winner_line);
    if (k.line.empty()) {
      EXPECT_TRUE(this->calls().empty());
      // The offset set before the run is still there, so the routine leaves before it touches the
      // winner's colours.
      EXPECT_EQ(this->get(L::glyph_image_offset), 9);
      continue;
    }
    EXPECT_EQ(this->text(L::result_line_text), k.line);
    EXPECT_EQ(this->measured, std::vector<std::string>{k.line});
    // \"QQ WINS\" has 7 bytes and measures 70, so it starts at 160 - 35 = 125; \"RRR WINS\"
    // measures 80 and starts at 120.
    const u16 x = static_cast<u16>(160 - width_per_byte * k.line.size() / 2);
    const u16 glyphs = static_cast<u16>(44 * k.winner);
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{Font::variant, k.line, x, 48, glyphs}}));
  }
}

TYPED_TEST(WinnerLine, ALineStaysInsideItsBuffer) {
  using L = TypeParam;
  this->put(L::player_count, 3);
  this->set_alive({0, 0, 0, 0});
  this->put(L::language_number, 1);
  // A side's text without a space is taken up to its end, not on to a
  // space behind it.
  const u32 side_text = this->place_text("GREEN");
  // The decoy begins one byte behind the zero and has a space inside. A search that looks for the
  // space alone would run over the zero and copy XX too.
  for (u32 i = 0; i < 5; ++i) this->set_byte(side_text + 6 + i, static_cast<u8>("XX YY"[i]));
  // Entry 2 of the table, four bytes each: with three players and no side in play, side 2 is the
  // winner.
  this->set_dword(L::side_winner_texts + 8, side_text);
  this->put(L::winner_line_text, this->place_text(" WINS"));
  this->run(L::draw_winner_line);
  EXPECT_EQ(this->text(L::result_line_text), "GREEN WINS");

  // A line longer than its buffer is cut.
  this->forget();
  // Fills the buffer and 8 bytes behind it, so that the last check can tell an untouched byte from
  // a written one.
  for (u32 i = 0; i < RESULT_LINE_ROOM + 8; ++i) this->set_byte(L::result_line_text + i, 0xAA);
  this->put(L::winner_line_text, this->place_text(std::string(400, 'W')));
  this->run(L::draw_winner_line);
  // The cut line holds RESULT_LINE_ROOM - 1 characters, five of them from GREEN, and the zero
  // takes the last byte of the buffer.
  EXPECT_EQ(this->text(L::result_line_text), "GREEN" + std::string(RESULT_LINE_ROOM - 1 - 5, 'W'));
  EXPECT_EQ(this->byte(L::result_line_text + RESULT_LINE_ROOM - 1), 0);
  EXPECT_EQ(this->byte(L::result_line_text + RESULT_LINE_ROOM), 0xAA) << "nothing is written past the buffer";
}

template <class L>
using PrepareResultScreen = ResultScreen<L>;
TYPED_TEST_SUITE(PrepareResultScreen, Releases);

// Checks the order of the steps by looking at memory from inside the stubs, since the end state
// alone would not show what was set before the fade or before the black palette.
TYPED_TEST(PrepareResultScreen, TheLowResolutionScreenIsReadyAndTheCallersModeKept) {
  using L = TypeParam;
  // The switch stub clears the flag, so mode 1 proves that the old value is put back, and mode 0
  // that it isn't simply set to 1.
  for (u8 mode : {u8{1}, u8{0}}) {
    SCOPED_TRACE(int{mode});
    this->forget();
    this->put(L::high_resolution_flag, mode);
    this->put(L::view_width, 640);
    this->put(L::view_height, 480);
    this->put(L::pointer_image, 77);
    this->put(L::screen_word_4d67d6, 5);
    this->put(L::screen_word_4d67d8, 6);
    this->set_byte(L::quiet_mode_switch_flag, 1);
    this->put(L::display_live_flag, 1);
    this->put(frame_ready<L>, 1);
    // The fade-out comes after the view and the pointer are set; the black
    // palette after the display flags are cleared.
    u32 view_at_fade = 0, pointer_at_fade = 1, flags_at_black = 1;
    // These bodies refer to variables of the current loop turn, so both stubs have to be set anew
    // in each turn before the routine runs.
    this->stub(L::save_palette_and_fade_out, {.body = [&](CpuState& c) {
                                                // Packs both sizes into one number: 320 * 1000 + 200
                                                // gives 320200.
                                                view_at_fade = recomp::get(c, L::view_width) * 1000u +
                                                               recomp::get(c, L::view_height);
                                                // The values are joined with OR, so the result is 0
                                                // only if all three were cleared before the fade.
                                                pointer_at_fade = recomp::get(c, L::pointer_image) |
                                                                  recomp::get(c, L::screen_word_4d67d6) |
                                                                  recomp::get(c, L::screen_word_4d67d8);
                                              },
                                              .kept = kept_registers::none});
    this->stub(L::set_black_palette, {.body = [&](CpuState& c) {
                                        flags_at_black = recomp::get(c, L::display_live_flag) |
                                                         recomp::get(c, frame_ready<L>);
                                      },
                                      .kept = kept_registers::none});
    this->run(L::prepare_result_screen);
    // The exact list also proves that nothing else is called between or after these three steps.
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::save_palette_and_fade_out.address,
                                               L::switch_to_low_resolution.address, L::set_black_palette.address}));
    EXPECT_EQ(view_at_fade, 320200u);
    EXPECT_EQ(pointer_at_fade, 0u);
    EXPECT_EQ(this->quiet_flag_at_switch, 0) << "the switch fades out";
    EXPECT_EQ(flags_at_black, 0u);
    EXPECT_EQ(this->get(L::view_width), 320) << "set again after the switch";
    EXPECT_EQ(this->get(L::view_height), 200);
    EXPECT_EQ(this->get(L::high_resolution_flag), mode);
  }
}

// The two screens with the routines of their own module as stubs.
template <class L>
class ResultScreens : public ResultScreen<L> {
 public:
  // Runs after the base constructor and stubs the three routines that the screens call in their
  // own module, so the tests below see them as single entries in the call list.
  ResultScreens() {
    for (recomp::Routine r : {L::prepare_result_screen, L::draw_side_ranking_table, L::draw_winner_line})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
    heading = this->place_text("STATISTICS");
    victory_title = this->place_text("VICTORY");
    defeat_title = this->place_text("DEFEAT");
    this->put(L::statistics_heading_text, heading);
    this->put(L::victory_title_text, victory_title);
    this->put(L::defeat_title_text, defeat_title);
    this->put(L::play_time_seconds, 3725u);
    // The two counts differ, so a screen that mixes them up when it copies them to the statistics
    // words is noticed.
    this->put(L::groups_lost_other, 0x1234);
    this->put(L::groups_lost_local, 0x0567);
    // A key in the first pass ends the wait before the pointer poll. pass thus stays 0, and
    // repeated runs in one test all end on the same entry.
    this->keys = {true};
  }
  u32 heading = 0, victory_title = 0, defeat_title = 0;

  // The calls from the page's presentation to the end of the wait's first
  // pass when a key ends it.
  static std::vector<u32> shown_and_ended_by_key() {
    // The page goes to the display before the fade to the palette, and the wait starts only after
    // the fade. On Windows a separate call fetches the key at the end.
    std::vector<u32> tail{show_screen_stub, L::is_dos ? L::copy_page_through_driver.address
                                                      : L::present_picture_win.address,
                          L::fade_to_palette_and_wait.address, service_step<L>.address, key_press<L>.address};
    if constexpr (!L::is_dos) tail.push_back(L::read_key_and_char.address);
    return tail;
  }
};
TYPED_TEST_SUITE(ResultScreens, Releases);

// Both screens share one sequence and differ in the picture, the title and the winner line, which
// only the defeat screen draws. The two-player table appears for a player count below 3.
TYPED_TEST(ResultScreens, EachScreenDrawsItsPictureRankingStatisticsAndTitle) {
  using L = TypeParam;
  struct Case {
    bool victory;
    u16 players;
    bool two_player_table;
  };
  // 0xFFFF is -1 as a signed word and so below the limit; compared unsigned it would be 65535 and
  // the table would be missing.
  const Case cases[] = {
      {true, 2, true}, {false, 2, true}, {true, 4, false}, {false, 3, false},
      {false, 0xFFFF, true},  // the player count is compared signed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.victory << " " << k.players);
    this->forget();
    this->put(L::player_count, k.players);
    // Cleared for each case, so a value copied by an earlier two-player case can't show up in a
    // later one.
    this->put(L::two_player_stat_words, 0);
    this->put(L::two_player_second_stat_word, 0);
    this->run(k.victory ? L::show_victory_screen : L::show_defeat_screen);

    std::vector<u32> expected{L::prepare_result_screen.address,
                              (k.victory ? L::load_victory_picture : L::load_defeat_picture).address,
                              L::draw_side_ranking_table.address, L::draw_screen_text_small.address,
                              L::draw_time_hms.address};
    if (k.two_player_table) {
      expected.push_back(L::draw_text_list_c.address);
      expected.push_back(L::draw_number_table_c.address);
    }
    expected.push_back(L::measure_screen_text_large.address);
    expected.push_back(L::draw_screen_text_large.address);
    if (!k.victory) expected.push_back(L::draw_winner_line.address);
    for (u32 a : this->shown_and_ended_by_key()) expected.push_back(a);
    EXPECT_EQ(this->calls(), expected);

    const std::string title = k.victory ? "VICTORY" : "DEFEAT";
    // VICTORY measures 70 and starts at 125, DEFEAT measures 60 and starts at 130.
    const u16 title_x = static_cast<u16>(160 - width_per_byte * title.size() / 2);
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{Font::small, "STATISTICS", 38, 80, 0},
                                               {Font::large, title, title_x, 8, 0}}));
    EXPECT_EQ(this->measured, std::vector<std::string>{title});
    // The seconds go in ECX, x in EAX and y in EBX; the time stands on the same line as the
    // heading, at y 80.
    const StubCall time = this->calls_of(L::draw_time_hms)[0];
    EXPECT_EQ(time.ecx, 3725u);
    EXPECT_EQ(time.eax, 224u);
    EXPECT_EQ(time.ebx, 80u);
    EXPECT_EQ(this->get(L::two_player_stat_words), k.two_player_table ? 0x1234 : 0);
    EXPECT_EQ(this->get(L::two_player_second_stat_word), k.two_player_table ? 0x0567 : 0);
    for (const StubCall& s : this->t.calls())
      if (s.address == show_screen_stub) {
        EXPECT_EQ(s.eax, 0u);
      }
    const StubCall fade = this->calls_of(L::fade_to_palette_and_wait)[0];
    EXPECT_EQ(fade.esi, L::game_screen_palette);
    EXPECT_EQ(fade.eax & 0xFFFF, 256u);
  }
  if constexpr (!L::is_dos) {
    // One entry per case, each 1: the flag was set in each presentation, and each run presented
    // the page once.
    EXPECT_EQ(this->keep_copies, std::vector<u32>(std::size(cases), 1));
  }
}

// 160 - 400 / 2 is -40, which a word holds as 65496. The start isn't held at the left edge.
TYPED_TEST(ResultScreens, ATitleWiderThanTheScreenStartsLeftOfIt) {
  using L = TypeParam;
  this->put(L::player_count, 4);
  this->measured_width = 400;
  this->run(L::show_victory_screen);
  ASSERT_EQ(this->drawn.size(), 2u);
  // Entry 0 is the statistics heading; the title is drawn second.
  EXPECT_EQ(this->drawn[1].x, static_cast<u16>(-40));
  const StubCall draw = this->calls_of(L::draw_screen_text_large)[0];
  const StubCall measure = this->calls_of(L::measure_screen_text_large)[0];
  // The measuring stub passes the upper half of EAX through, so the two halves agree only if the
  // subtraction and halving stay within the word.
  EXPECT_EQ(draw.eax >> 16, measure.eax >> 16) << "x is worked out in AX";
}

// Each pass runs the service step, then asks for a key, and polls the pointer only if there was
// none. The expected counts follow from that.
TYPED_TEST(ResultScreens, AKeyOrALeftOrRightButtonEndsTheWait) {
  using L = TypeParam;
  struct Case {
    std::vector<bool> keys;
    std::vector<u8> buttons;
    u32 passes, pointer_polls;
  };
  // In the third case the buttons are 0, 4 and 2: nothing pressed, then the middle bit, which
  // doesn't end the wait, then the right bit, which does in pass 3. In the last case the key comes
  // before a third poll.
  const Case cases[] = {
      {{true}, {}, 1, 0},                         // a key: the pointer isn't polled
      {{false}, {1}, 1, 1},                       // left button
      {{false, false, false}, {0, 4, 2}, 3, 3},   // the middle button doesn't count; right does
      {{false, false, true}, {0, 0}, 3, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.passes);
    this->forget();
    this->put(L::player_count, 2);
    this->keys = k.keys;
    this->buttons = k.buttons;
    this->pass = 0;
    if constexpr (L::is_dos) {
      // The key word is reached through this offset. The neighbour at 0x42 and the word without
      // the offset carry other values, so clearing the wrong word or a whole doubleword is
      // noticed.
      this->put(L::keyboard_block_offset, 0x40u);
      this->set_word(L::keyboard_last_key + 0x40, 0x1C0D);
      this->set_word(L::keyboard_last_key + 0x42, 0x3920);
      this->set_word(L::keyboard_last_key, 0x1111);
    }
    this->run(L::show_defeat_screen);
    EXPECT_EQ(this->calls_of(service_step<L>).size(), k.passes);
    EXPECT_EQ(this->calls_of(key_press<L>).size(), k.passes);
    EXPECT_EQ(this->calls_of(L::read_mouse_state).size(), k.pointer_polls);
    // The wait is the last thing: service step, key, pointer in each pass.
    const std::vector<u32> seen = this->calls();
    // The first service step marks the start of the wait, and the call just before it has to be
    // the fade.
    const auto wait_start = std::find(seen.begin(), seen.end(), service_step<L>.address);
    ASSERT_NE(wait_start, seen.end());
    EXPECT_EQ(*(wait_start - 1), L::fade_to_palette_and_wait.address);
    // The ending key is taken.
    if constexpr (L::is_dos) {
      // These checks hold for the cases ended by a button as well: the key word is cleared, or on
      // Windows the key is read once, whichever way the wait ends.
      EXPECT_EQ(this->word(L::keyboard_last_key + 0x40), 0);
      EXPECT_EQ(this->word(L::keyboard_last_key + 0x42), 0x3920);
      EXPECT_EQ(this->word(L::keyboard_last_key), 0x1111);
    } else {
      EXPECT_EQ(seen.back(), L::read_key_and_char.address);
      EXPECT_EQ(this->calls_of(L::read_key_and_char).size(), 1u);
    }
  }
}

template <class L>
using LevelResultScreen = ResultScreen<L>;
TYPED_TEST_SUITE(LevelResultScreen, Releases);

// The choice depends only on the flag of the local side. Both screens are stubs here, so just the
// choice and the flag set before it are tested.
TYPED_TEST(LevelResultScreen, ThisMachinesSideChoosesVictoryOrDefeat) {
  using L = TypeParam;
  // Filled from inside the screen stubs, which shows that result_shown_flag is already 1 when the
  // screen starts and not merely after it returns.
  std::vector<u8> flag_at_screen;
  for (recomp::Routine r : {L::show_victory_screen, L::show_defeat_screen})
    this->stub(r, {.body = [&](CpuState& c) { flag_at_screen.push_back(recomp::get(c, L::result_shown_flag)); },
                   .kept = kept_registers::none});
  struct Case {
    u8 side;
    std::vector<u8> alive;
    bool victory;
  };
  // In the second case three other sides are in play but side 2 is not, so the result is defeat.
  // The flag 3 in the third case counts as in play like 1.
  const Case cases[] = {
      {2, {0, 0, 1, 0}, true}, {2, {1, 1, 0, 1}, false}, {0, {3, 0, 0, 0}, true}, {3, {1, 1, 1, 0}, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.side});
    this->forget();
    flag_at_screen.clear();
    this->put(L::result_shown_flag, 0);
    this->put(L::local_player_side, k.side);
    this->set_alive(k.alive);
    this->run(L::show_level_result_screen);
    EXPECT_EQ(this->calls(), std::vector<u32>{(k.victory ? L::show_victory_screen : L::show_defeat_screen).address});
    EXPECT_EQ(flag_at_screen, std::vector<u8>{1});
  }
  // The Windows link code knows the flag by the name it reads it with.
  EXPECT_EQ(L::quit_reply_pointer_byte.address, L::result_shown_flag.address);
}

}  // namespace
}  // namespace kolv::testing
