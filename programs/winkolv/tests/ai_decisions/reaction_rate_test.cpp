// The computer player's reaction rate told once more, from the unit-task
// side that uses it: the territory share, the raise for low territory and
// the Windows setting, over both releases.
#include <gtest/gtest.h>

#include "ai_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

template <class L>
class ReactionRate : public AiHarness<L> {
 protected:
  ReactionRate() {
    this->no_territories();
    this->stub(L::set_ai_rate_boost_flag);
    this->stub(L::ai_rate_empty_routine);
  }
  // Territories of the given owners, from the first record on.
  void owners(std::initializer_list<u8> sides) {
    this->no_territories();
    u32 i = 0;
    for (const u8 s : sides) this->territory(i++, s);
  }
  u32 share() {
    this->run(L::side_one_region_percent);
    return this->t.c.eax;
  }
  u8 rate(u8 base) {
    this->put(L::ai_base_rate, base);
    this->t.forget_calls();
    this->run(L::set_ai_rate);
    return this->get(L::ai_rate);
  }
  void setting(u8 mode, u16 percent) {
    if constexpr (!L::is_dos) {
      this->put(L::ai_rate_mode, mode);
      this->put(L::ai_rate_percent, percent);
    }
  }
};
TYPED_TEST_SUITE(ReactionRate, Releases);

TYPED_TEST(ReactionRate, SidesTwoAndThreeDoNotCount) {
  this->owners({0, 0, 1, 2, 2, 2, 2, 2});
  EXPECT_EQ(this->share(), 33u);
  this->owners({3, 3, 2});
  EXPECT_EQ(this->share(), 0u);
}

TYPED_TEST(ReactionRate, LowTerritoryRaisesTheRateByHalf) {
  using L = TypeParam;
  this->setting(1, 0);
  struct Case {
    std::initializer_list<u8> sides;
    u8 base, rate;
    bool raised;
  };
  // 2 of 5 is 40 percent and raises; 41 percent does not (7 of 17 is 41).
  const std::initializer_list<u8> forty = {0, 0, 0, 1, 1};
  const std::initializer_list<u8> ten = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::initializer_list<u8> forty_one = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const Case k : {Case{ten, 100, 127, true}, Case{ten, 60, 90, true}, Case{forty, 60, 90, true},
                       Case{forty_one, 60, 60, false}}) {
    this->owners(k.sides);
    EXPECT_EQ(this->rate(k.base), k.rate);
    EXPECT_EQ(this->calls_of(L::set_ai_rate_boost_flag).size(), k.raised ? 1u : 0u);
    EXPECT_EQ(this->calls_of(L::ai_rate_empty_routine).size(), k.raised ? 0u : 1u);
  }
}

TYPED_TEST(ReactionRate, TheWindowsSettingMovesTheBaseRate) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    this->owners({0, 1});  // 50 percent: no raise
    const std::pair<u8, u8> cases[] = {{0, 40}, {2, 120}, {1, 80}};
    for (const auto& [mode, adjusted] : cases) {
      this->setting(mode, 50);
      EXPECT_EQ(this->rate(80), adjusted);
      EXPECT_EQ(this->get(L::ai_adjusted_rate), adjusted);
    }
  }
}

}  // namespace
}  // namespace kolv
