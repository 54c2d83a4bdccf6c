// The level score and rating arithmetic: the two percentages below a
// reference, their sum, the clamped running rating with its title, and the
// level score weighted by par time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../data_files/fake_files.h"
#include "../data_files/release_table.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "panic_message.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr32;
using recomp::testing::GuestHarness;
using testing::guest_text;
using testing::InstalledRelease;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

// Runs the guest's percentage, rating and score routines for both releases with inputs in
// registers and a par time table in guest memory. The level number, passed in EAX or taken from
// current_level_number, selects the par time. Results are checked in EAX and in the guest
// variables the routines leave behind. The tests build on each other: first one percentage, then
// the sum of two, then the running rating fed by that sum. Only the rating test needs stubs,
// because it also measures and draws text.
template <class L>
class LevelScore : public ::testing::Test {
 protected:
  LevelScore() : installed(t, L::is_dos) {}
  void run(recomp::Routine r) {
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }
  // The table holds one dword of seconds for each level.
  void par_time(u32 level, u32 seconds) { wr32(t.c, L::par_time_table + 4 * level, seconds); }

  GuestHarness t;
  InstalledRelease installed;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(LevelScore, Releases);

TYPED_TEST(LevelScore, PercentagesBelowAReferenceTruncateTowardZero) {
  using L = TypeParam;
  auto& t = this->t;
  struct Case {
    u32 reference, value;
    i32 percent, remainder;
    i32 divisor;
  };
  // The percentage is (reference - value) * 100 / reference in signed arithmetic. For 40 and 41
  // that is -100 / 40 = -2 with remainder -20, where rounding down would give -3. 0xFFFFFED4 is
  // -300, so 600 * 100 / 300 = 200.
  const Case cases[] = {
      {200, 100, 50, 0, 200},   {200, 0, 100, 0, 200},   {200, 200, 0, 0, 200},  {200, 400, -100, 0, 200},
      // -2.5 % gives -2, 2.5 % gives 2.
      {40, 41, -2, -20, 40},    {40, 39, 2, 20, 40},
      // A value above the reference and a negative value.
      {300, 0xFFFFFED4u, 200, 0, 300},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.reference << " " << static_cast<i32>(k.value));
    // By value.
    t.c.eax = k.reference, t.c.ebx = k.value, t.c.ecx = 0x1234, t.c.esi = 0x5678;
    this->run(L::percent_below_value);
    EXPECT_EQ(static_cast<i32>(t.c.eax), k.percent);
    EXPECT_EQ(static_cast<i32>(t.c.edx), k.remainder);
    // EBX comes back as 100 and no longer holds the value, so a caller that needs it again must
    // save it; ECX is left alone.
    EXPECT_EQ(t.c.ebx, 100u);
    EXPECT_EQ(t.c.ecx, 0x1234u);
    EXPECT_EQ(get(t.c, L::percent_divisor), k.divisor);
    // By the level's par time.
    this->par_time(6, k.reference);
    t.c.eax = 6, t.c.ebx = k.value;
    this->run(L::percent_below_level_par);
    EXPECT_EQ(static_cast<i32>(t.c.eax), k.percent);
    EXPECT_EQ(static_cast<i32>(t.c.edx), k.remainder);
    EXPECT_EQ(t.c.ebx, 100u);
    EXPECT_EQ(get(t.c, L::percent_divisor), k.divisor);
  }
}

TYPED_TEST(LevelScore, AReferenceOfZeroCountsAsOneButAParTimeOfZeroStops) {
  using L = TypeParam;
  auto& t = this->t;
  // The 1 replaces the reference in the subtraction as well as in the division: value 0 gives (1 -
  // 0) * 100 = 100, value 2 gives -100.
  for (const auto& [value, percent] : {std::pair<u32, i32>{0, 100}, {2, -100}, {1, 0}}) {
    t.c.eax = 0, t.c.ebx = value;
    this->run(L::percent_below_value);
    EXPECT_EQ(static_cast<i32>(t.c.eax), percent) << value;
    EXPECT_EQ(get(t.c, L::percent_divisor), 1);
  }
  // The par time gets no such replacement, so a zero entry ends in the guest's divide error.
  // Levels that are scored need a nonzero par time.
  this->par_time(4, 0);
  t.c.eax = 4, t.c.ebx = 10;
  EXPECT_NE(recomp::testing::panic_message([&] { t.run(L::percent_below_level_par.address); }).find("divide by zero"),
            std::string::npos);
}

TYPED_TEST(LevelScore, TheCombinedPercentKeepsEveryOtherRegister) {
  using L = TypeParam;
  auto& t = this->t;
  put(t.c, L::current_level_number, 9);
  this->par_time(9, 600);
  t.poison_registers();
  // 80 below 100: 20 %; 150 seconds against a par time of 600: 75 %.
  t.c.eax = 100, t.c.ebx = 80, t.c.ecx = 150;
  // Copied after the poison and the inputs are set, so the comparison covers both. EBX is the
  // telling one: the single percentage routines return it as 100.
  const CpuState before = t.c;
  this->run(L::combined_result_percent);
  // (100 - 80) * 100 / 100 = 20 and (600 - 150) * 100 / 600 = 75, added to 95.
  EXPECT_EQ(t.c.eax, 95u);
  EXPECT_EQ(get(t.c, L::result_percent_sum), 95u);
  EXPECT_EQ(t.c.ebx, before.ebx);
  EXPECT_EQ(t.c.ecx, before.ecx);
  EXPECT_EQ(t.c.edx, before.edx);
  EXPECT_EQ(t.c.esi, before.esi);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.ebp, before.ebp);
}

TYPED_TEST(LevelScore, TheRatingStaysWithinItsBoundsAndShowsItsTitle) {
  using L = TypeParam;
  auto& t = this->t;
  // Two free areas of guest memory: the title strings, 16 bytes apart, and the line they are
  // copied into.
  constexpr u32 titles = 0x300000, line = 0x301000;
  for (u32 r = 0; r <= 100; ++r) {
    wr32(t.c, L::rating_titles + 4 * r, titles + 16 * r);
    // Sixteen characters and the terminator. The titles fill their 16 byte places completely, so
    // they run into one another in guest memory and the checks below cut them to 16.
    char title[17];
    std::snprintf(title, sizeof title, "Title %03u.......", r);
    put_text(t.c, titles + 16 * r, title);
  }
  put_text(t.c, line, "Rating: ................");
  put(t.c, L::rating_line_text, line);
  // The slot points just behind the 8 characters of \"Rating: \", which the update must leave as
  // they are.
  put(t.c, L::rating_title_slot, line + 8);
  constexpr u32 width = 123;
  t.stub(L::measure_screen_text_large.address, {.body = [](CpuState& c) { recomp::set_ax(c, width); },
                                                .kept = kept::ebx | kept::edi | kept::ebp});
  t.stub(L::draw_screen_text_large.address, {.body = nullptr, .kept = kept::none});
  put(t.c, L::current_level_number, 2);
  this->par_time(2, 100);
  struct Case {
    i32 before;
    u32 reference, value;  // the level's percent by value; the time part is 0
    i32 after;
  };
  // The percentage is added and the sum held within 0 to 100: 95 + 30 stops at 100, 5 - 50 at 0,
  // and 100 - 10 gives 90. A rating of -7 is pulled up to 0 even when the level adds nothing.
  const Case cases[] = {
      {40, 100, 70, 70},     {95, 100, 70, 100},  {100, 100, 0, 100},  {100, 100, 110, 90},
      {5, 100, 150, 0},      {0, 100, 101, 0},    {0, 100, 99, 1},     {-7, 100, 100, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.before << " " << k.value);
    put(t.c, L::rating_accumulator, k.before);
    // 100 seconds against a par time of 100 adds 0 %, so the change comes from the first two
    // registers alone.
    t.c.eax = k.reference, t.c.ebx = k.value, t.c.ecx = 100;
    t.forget_calls();
    this->run(L::update_and_draw_rating);
    EXPECT_EQ(get(t.c, L::rating_accumulator), k.after);
    // The title is looked up by the rating after clamping, so the index stays within the 101
    // entries.
    const std::string title = guest_text(t.c, titles + 16 * static_cast<u32>(k.after)).substr(0, 16);
    EXPECT_EQ(guest_text(t.c, line + 8).substr(0, 16), title);
    EXPECT_EQ(guest_text(t.c, line).substr(0, 8), "Rating: ");
    ASSERT_EQ(t.calls().size(), 2u);
    EXPECT_EQ(t.calls()[0].address, L::measure_screen_text_large.address);
    EXPECT_EQ(t.calls()[0].esi, line);
    EXPECT_EQ(t.calls()[1].address, L::draw_screen_text_large.address);
    EXPECT_EQ(t.calls()[1].esi, line);
    // The line is centered on 160 by its measured width: 160 - 123 / 2 = 99 with whole numbers.
    EXPECT_EQ(t.calls()[1].eax, 160u - width / 2);
    EXPECT_EQ(t.calls()[1].ebx, 163u);
  }

  // A linked game neither changes nor shows the rating.
  put(t.c, L::link_game_flag, 1);
  put(t.c, L::rating_accumulator, 50);
  // These inputs are worth 100 % + 100 %, which would push 50 to the limit, so an unchanged 50
  // shows that the update was skipped.
  t.c.eax = 100, t.c.ebx = 0, t.c.ecx = 0;
  t.forget_calls();
  this->run(L::update_and_draw_rating);
  EXPECT_EQ(get(t.c, L::rating_accumulator), 50);
  EXPECT_TRUE(t.calls().empty());
}

TYPED_TEST(LevelScore, TheScoreWeighsTheDifferenceByParTimeOverTimeTaken) {
  using L = TypeParam;
  auto& t = this->t;
  struct Case {
    u32 level, par, first, second, minutes, seconds;
    u32 score, difference, time;
  };
  // The score is level * 1000 plus the difference times par time over time taken. The ratio
  // carries 8 fraction bits: 300 * 256 / 1 = 76800, and after the product wraps at 32 bits it is
  // divided by 256, giving 13222784.
  const Case cases[] = {
      // In the par time: the difference itself; in half of it, twice.
      {3, 300, 500, 100, 5, 0, 3400, 400, 300},
      {3, 300, 500, 100, 2, 30, 3800, 400, 150},
      // Twice the par time: half.
      {3, 300, 500, 100, 10, 0, 3200, 400, 600},
      // A smaller first count scores the level's points exactly.
      {3, 300, 100, 500, 1, 0, 3000, 0, 60},
      // A time of 0:00 counts as one second.
      {3, 300, 500, 100, 0, 0, 123000, 400, 1},
      // The product keeps its low 32 bits: 76800 x 100000.
      {3, 300, 100000, 0, 0, 0, 13222784 + 3000, 100000, 1},
      // The level's points are taken to 16 bits: 70000 becomes 4464.
      {70, 60, 0, 0, 1, 0, 4464, 0, 60},
      // Level 0, the seconds part counts on its own.
      {0, 90, 30, 0, 0, 45, 60, 30, 45},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << k.level << " " << k.minutes << ":" << k.seconds);
    put(t.c, L::current_level_number, k.level);
    this->par_time(k.level, k.par);
    // ECX and EDX combine as minutes * 60 + seconds, so 2 and 30 make 150.
    t.c.eax = k.first, t.c.ebx = k.second, t.c.ecx = k.minutes, t.c.edx = k.seconds;
    this->run(L::compute_level_score);
    EXPECT_EQ(t.c.eax, k.score);
    // Both variables hold the adjusted figures: a negative difference is kept as 0 and a time of
    // zero as 1, which also keeps the division valid.
    EXPECT_EQ(get(t.c, L::level_score_difference), k.difference);
    EXPECT_EQ(get(t.c, L::level_score_time), k.time);
  }
}

}  // namespace
}  // namespace kolv
