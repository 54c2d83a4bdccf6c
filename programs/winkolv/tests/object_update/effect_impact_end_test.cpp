// The end of an impact effect as the object update's effects meet it: the
// terrain codes that count as water (bit 7 aside), the corner tile of the
// map, and every image that brings its own impact sound.
#include <gtest/gtest.h>

#include "../effects/landing_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class EffectImpactEnd : public LandingHarness<L> {
 public:
  // Also built directly by the tests, one machine per case.
  void TestBody() override {}
  using LandingHarness<L>::land;
  using LandingHarness<L>::freed;
  using LandingHarness<L>::sounds;
  using LandingHarness<L>::impacts;
  using LandingHarness<L>::bursts;
  using LandingHarness<L>::on_screen;
};
TYPED_TEST_SUITE(EffectImpactEnd, Releases);

TYPED_TEST(EffectImpactEnd, WaterLikeCodesFreeTheRecordWhateverBitSeven) {
  using L = TypeParam;
  struct Case {
    u8 code;
    bool water;
  };
  const Case cases[] = {{9, true},   {42, true},  {38, true},  {40, true},  {39, true}, {0x89, true},
                        {0xAA, true}, {0, false},  {41, false}, {8, false}, {0x80, false}};
  // Tile (0, 0) is part of the map like any other.
  for (const u16 x : {u16{5}, u16{300}}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(x * 1000 + k.code);
      TestFixture w;
      const u32 r = w.land(L::end_exploding_debris, x, x, k.code, 600, false);
      EXPECT_EQ(w.freed(r), k.water);
      ASSERT_EQ(w.impacts.size(), 1u);
      EXPECT_EQ(w.impacts[0].strength, k.water ? 16 : 127);
      EXPECT_EQ(w.impacts[0].x, x);
      EXPECT_EQ(w.bursts.size(), k.water ? 0u : 2u);
    }
  }
}

TYPED_TEST(EffectImpactEnd, EveryListedImageSilencesTheImpactAndSoundsOnScreen) {
  using L = TypeParam;
  constexpr u16 dos[] = {5739, 5687, 1558, 5679, 5818, 1869, 5337, 512, 5317, 1845, 5688, 5696, 5692};
  constexpr u16 windows[] = {5758, 5706, 1569, 5698, 5837, 1880, 5356, 513, 5336, 1856, 5707, 5715, 5711};
  for (u32 i = 0; i < 13; ++i) {
    const u16 image = L::is_dos ? dos[i] : windows[i];
    for (const bool on_screen : {false, true}) {
      SCOPED_TRACE(image * 10 + on_screen);
      TestFixture w;
      w.on_screen = on_screen;
      w.land(L::end_exploding_debris, 300, 400, 2, image, false);
      ASSERT_EQ(w.impacts.size(), 1u);
      EXPECT_EQ(w.impacts[0].sound_off, 1);
      EXPECT_EQ(w.sounds(), on_screen ? std::vector<u32>{11} : std::vector<u32>{});
      EXPECT_EQ(w.get(L::impact_sound_off), 0);
    }
  }
  // The other release's number is no listed image.
  TestFixture w;
  w.land(L::end_exploding_debris, 300, 400, 2, L::is_dos ? windows[7] : dos[7], false);
  EXPECT_EQ(w.impacts[0].sound_off, 0);
  EXPECT_TRUE(w.sounds().empty());
}

TYPED_TEST(EffectImpactEnd, WithSoundsOffTheResultIsStillMarked) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.put(L::sound_effects_on, 0);
  w.land(L::end_exploding_debris, 300, 400, 2, L::is_dos ? 512 : 513, false);
  EXPECT_TRUE(w.sounds().empty());
  EXPECT_EQ(w.get(L::last_sound_result), 0xFF);
}

}  // namespace
}  // namespace kolv::testing
