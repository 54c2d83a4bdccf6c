// The countdown label over a working structure, over both releases.
#include <gtest/gtest.h>

#include <string>

#include "bay_watch_fixture.h"
#include "object_drawing/structure_countdown.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Runs the countdown label routine with its callees stubbed and checks which of them it calls, in
// what order and with which registers. SetUp stubs the two text routines, and label() scripts the
// rate and the seconds, loads the offset and runs the routine. A nonzero rate leads to the
// countdown text, and a rate of zero to a fixed placeholder string.
template <class L>
class StructureCountdown : public BayWatchHarness<L> {
 protected:
  static constexpr u32 s = BayWatchHarness<L>::s;
  void SetUp() override {
    this->stub(L::draw_countdown_text);
    this->stub(L::draw_small_font_string, {.body = {}, .kept = kept::ebp});
  }
  // The label at the offset (26, 41) with the rate and the seconds the
  // callees give.
  void label(u32 rate, u32 seconds) {
    this->stub(L::percent_of_capacity, {.body = [rate](CpuState& c) { c.eax = rate; }, .kept = kept::all & ~kept::eax});
    this->stub(L::production_seconds_left, {.body = [seconds](CpuState& c) { c.edx = seconds; },
                                            .kept = kept::all & ~kept::edx});
    this->t.poison_registers();
    this->t.c.ebp = s;
    // The upper halves carry patterns so that a test can tell whether the whole register reaches
    // the text routine or just the 16-bit offset.
    this->t.c.eax = 0xAAAA0000u | 26;
    this->t.c.ebx = 0xBBBB0000u | 41;
    // Calls recorded for an earlier count would otherwise stay in the list that the loop compares.
    this->t.forget_calls();
    this->run(L::draw_structure_countdown_label);
  }
  std::string text(u32 address) {
    std::string out;
    for (u8 b; (b = this->byte(address)) != 0; ++address) out += static_cast<char>(b);
    return out;
  }
};
TYPED_TEST_SUITE(StructureCountdown, testing::Releases);

TYPED_TEST(StructureCountdown, AWorkingStructureShowsItsSecondsAtTheOffset) {
  using L = TypeParam;
  // 9:59 and the minutes past it, and a count whose minutes no byte holds,
  // reach the text routine as the whole count of seconds.
  for (const u32 seconds : {0u, 60u, 599u, 600u, 15360u, 0x12345u}) {
    SCOPED_TRACE(seconds);
    this->label(17, seconds);
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::percent_of_capacity.address, L::production_seconds_left.address,
                                               L::draw_countdown_text.address}));
    const auto text = this->calls_of(L::draw_countdown_text)[0];
    EXPECT_EQ(text.ecx, seconds);
    EXPECT_EQ(text.eax, 0xAAAA0000u | 26);
    EXPECT_EQ(text.ebx, 0xBBBB0000u | 41);
    EXPECT_EQ(text.ebp, TestFixture::s);
    EXPECT_EQ(this->t.c.ecx, seconds);
    EXPECT_EQ(this->t.c.edx, seconds);
  }
}

TYPED_TEST(StructureCountdown, AStructureThatCannotWorkShowsThePlaceholderAtTheSamePoint) {
  using L = TypeParam;
  // Work is left and 99 seconds are on offer, yet a rate of zero must skip the question for the
  // seconds.
  this->set_word(TestFixture::s + SR::work_left, 5000);
  this->label(0, 99);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::percent_of_capacity.address, L::draw_small_font_string.address}));
  const auto font = this->calls_of(L::draw_small_font_string)[0];
  EXPECT_EQ(font.esi, L::countdown_label_text);
  // The placeholder gets the structure's view position plus the offset, 126 and 91 here.
  EXPECT_EQ(static_cast<u16>(font.eax), 100 + 26);
  EXPECT_EQ(static_cast<u16>(font.ebx), 50 + 41);
  EXPECT_EQ(this->text(L::countdown_label_text), "*:**");
  EXPECT_EQ(this->t.c.ebp, TestFixture::s);
}

TYPED_TEST(StructureCountdown, PlaceholderPositionWrapsInSixteenBits) {
  using L = TypeParam;
  // -30 + 26 and -45 + 41 both give -4, which is 0xFFFC in the low half.
  this->set_view_position(-30, -45);
  this->label(0, 0);
  const auto font = this->calls_of(L::draw_small_font_string)[0];
  EXPECT_EQ(static_cast<u16>(font.eax), static_cast<u16>(-4));
  EXPECT_EQ(static_cast<u16>(font.ebx), static_cast<u16>(-4));
}

}  // namespace
}  // namespace kolv
