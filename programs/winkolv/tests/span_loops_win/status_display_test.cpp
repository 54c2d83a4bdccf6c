/*
 * Checks when the status display redraws its clock and side counts, and with which values,
 * colours, places and bar images. A test puts the clock and the counts into guest memory, frame()
 * runs the update once, and recording stubs turn the registers at each call into entries of
 * numbers and bars. The routine keeps the last values it drew, so the frames of one test build on
 * each other until reset() marks those values as undrawn. After a reset the clock's three numbers
 * come first in the record, then one number per side.
 */
#include <algorithm>
#include <vector>

#include "../render/render_fixture.h"

namespace kolv {
namespace {

// The status display with the number routines, the structure count and the
// bar as recording stubs. Digit offsets are 100 + 10 k, bar offsets
// 1000 + 10 k; every fill table maps v to 200 + v.
template <class L>
class StatusDisplay : public RenderHarness<L> {
 public:
  static constexpr u32 sidebar = 0x2100000;
  static constexpr u32 bar = 0x2200000;
  // The routine adds these to the side counts: the stub returns the entry for the side number in
  // eax. With a side count of 7 and 2 here, side 0 shows 9.
  u32 structures[4] = {0, 0, 0, 0};
  struct Number {
    u32 routine, value, place, pitch, colour;
    bool operator==(const Number&) const = default;
  };
  struct Bar {
    u32 filled, empty, width, bar_width, place;
    bool operator==(const Bar&) const = default;
  };
  std::vector<Number> numbers;
  std::vector<Bar> bars;
  std::vector<u32> fill_tables;

  StatusDisplay() {
    this->put(L::side_panel_picture, sidebar);
    this->put(L::bottom_bar_picture, bar);
    this->put(L::panel_stride, 48);
    this->put(L::panel_pitch, 272);
    for (u32 k = 0; k < 12; ++k) this->set_dword(L::status_digit_offset + 4 * k, 100 + 10 * k);
    for (u32 k = 0; k < 9; ++k) this->set_dword(L::status_bar_offset + 4 * k, 1000 + 10 * k);
    // The position in this vector is the table number that a test case names. Value 30 with limit
    // 50 at low resolution goes through table 1 and comes back as 10 * 1 + 30 % 10 = 10.
    fill_tables = {L::bar_fill_two_sides_50_high, L::bar_fill_two_sides_50_low, L::bar_fill_two_sides_99_low,
                   L::bar_fill_three_sides_low,   L::bar_fill_four_sides_low,  L::bar_fill_two_sides_99_high,
                   L::bar_fill_three_sides_high,  L::bar_fill_four_sides_high};
    // Each table its own values so that the choice shows: table t maps v to
    // 10 t + v % 10.
    for (u32 t = 0; t < fill_tables.size(); ++t)
      for (u32 v = 0; v < (t == 0 || t == 1 ? 51u : 100u); ++v) this->set_byte(fill_tables[t] + v, 10 * t + v % 10);
    reset();
    // Builds the stub body for one number routine. Value, place and pitch are registers as they
    // were on entry; the colour travels in memory, so it is read during the call, before a later
    // store can replace it.
    auto number = [this](recomp::Routine r) {
      return [this, r](CpuState& c) {
        const auto& k = this->t.calls().back();
        numbers.push_back({r.address, k.eax, k.edi, k.ecx, get(c, L::digit_background_colour)});
      };
    };
    this->stub(L::draw_units_digit, {.body = number(L::draw_units_digit)});
    this->stub(L::draw_two_digit_number, {.body = number(L::draw_two_digit_number)});
    this->stub(L::count_side_structure_slots, {.body = [this](CpuState& c) { c.eax = structures[this->t.calls().back().eax]; },
                                               .kept = kept::all & ~kept::eax});
    this->stub(L::draw_status_bar, {.body = [this](CpuState&) {
                                      const auto& k = this->t.calls().back();
                                      bars.push_back({k.eax, k.ebx, k.ecx, k.ebp, k.edi});
                                    }});
  }
  // As the level set-up leaves things.
  void reset() {
    // All ones matches none of the values the tests show, so the next frame draws the clock and
    // the sides afresh.
    for (u32 k = 0; k < 12; ++k) this->set_dword(L::status_last_value + 4 * k, 0xFFFFFFFF);
  }
  void frame() {
    numbers.clear();
    bars.clear();
    // Zeroed before the run, so a 3 found afterwards was set by this frame and not by an earlier
    // one.
    this->set_byte(L::panel_refresh_counters + 0, 0);
    this->set_byte(L::panel_refresh_counters + 5, 0);
    this->run(L::update_status_display);
  }
  void sides(u8 a, u8 b, u8 c, u8 d) {
    const u8 v[4] = {a, b, c, d};
    for (u32 s = 0; s < 4; ++s) this->set_byte(L::side_count_table + s, v[s]);
  }
};
TYPED_TEST_SUITE(StatusDisplay, Releases);

TYPED_TEST(StatusDisplay, TheFirstFrameDrawsTheClockAndEverySide) {
  using L = TypeParam;
  using Number = typename TestFixture::Number;
  using Bar = typename TestFixture::Bar;
  const u32 s = TestFixture::sidebar, b = TestFixture::bar;
  this->put(L::game_clock_hours, 12);
  this->put(L::game_clock_minutes, 34);
  this->put(L::game_clock_seconds, 56);
  this->sides(7, 30, 0, 0);
  this->structures[0] = 2;
  this->frame();
  const u32 units = L::draw_units_digit.address, two = L::draw_two_digit_number.address;
  // A place is the picture plus a digit offset: the clock uses offsets 9 to 11 (s + 190 to s +
  // 210), the sides offsets 0 and 1 in the bottom bar.
  EXPECT_EQ(this->numbers, (std::vector<Number>{{units, 12, s + 190, 48, 90},
                                                {two, 34, s + 200, 48, 90},
                                                {two, 56, s + 210, 48, 90},
                                                {two, 9, b + 100, 272, 22},
                                                {two, 30, b + 110, 272, 38}}));
  // Two sides without a link game: the limit-50 low-resolution table (1).
  EXPECT_EQ(this->bars, (std::vector<Bar>{{69, 71, 19, 40, 1000}, {70, 71, 10, 40, 1010}}));
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 0), 3);
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 5), 3);
  EXPECT_EQ(this->calls_of(L::count_side_structure_slots).size(), 2u);

  // Nothing changed: nothing drawn, no refresh.
  this->frame();
  EXPECT_TRUE(this->numbers.empty());
  EXPECT_TRUE(this->bars.empty());
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 0), 0);
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 5), 0);

  // Only the seconds: drawn in colour 90 although only the hours and
  // minutes store it.
  this->put(L::digit_background_colour, 5);
  this->put(L::game_clock_seconds, 57);
  this->frame();
  EXPECT_EQ(this->numbers, (std::vector<Number>{{two, 57, s + 210, 48, 90}}));
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 0), 0);
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 5), 3);
}

TYPED_TEST(StatusDisplay, TheLayoutFollowsTheLinkGameAndItsPlayers) {
  using L = TypeParam;
  struct Case {
    u8 link;
    u16 players;
    u8 high;
    std::vector<u32> filled_images;
    u32 bar_width, table, limit;
  };
  // Without a link game there are two sides and limit 50 whatever the player count, 4 and 3 here.
  // A link game has limit 99 and gets three or four sides from the player count; 2 and 7 players
  // both give the two-side layout.
  const Case cases[] = {
      {0, 4, 0, {69, 70}, 40, 1, 50},          {1, 2, 0, {69, 70}, 40, 2, 99},
      {1, 4, 0, {76, 77, 78, 79}, 20, 4, 99},  {1, 3, 0, {72, 73, 74}, 27, 3, 99},
      {0, 3, 1, {69, 70}, 80, 0, 50},          {1, 7, 1, {69, 70}, 80, 5, 99},
      {1, 4, 1, {76, 77, 78, 79}, 40, 7, 99},  {1, 3, 1, {72, 73, 74}, 54, 6, 99},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.link} << " " << k.players << " " << int{k.high});
    // Without this, values equal to those of the case before would not be drawn, and the three
    // clock entries that the index 3 + s counts on would be absent.
    this->reset();
    this->put(L::link_game_flag, k.link);
    this->put(L::player_count, k.players);
    this->put(L::high_resolution_flag, k.high);
    this->sides(200, 49, 120, 5);
    this->frame();
    std::vector<u32> filled;
    for (const auto& bar : this->bars) filled.push_back(bar.filled);
    EXPECT_EQ(filled, k.filled_images);
    // In a link game with four players at low resolution the table is 4 and the limit 99, so side
    // 0's 200 is shown as 99 and its bar is 10 * 4 + 99 % 10 = 49 wide.
    const u32 shown[4] = {std::min(200u, k.limit), 49, std::min(120u, k.limit), 5};
    for (u32 s = 0; s < this->bars.size(); ++s) {
      EXPECT_EQ(this->bars[s].bar_width, k.bar_width);
      EXPECT_EQ(this->bars[s].width, 10 * k.table + shown[s] % 10) << s;
      EXPECT_EQ(this->numbers[3 + s].value, shown[s]) << s;
    }
  }
}

TYPED_TEST(StatusDisplay, SideCountsAreAnEightBitSum) {
  using L = TypeParam;
  // The link game raises the limit to 99. 250 + 10 = 260 wraps to 4 before the limit is applied; a
  // wider sum would show 99.
  this->put(L::link_game_flag, 1);
  this->put(L::player_count, 2);
  this->sides(250, 0, 0, 0);
  this->structures[0] = 10;
  this->frame();
  ASSERT_GE(this->numbers.size(), 4u);
  EXPECT_EQ(this->numbers[3].value, 4u);
}

}  // namespace
}  // namespace kolv
