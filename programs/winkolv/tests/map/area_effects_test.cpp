/*
 * Checks two ways in which an area gives rise to effects: one debris effect at a given map point,
 * and five rising sprites around an area's centre. For the first, the spawning routine is stubbed
 * and the parameters it would read from memory are captured. For the second, the sprite table is
 * nearly full and the random stream is a known sequence, so slots, positions and delays can be
 * worked out by hand. The debris tests run on each release and the sprite tests on the DOS one.
 */
#include <vector>

#include "map/area_terrain.h"
#include "map/map_sprite.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class AreaEffects : public MapHarness<L> {
 public:
  AreaEffects() {
    // The parameters are copied during the call, because the second case writes the same memory
    // again. No register is kept, so the caller has to restore its own.
    this->stub(L::spawn_high_bursting_debris_forced, {.body = [this](CpuState&) {
                                                         seen.push_back({this->get(L::effect_point_x),
                                                                         this->get(L::effect_point_y),
                                                                         this->get(L::effect_param_image),
                                                                         this->get(L::effect_param_last_frame),
                                                                         this->get(L::effect_param_anim_delay),
                                                                         this->get(L::effect_param_flags)});
                                                       },
                                                       .kept = kept_registers::none});
  }
  std::vector<std::vector<u32>> seen;
};
TYPED_TEST_SUITE(AreaEffects, Releases);

TYPED_TEST(AreaEffects, ADebrisEffectGetsItsViewOffsetPointAndParameters) {
  using L = TypeParam;
  this->put(L::image_base_word, 321);
  this->put(L::object_draw_list_entry, 1000);
  struct Case {
    u16 x, y, px, py;
  };
  // The point is moved by (-160, -92) in 16 bits: (200, 100) becomes (40, 8), and (100, 50)
  // becomes (-60, -42), stored as 65476 and 65494.
  for (const Case& k : {Case{200, 100, 40, 8}, Case{100, 50, 65476, 65494}}) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, k.x);
    recomp::set_bx(this->t.c, k.y);
    const CpuState before = this->t.c;
    this->run(L::spawn_area_debris_effect);
    ASSERT_FALSE(this->seen.empty());
    EXPECT_EQ(this->seen.back(), (std::vector<u32>{k.px, k.py, 321, 11, 0, 12}));
    const StubCall call = this->calls_of(L::spawn_high_bursting_debris_forced).back();
    EXPECT_EQ(call.ecx, 1u);
    EXPECT_EQ(call.eax & 0xFFFF, k.px);
    EXPECT_EQ(call.ebx & 0xFFFF, k.py);
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r);
  }
  // The entry moved by 20 over the two runs together.
  EXPECT_EQ(this->get(L::object_draw_list_entry), 1020u);
}

class CentreSprites : public MapHarness<Dos> {
 public:
  static constexpr u32 sprite(u32 i) { return map_sprite<Dos>(i); }
  CentreSprites() {
    // Any first word but 0xFFFF makes a record taken, so a test opens exactly the slots it wants.
    for (u32 i = 0; i < 150; ++i) set_word(sprite(i), 100);
    // Draw n returns n * 0x25, counted from 0, which lets the tests recompute each value from its
    // place in the sequence.
    stub(Dos::random_second_stream, {.body = [this](CpuState& c) { c.eax = draws++ * 0x25u; },
                                     .kept = kept_registers::all & ~kept_registers::eax});
    set_area(3, 100, 200, 64, 32);
  }
  u32 draws = 0;
};

TEST_F(CentreSprites, FiveRisingPuffsAroundTheCentreTheLastWithoutDelay) {
  // The free slots are scattered and include 149, the last record, so the search must pass taken
  // ones and reach the table's end.
  for (const u32 i : {2u, 5u, 6u, 9u, 149u}) set_word(sprite(i), 0xFFFF);
  // A marker in a field that the routine must leave as it finds it.
  set_byte(sprite(2) + MapSprite::rise_limit, 0x66);
  t.c.esi = area_record<Dos>(3);
  t.poison_registers();
  t.c.esi = area_record<Dos>(3);
  const CpuState before = t.c;
  run(Dos::spawn_area_centre_sprites);
  EXPECT_EQ(draws, 15u);
  u32 n = 0;
  for (const u32 i : {2u, 5u, 6u, 9u, 149u}) {
    const u32 s = sprite(i);
    // A sprite uses three draws, for x, y and delay, and the offsets run from -16 to 15 around the
    // centre (132, 216). The first sprite gets x = 132 + 0 - 16 = 116, y = 216 + 5 - 16 = 205 and
    // delay 74 & 7 = 2.
    EXPECT_EQ(word(s), 132 + ((3 * n) * 0x25 & 31) - 16) << i;
    EXPECT_EQ(word(s + MapSprite::y), 216 + ((3 * n + 1) * 0x25 & 31) - 16) << i;
    // The fifth sprite has its delay cleared although its third number is drawn too, which is why
    // the total is 15.
    EXPECT_EQ(word(s + MapSprite::delay), n == 4 ? 0 : ((3 * n + 2) * 0x25 & 7)) << i;
    EXPECT_EQ(byte(s + MapSprite::shading), 226);
    EXPECT_EQ(word(s + MapSprite::first_image), 473);
    EXPECT_EQ(word(s + MapSprite::end_image), 480);
    EXPECT_EQ(byte(s + MapSprite::ticks), 2);
    EXPECT_EQ(byte(s + MapSprite::frames_per_step), 2);
    EXPECT_EQ(byte(s + MapSprite::flags), sprite_rising);
    EXPECT_EQ(byte(s + MapSprite::rise_count), 20);
    ++n;
  }
  EXPECT_EQ(byte(sprite(2) + MapSprite::rise_limit), 0x66);
  EXPECT_EQ(get(Dos::scratch_dword_1), 132u);
  EXPECT_EQ(get(Dos::scratch_dword_2), 216u);
  for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                 &CpuState::ebp})
    EXPECT_EQ(t.c.*r, before.*r);
}

TEST_F(CentreSprites, AFullTableStopsAtOnceAndTheLastKeepsItsDelay) {
  set_word(sprite(7), 0xFFFF);
  set_word(sprite(8), 0xFFFF);
  draws = 2;  // the delays drawn are 4 * 0x25 & 7 = 4 and 7 * 0x25 & 7 = 3
  t.c.esi = area_record<Dos>(3);
  run(Dos::spawn_area_centre_sprites);
  // Two sprites take draws 2 to 7. The third finds no slot and stops before drawing, so the fifth
  // sprite's cleared delay is never reached.
  EXPECT_EQ(draws, 8u);
  EXPECT_EQ(word(sprite(7) + MapSprite::delay), 4);
  EXPECT_EQ(word(sprite(8) + MapSprite::delay), 3);
  EXPECT_EQ(word(sprite(9)), 100);
}

}  // namespace
}  // namespace kolv::testing
