// The panel's level gauge, progress bar and production time, over both
// releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_types/panel_images.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Draws the panel's level gauge, progress bar and production time at a fixed corner and checks the
// texts, images, rectangles and times that come out. SetUp replaces the drawing routines with
// recorders, and the two calculation routines with stubs that return part_sum and speed.
// structure_with prepares the structure, and draw clears the records, runs one routine and checks
// that eax, ebx and ebp come back unchanged. Expected positions are offsets from the corner at 40,
// 30. The minutes and seconds text, stubbed for these tests, is tested for real with a second
// fixture.
template <class L>
class Gauges : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 x = 40, y = 30;

  void SetUp() override {
    this->stub_draw_image();
    this->stub(L::draw_panel_font_string, keeping(kept::ebx, [this](CpuState& c) { texts.push_back(text_at(c)); }));
    // The prefix tells the two fonts apart in the one list of texts.
    this->stub(L::draw_small_font_string, keeping(kept::ebx, [this](CpuState& c) { texts.push_back("small " + text_at(c)); }));
    this->stub(L::fill_view_rectangle, keeping(kept::none));
    this->stub(L::scan_record28_table, keeping(kept::none, [this](CpuState& c) { c.eax = part_sum; }));
    this->stub(L::percent_of_capacity, keeping(kept::none, [this](CpuState& c) { c.eax = speed; }));
    this->stub(L::draw_time_text, keeping(kept::none));
    // The draw stub also notes the view height it saw.
    this->t.stub(ObjectTypesHarness<L>::draw_image_stub, {.body =
                                                    [this](CpuState& c) {
                                                      // The call is already on record when the body runs,
                                                      // so the last entry is this call. The image is in
                                                      // ecx and the position in eax and ebx; just the low
                                                      // 16 bits are compared.
                                                      const auto& call = this->t.calls().back();
                                                      this->drawn.push_back({static_cast<u16>(call.ecx),
                                                                             static_cast<u16>(call.eax),
                                                                             static_cast<u16>(call.ebx)});
                                                      view_heights.push_back(recomp::rd32(c, L::view_height.address));
                                                    },
                                                .kept = kept::none});
    this->set_dword(L::view_height.address, 184);
    this->put(L::build_time_divisor, 13);
    // One-letter texts make it plain which of the two strings was drawn. text_at reads up to a
    // zero byte, so the byte after each letter has to be zero.
    this->set_byte(L::panel_condition_text, 'F');
    this->set_byte(L::panel_no_speed_text, 'N');
  }
  std::string text_at(CpuState& c) {
    std::string s;
    for (u32 a = this->t.calls().back().esi; recomp::rd8(c, a) != 0; ++a) s += char(recomp::rd8(c, a));
    return s;
  }
  // The records are cleared on every call, so expectations cover this run alone. The caller's
  // registers must survive because the routines are run one after another on the same corner and
  // subject.
  void draw(recomp::Routine r, u32 subject) {
    texts.clear();
    view_heights.clear();
    this->drawn.clear();
    this->t.forget_calls();
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.ebp = subject;
    this->run(r);
    EXPECT_EQ(this->t.c.eax, x);
    EXPECT_EQ(this->t.c.ebx, y);
    EXPECT_EQ(this->t.c.ebp, subject);
  }
  // Reuses structure slot 0. Level and full level are 16-bit words at 28 and 26, and the work left
  // is a 32-bit value at 34. A head other than no_type gives the structure a waiting unit, which
  // changes what the bar and the time show.
  u32 structure_with(u16 level, u16 full, u8 producing = no_type, u32 work_left = 0, u8 head = no_type) {
    const u32 s = this->place_structure(0, 2, 0, producing, {head});
    this->set_word(s + 28, level);
    this->set_word(s + 26, full);
    this->set_dword(s + 34, work_left);
    return s;
  }
  std::vector<std::string> texts;
  std::vector<u32> view_heights;
  u32 part_sum = 0, speed = 0;
};
TYPED_TEST_SUITE(Gauges, Releases);

TYPED_TEST(Gauges, LevelGaugeDarkensARowPerTenPointsLost) {
  using L = TypeParam;
  struct Case {
    u16 level, full;
    u32 dark_rows;
    std::string text;
  };
  // The percentage is cut, not rounded: 999 of 1000 is 99. The dark rows are 10 minus its tens, so
  // 99 gives 10 - 9 = 1, 50 gives 5, and both 5 and 0 give all 10.
  for (const Case& k : {Case{999, 1000, 1, "99%"}, Case{5, 100, 10, "05%"}, Case{0, 7, 10, "00%"},
                        Case{50, 100, 5, "50%"}}) {
    this->draw(L::draw_panel_level_gauge, this->structure_with(k.level, k.full));
    const auto fill = this->calls_of(L::fill_view_rectangle);
    ASSERT_EQ(fill.size(), 1u);
    // The rectangle runs from x + 88, y + 5 down to y + 5 plus the dark rows, so the gauge darkens
    // from the top.
    EXPECT_EQ(fill[0].eax, 128u);
    EXPECT_EQ(fill[0].ebx, 35u);
    EXPECT_EQ(fill[0].ecx, 147u);
    EXPECT_EQ(fill[0].edx, 35u + k.dark_rows) << k.level << "/" << k.full;
    EXPECT_EQ(fill[0].ebp, 121u);
    EXPECT_EQ(this->texts, std::vector<std::string>{k.text});
    EXPECT_EQ(this->calls_of(L::draw_panel_font_string)[0].eax, 131u);
  }
  // A level equal to the full level takes another path: the condition text replaces the
  // percentage, two pixels further left, and no rectangle is filled.
  this->draw(L::draw_panel_level_gauge, this->structure_with(300, 300));
  EXPECT_EQ(this->texts, std::vector<std::string>{"F"});
  EXPECT_EQ(this->calls_of(L::draw_panel_font_string)[0].eax, 129u);
  EXPECT_TRUE(this->calls_of(L::fill_view_rectangle).empty());
}

TYPED_TEST(Gauges, LevelGaugeArithmeticOnBrokenData) {
  using L = TypeParam;
  // A percentage of 2560 gives an 8-bit tens quotient of 256, kept as 0.
  this->draw(L::draw_panel_level_gauge, this->structure_with(256, 10));
  // 256 * 100 / 10 = 2560. With the tens kept as 0, all 10 rows are dark and the lower edge is 35
  // + 10 = 45.
  EXPECT_EQ(this->calls_of(L::fill_view_rectangle)[0].edx, 45u);
  EXPECT_EQ(this->get(L::level_percentage), 2560u);
  // A full level of 0 below a non-zero level stops the game.
  const u32 s = this->structure_with(3, 0);
  // Runs the routine directly instead of through draw, whose register checks assume a normal
  // return. A message that is not empty shows that the run was stopped.
  EXPECT_NE(panic_message([&] {
              this->t.c.ebp = s;
              this->t.run(L::draw_panel_level_gauge.address);
            }),
            "");
}

TYPED_TEST(Gauges, ProgressBarShowsTheWorkLeft) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  const typename TestFixture::Drawn empty{panel_image<L>(4710), 93, 51}, filled{panel_image<L>(4711), 93, 51};
  // Total work: 26 * 221 / 13 = 442.
  this->part_sum = 26;
  struct Case {
    u32 work_left;
    u32 view_height;
    bool filled_drawn;
    u32 clip;
  };
  // The filled image is cut off by lowering the view height to 51 + 37 * work left / 442 while it
  // is drawn. Half the work, 221, gives 37 / 2 = 18 and so 69; no work gives 51, the image's own
  // top. The filled image is left out when the full bar's end, 88, reaches the view height, which
  // is why 88 fails and 89 passes.
  for (const Case k : {Case{442, 184, true, 88}, Case{0, 184, true, 51}, Case{221, 184, true, 69},
                       Case{442, 88, false, 0}, Case{442, 89, true, 88}}) {
    this->set_dword(L::view_height.address, k.view_height);
    this->draw(L::draw_panel_progress_bar, this->structure_with(1, 1, 7, k.work_left));
    EXPECT_EQ(this->drawn, (k.filled_drawn ? V{empty, filled} : V{empty})) << k.work_left << " " << k.view_height;
    if (k.filled_drawn) {
      // Entry 0 belongs to the empty image, so entry 1 is the height seen by the filled one.
      EXPECT_EQ(this->view_heights[1], k.clip);
    }
    // The lowered height must be put back, or everything drawn later would be cut off as well.
    EXPECT_EQ(this->dword(L::view_height.address), k.view_height);
    EXPECT_EQ(this->calls_of(L::scan_record28_table)[0].eax, this->type_record(7));
  }
  this->draw(L::draw_panel_progress_bar, this->structure_with(1, 1, no_type, 442));
  EXPECT_TRUE(this->drawn.empty());
  // With a unit waiting, the bar is drawn empty whatever the work left, and the total work is not
  // even calculated.
  this->draw(L::draw_panel_progress_bar, this->structure_with(1, 1, 7, 442, 9));
  EXPECT_EQ(this->drawn, V{empty});
  EXPECT_TRUE(this->calls_of(L::scan_record28_table).empty());
}

TYPED_TEST(Gauges, ZeroTotalWorkOrDivisorStopsTheGame) {
  using L = TypeParam;
  struct Case {
    u32 part_sum, divisor;
  };
  // The two cases fail at different divisions: a divisor of 0 stops 26 * 221 / 0, and a part sum
  // of 0 makes the total work 0, by which the work left is then divided.
  for (const Case k : {Case{26, 0}, Case{0, 13}}) {
    this->part_sum = k.part_sum;
    this->put(L::build_time_divisor, k.divisor);
    const u32 s = this->structure_with(1, 1, 7, 442);
    EXPECT_NE(panic_message([&] {
                this->t.c.ebp = s;
                this->t.run(L::draw_panel_progress_bar.address);
              }),
              "")
        << k.part_sum << " " << k.divisor;
  }
}

TYPED_TEST(Gauges, ProductionTimeOfTheRunningOrTheOfferedType) {
  using L = TypeParam;
  struct Case {
    u8 producing;
    u32 work_left, sum, speed;
    u32 minutes, seconds;
  };
  // Running: (work / speed) / 17 seconds. Offered: the type's total work.
  const Case cases[] = {
      {7, 17 * 125 * 50, 0, 50, 2, 5},
      {7, 17 * 59, 0, 1, 0, 59},
      {7, 17 * 700, 0, 1, 11, 40},  // drawn as 9:59 by the time text
      {255, 0, 13 * 17 * 61, 221, 1, 1},
  };
  for (const Case& k : cases) {
    this->part_sum = k.sum;
    this->speed = k.speed;
    // This type counts just for the structure that produces nothing; a running production uses its
    // own type.
    this->put(L::panel_object_type, 4);
    this->draw(L::draw_panel_production_time, this->structure_with(1, 1, k.producing, k.work_left));
    EXPECT_EQ(this->get(L::time_minutes), k.minutes);
    EXPECT_EQ(this->get(L::time_seconds), k.seconds);
    const auto time = this->calls_of(L::draw_time_text);
    ASSERT_EQ(time.size(), 1u);
    EXPECT_EQ(time[0].eax, 132u);
    EXPECT_EQ(time[0].ebx, 65u);
    EXPECT_EQ(this->calls_of(L::percent_of_capacity)[0].ebp, this->structure(0));
    if (k.producing == no_type) {
      EXPECT_EQ(this->calls_of(L::scan_record28_table)[0].eax, this->type_record(4));
    }
  }
  // A speed of 0 cannot be divided by, so the no-speed text takes the place of the time.
  this->speed = 0;
  this->draw(L::draw_panel_production_time, this->structure_with(1, 1, 7, 100));
  EXPECT_EQ(this->texts, std::vector<std::string>{"N"});
  EXPECT_EQ(this->calls_of(L::draw_panel_font_string)[0].eax, 128u);
  EXPECT_TRUE(this->calls_of(L::draw_time_text).empty());
}

TYPED_TEST(Gauges, WaitingUnitBlinksZeroTime) {
  using L = TypeParam;
  // The time shows in phases 2 and 3 and is absent in 0 and 1. In the dark phases the minutes keep
  // the 5 written above the call, so the time is zeroed just when it is drawn.
  for (u16 phase = 0; phase < 4; ++phase) {
    this->put(L::frame_phase_word, phase);
    this->put(L::time_minutes, 5);
    this->draw(L::draw_panel_production_time, this->structure_with(1, 1, 7, 100, 9));
    EXPECT_EQ(this->calls_of(L::draw_time_text).size(), phase >= 2 ? 1u : 0u) << phase;
    EXPECT_EQ(this->get(L::time_minutes), phase >= 2 ? 0u : 5u);
    EXPECT_TRUE(this->calls_of(L::percent_of_capacity).empty());
  }
}

// Records the strings that the real time text routines hand to the two fonts, marking those of the
// small one. It needs its own fixture because the other one stubs draw_time_text.
template <class L>
class TimeText : public ObjectTypesHarness<L> {
 protected:
  void SetUp() override {
    for (const recomp::Routine font : {L::draw_panel_font_string, L::draw_small_font_string})
      this->stub(font, keeping(kept::ebx, [this, font](CpuState& c) {
                   std::string s = font.address == L::draw_small_font_string.address ? "small " : "";
                   for (u32 a = this->t.calls().back().esi; recomp::rd8(c, a) != 0; ++a) s += char(recomp::rd8(c, a));
                   texts.push_back(s);
                 }));
  }
  std::vector<std::string> texts;
};
TYPED_TEST_SUITE(TimeText, Releases);

TYPED_TEST(TimeText, NeverShowsMoreThanNineMinutesFiftyNine) {
  using L = TypeParam;
  struct Case {
    u32 minutes, seconds;
    std::string text;
    u32 seconds_after;
  };
  // From 10 minutes on, the text stays at 9:59. The limit is written back to the seconds, which
  // become 59, but the minutes keep their 10. Seconds below 10 get a leading zero, as in 2:05.
  for (const Case& k : {Case{10, 0, "9:59", 59}, Case{0, 59, "0:59", 59}, Case{2, 5, "2:05", 5}, Case{9, 59, "9:59", 59}}) {
    for (const recomp::Routine r : {L::draw_time_text, L::draw_time_text_small}) {
      // Both values are written again for each routine, since the first run may have changed the
      // seconds.
      this->put(L::time_minutes, k.minutes);
      this->put(L::time_seconds, k.seconds);
      this->texts.clear();
      this->t.c.eax = 7;
      this->t.c.ebx = 8;
      this->t.c.ecx = 0x1234;
      this->run(r);
      const std::string prefix = r.address == L::draw_time_text_small.address ? "small " : "";
      EXPECT_EQ(this->texts, std::vector<std::string>{prefix + k.text});
      EXPECT_EQ(this->get(L::time_seconds), k.seconds_after);
      EXPECT_EQ(this->get(L::time_minutes), k.minutes);
      EXPECT_EQ(this->t.c.ecx, 0x1234u);
    }
  }
}

}  // namespace
}  // namespace kolv
