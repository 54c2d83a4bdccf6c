// The computer player's rate and the share of territories behind it, over
// both releases.
#include <gtest/gtest.h>

#include "ai_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Drives set_ai_rate in two ways: over real territory records laid out by territories(), or with
// share_is() replacing the share routine by a fixed answer. rate() stores a base rate, forgets
// earlier calls, runs the routine and returns what it stored; boosted() then tells from the
// recorded calls which of two stubbed callees ran. So the setting and the share must be prepared
// before rate(), and boosted() asked after it. A share of 40 or less adds half of the rate, up to
// 127.
template <class L>
class AiRate : public AiHarness<L> {
 protected:
  AiRate() {
    this->no_territories();
    this->stub(L::set_ai_rate_boost_flag);
    this->stub(L::ai_rate_empty_routine);
  }
  // `zero` territories of side 0, `one` of side 1, two more of sides 2 and 3.
  void territories(u32 zero, u32 one) {
    this->no_territories();
    u32 i = 0;
    for (u32 k = 0; k < zero; ++k) this->territory(i++, 0);
    for (u32 k = 0; k < one; ++k) this->territory(i++, 1);
    // Sides 2 and 3 must stay out of the divisor too: for (1, 1) the answer is 50, not the 25 that
    // four counted territories would give.
    this->territory(i++, 2);
    this->territory(i++, 3);
  }
  u32 share() {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::side_one_region_percent);
    this->expect_registers_kept(before, kept_registers::eax);
    return this->t.c.eax;
  }
  // set_ai_rate over the base rate `base`: the rate it stores.
  u8 rate(u8 base) {
    this->put(L::ai_base_rate, base);
    // boosted() expects exactly one call in total, so calls left from an earlier rate() in the
    // same test would break it.
    this->t.forget_calls();
    this->run(L::set_ai_rate);
    return this->get(L::ai_rate);
  }
  // A stand-in share routine that answers `percent`.
  void share_is(u32 percent) {
    // EAX is left out of the kept registers because the answer travels in it.
    this->stub(L::side_one_region_percent, {.body = [percent](CpuState& c) { c.eax = percent; },
                                            .kept = kept_registers::all & ~kept_registers::eax});
  }
  bool boosted() {
    const auto boost = this->calls_of(L::set_ai_rate_boost_flag).size();
    const auto plain = this->calls_of(L::ai_rate_empty_routine).size();
    EXPECT_EQ(boost + plain, 1u);
    return boost == 1;
  }
  void setting(u8 mode, u16 percent) {
    // The DOS layout has no such setting, so the call does nothing there and shared tests can make
    // it for both releases.
    if constexpr (!L::is_dos) {
      this->put(L::ai_rate_mode, mode);
      this->put(L::ai_rate_percent, percent);
    }
  }
};
TYPED_TEST_SUITE(AiRate, Releases);

TYPED_TEST(AiRate, ShareOfSideOneAmongSidesZeroAndOne) {
  using L = TypeParam;
  struct Case {
    u32 zero, one, percent;
  };
  // Percentages are cut, not rounded: {1, 2} gives 200 / 3 = 66. {0, 0} leaves nothing to divide
  // by and must answer 0.
  for (const Case k : {Case{1, 1, 50}, Case{0, 3, 100}, Case{3, 0, 0}, Case{0, 0, 0}, Case{2, 1, 33}, Case{1, 2, 66},
                       Case{30, 20, 40}, Case{29, 21, 42}}) {
    SCOPED_TRACE(::testing::Message() << k.zero << " of side 0, " << k.one << " of side 1");
    this->territories(k.zero, k.one);
    EXPECT_EQ(this->share(), k.percent);
  }
  // A record whose left edge is 0 (or negative as a word) is not counted.
  this->no_territories();
  this->territory(0, 1);
  this->territory(1, 0);
  this->set_word(this->region(1) + Region::left, 0);
  this->territory(2, 0);
  this->set_word(this->region(2) + Region::left, 0x8001);
  // Only record 0 counts. One wrongly counted neighbour would give 50, both would give 33.
  EXPECT_EQ(this->share(), 100u);
  (void)sizeof(L);
}

TYPED_TEST(AiRate, ShareOfFortyBoostsFortyOneDoesNot) {
  using L = TypeParam;
  this->setting(1, 10);
  for (const u32 s : {40u, 41u, 0u, 100u}) {
    SCOPED_TRACE(s);
    this->share_is(s);
    const u8 r = this->rate(60);
    if (s <= 40) {
      // 60 + 60 / 2 = 90; the added half, 30, is still in EAX afterwards.
      EXPECT_EQ(r, 90);
      EXPECT_TRUE(this->boosted());
      EXPECT_EQ(this->t.c.eax, 30u);
    } else {
      EXPECT_EQ(r, 60);
      EXPECT_FALSE(this->boosted());
      EXPECT_EQ(this->t.c.eax, s);
    }
    EXPECT_EQ(this->t.c.edx, r);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->t.c.ebx, 10000u);
      EXPECT_EQ(this->get(L::ai_adjusted_rate), 60);
    }
  }
}

TYPED_TEST(AiRate, TheRealShareDrivesTheRate) {
  this->setting(1, 10);
  this->territories(3, 2);  // 40 percent
  // 100 + 50 = 150 is cut to 127.
  EXPECT_EQ(this->rate(100), 127);
  EXPECT_TRUE(this->boosted());
  this->territories(2, 3);  // 60 percent
  EXPECT_EQ(this->rate(100), 100);
  EXPECT_FALSE(this->boosted());
}

TYPED_TEST(AiRate, DosTakesAHighBaseRateUnclamped) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    this->share_is(50);
    // Only the boosted path has the limit here: 200 is stored as it is, while 200 + 100 ends at
    // 127.
    EXPECT_EQ(this->rate(200), 200);
    this->share_is(40);
    EXPECT_EQ(this->rate(200), 127);
  }
}

TYPED_TEST(AiRate, WindowsSettingMovesTheBaseRate) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    struct Case {
      u8 mode;
      u16 percent;
      u8 base;
      u32 share;
      u8 adjusted, rate;
    };
    // Mode 0 takes the percentage off, mode 2 adds it, mode 1 ignores it; the result is held
    // between 0 and 127 before any boost. {0, 60, 100, 40}: 100 - 60 = 40, then 40 + 20 = 60. {0,
    // 60, 1, 0}: 60 percent of 1 and half of 1 are both cut to 0, so 1 remains.
    for (const Case k : {Case{0, 60, 100, 40, 40, 60}, Case{0, 60, 100, 41, 40, 40}, Case{2, 40, 100, 50, 127, 127},
                         Case{2, 40, 100, 10, 127, 127}, Case{2, 40, 50, 50, 70, 70}, Case{1, 60, 200, 50, 127, 127},
                         Case{1, 999, 90, 41, 90, 90}, Case{0, 200, 100, 50, 0, 0}, Case{0, 60, 1, 0, 1, 1}}) {
      SCOPED_TRACE(::testing::Message() << "mode " << int{k.mode} << " percent " << k.percent << " base "
                                        << int{k.base} << " share " << k.share);
      this->setting(k.mode, k.percent);
      this->share_is(k.share);
      EXPECT_EQ(this->rate(k.base), k.rate);
      EXPECT_EQ(this->get(L::ai_adjusted_rate), k.adjusted);
    }
  }
}

TYPED_TEST(AiRate, NothingInAGameBetweenPlayers) {
  using L = TypeParam;
  this->put(L::game_mode_byte, 1);
  this->put(L::ai_rate, 77);
  // A share of 0 would boost if it were asked for, so the untouched 77 and the empty call list
  // show that the routine leaves before any work.
  this->share_is(0);
  this->rate(20);
  EXPECT_EQ(this->get(L::ai_rate), 77);
  EXPECT_TRUE(this->calls().empty());
}

}  // namespace
}  // namespace kolv
