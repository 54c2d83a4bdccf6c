/*
 * Exercises strikes on movers in two halves. First the impact and shot routines run against
 * records in the pool with the hit effects stubbed, so a strike shows both as a freed slot and as
 * a recorded call that carries the mover's point and image. Then the hit effects run with their
 * own callees stubbed, which record the sounds, the channel levels and the effect parameters. Both
 * halves poison the registers before a run, so that lost or half-set values show.
 */
#include <vector>

#include "mover_fixture.h"
#include "movers/mover_hits.h"

namespace kolv::testing {
namespace {

// Movers struck by impacts and shots, with the hit effects stubbed; the hit
// effects themselves with their callees stubbed.
template <class L>
class MoverHits : public MoverHarness<L> {
 public:
  MoverHits() { this->stub(L::play_mover_hit_effects); }
  // A mover that can be struck: in use, images 5, image 0x0123.
  void strikable(u32 i, u16 x, u16 y) {
    this->place_mover(i, x, y);
    // place_mover has zeroed the record, so delay, state flags and mode already allow a strike; an
    // image count left at 0 would not.
    this->set8(i, Mover::kind_byte_3, 5);
    this->set8(i, Mover::frames, 9);
    this->set16(i, Mover::image, 0x0123);
  }
  // Runs a hit routine at (x, y) with the registers poisoned; the state
  // before.
  CpuState hit(recomp::Routine r, u16 x, u16 y) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, x);
    recomp::set_bx(this->t.c, y);
    const CpuState before = this->t.c;
    this->run(r);
    return before;
  }
  std::vector<u16> struck_at() {
    std::vector<u16> out;
    for (const StubCall& call : this->calls_of(L::play_mover_hit_effects)) out.push_back(call.eax & 0xFFFF);
    return out;
  }
};
TYPED_TEST_SUITE(MoverHits, Releases);

TYPED_TEST(MoverHits, AnImpactEndsMoversWithinTwentyFourPixelsOnBothAxes) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    bool struck;
  };
  // The limit of 24 is inclusive, and one axis beyond it is enough to spare the mover.
  for (const Case& k : {Case{24, 24, true}, Case{-24, -24, true}, Case{25, 0, false}, Case{0, -25, false}}) {
    FreshMachine<MoverHits<L>> f;
    f.strikable(7, 1000 + k.dx, 1000 + k.dy);
    const CpuState before = f.hit(L::hit_movers_near_point, 1000, 1000);
    EXPECT_EQ(f.field16(7, Mover::x) == free_record, k.struck) << k.dx << " " << k.dy;
    EXPECT_EQ(f.calls_of(L::play_mover_hit_effects).size(), k.struck ? 1u : 0u);
    f.expect_kept(before, kept_registers::all);
  }
}

TYPED_TEST(MoverHits, EachStrikeMovesTheImpactsTestPointToTheStruckMover) {
  using L = TypeParam;
  // 1040 is 40 away from the impact but 20 from the first struck mover at 1020, so it is hit. 985
  // lies 15 from the impact, yet by slot 2 the test point is at 1040, 55 away.
  this->strikable(0, 1020, 1000);
  this->strikable(1, 1040, 1000);
  this->strikable(2, 985, 1000);
  this->hit(L::hit_movers_near_point, 1000, 1000);
  EXPECT_EQ(this->struck_at(), (std::vector<u16>{1020, 1040}));
  EXPECT_EQ(this->field16(2, Mover::x), 985);
}

TYPED_TEST(MoverHits, OnlyMoversInPlayCanBeStruckAndShotsSpareImageCount255) {
  using L = TypeParam;
  struct Case {
    u16 delay;
    u8 state_flags, mode, images;
    bool by_impact, by_shot;
  };
  // Just the low byte of the delay counts, so 256 passes as 0. Of the state flags, 0x10 or 0x20
  // blocks a strike, while 0x4F, which has neither bit, does not. Mode 6 and an image count of 0
  // block both routines; 255 blocks the shot alone.
  for (const Case& k : {Case{0, 0, 0, 5, true, true}, Case{256, 0, 0, 5, true, true}, Case{3, 0, 0, 5, false, false},
                        Case{0, 0x10, 0, 5, false, false}, Case{0, 0x20, 0, 5, false, false},
                        Case{0, 0x4F, 0, 5, true, true}, Case{0, 0, 6, 5, false, false},
                        Case{0, 0, 0, 0, false, false}, Case{0, 0, 0, 255, true, false}}) {
    for (const bool shot : {false, true}) {
      FreshMachine<MoverHits<L>> f;
      f.strikable(4, 500, 500);
      f.set16(4, Mover::delay, k.delay);
      f.set8(4, Mover::state_flags, k.state_flags);
      f.set8(4, Mover::mode, k.mode);
      f.set8(4, Mover::kind_byte_3, k.images);
      f.hit(shot ? L::hit_one_mover_near_point : L::hit_movers_near_point, 500, 500);
      const bool expected = shot ? k.by_shot : k.by_impact;
      EXPECT_EQ(f.field16(4, Mover::x) == free_record, expected)
          << shot << " " << k.delay << " " << int(k.state_flags) << " " << int(k.mode) << " " << int(k.images);
      if (shot) {
        EXPECT_EQ(f.t.c.cf, expected ? 1 : 0);
      }
    }
  }
}

TYPED_TEST(MoverHits, AShotStrikesOnlyTheFirstMoverWithinSixteenPixels) {
  using L = TypeParam;
  // Slots 3 and 5 are both exactly 16 away on each axis, which still counts; the lower slot is
  // struck first.
  this->strikable(3, 616, 584);
  this->strikable(5, 584, 616);
  this->strikable(6, 617, 600);
  const CpuState before = this->hit(L::hit_one_mover_near_point, 600, 600);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->struck_at(), std::vector<u16>{616});
  EXPECT_EQ(this->field16(5, Mover::x), 584);
  this->expect_kept(before, kept_registers::all);

  // Clears the recorded calls so that struck_at lists what follows: slot 5 once and then nothing.
  this->t.forget_calls();
  this->hit(L::hit_one_mover_near_point, 600, 600);  // slot 5 now
  this->hit(L::hit_one_mover_near_point, 600, 600);  // none: slot 6 is 17 away
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->struck_at(), std::vector<u16>{584});
}

TYPED_TEST(MoverHits, AStruckMoverLeavesItsMarksInTheFreedSlotAndItsImageToTheEffect) {
  using L = TypeParam;
  struct Case {
    u16 image, effect_image;
  };
  // An image with bit 15 set goes to the effect negated as a 16-bit word: 0x10000 - 0x8005 =
  // 0x7FFB.
  for (const Case& k : {Case{0x0123, 0x0123}, Case{0x8005, 0x7FFB}}) {
    FreshMachine<MoverHits<L>> f;
    f.strikable(0, 300, 400);
    f.set16(0, Mover::image, k.image);
    f.set8(0, Mover::frame, 3);
    f.set8(0, Mover::flags, 0x41);
    f.set8(0, Mover::state_flags, 0x4F);
    f.set8(0, Mover::countdown, 7);
    recomp::wr32(f.t.c, f.mover(0) + Mover::event_routine, 0x00D40000);
    // The slot must already be free when the effects start, so the hit routine has to read out the
    // mover's values before it clears them.
    f.stub(L::play_mover_hit_effects, {.body = [&f](CpuState&) {
      EXPECT_EQ(f.field16(0, Mover::x), free_record);
    }});
    f.hit(L::hit_movers_near_point, 310, 390);
    const auto calls = f.calls_of(L::play_mover_hit_effects);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eax & 0xFFFF, 300u);
    EXPECT_EQ(calls[0].ebx & 0xFFFF, 400u);
    EXPECT_EQ(calls[0].ecx & 0xFFFF, k.effect_image);
    EXPECT_EQ(calls[0].edx, 9u);
    EXPECT_EQ(f.field8(0, Mover::frame), 0);
    EXPECT_EQ(f.field8(0, Mover::flags), 0);
    // 0x4F is replaced, not merged: 0x10 alone remains, one of the flags that keep a mover from
    // being struck.
    EXPECT_EQ(f.field8(0, Mover::state_flags), 0x10);
    EXPECT_EQ(f.field8(0, Mover::countdown), 0);
    EXPECT_EQ(f.field16(0, Mover::y), 400);
    EXPECT_EQ(f.calls_of(L::spawn_follow_up_mover).size(), 0u);
  }
}

// The hit effects: two sounds when the point is in view, then one effect.
template <class L>
class MoverHitEffects : public MoverHarness<L> {
 public:
  MoverHitEffects() {
    this->put(L::sound_effects_on, 1);
    this->stub_carry(L::is_on_screen, false);
    this->stub(L::set_channel_sound_level);
    // The parameters sit in shared words, so they are copied at the moment of the call.
    this->stub(L::spawn_area_hit_debris, {.body = [this](CpuState&) {
      effect = {this->get(L::effect_param_anim_delay), this->get(L::effect_param_flags),
                this->get(L::effect_param_draw_flags), this->get(L::effect_param_last_frame),
                this->get(L::effect_param_image), this->get(L::effect_point_x), this->get(L::effect_point_y)};
    }});
    const unsigned all_but_eax = kept_registers::all & ~kept_registers::eax;
    // The releases return the channel differently, in AL or in EAX as 0x500 plus the channel.
    // Numbering from 1 lets the level calls be matched to the two sounds.
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos,
                 {.body = [this](CpuState& c) { recomp::set_al(c, ++channel); }, .kept = all_but_eax});
    } else {
      this->stub(L::play_sound_effect_win, {.body = [this](CpuState& c) { c.eax = 0x500 + ++channel; },
                                            .kept = all_but_eax});
    }
  }
  std::vector<u32> sounds() {
    std::vector<u32> out;
    // The sound number travels in EAX in one release and as the first argument in the other.
    for (const StubCall& call : L::is_dos ? this->calls_of(L::play_sound_effect_dos)
                                          : this->calls_of(L::play_sound_effect_win))
      out.push_back(L::is_dos ? call.eax : call.arguments[0]);
    return out;
  }
  std::vector<u32> levels() {
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(L::set_channel_sound_level)) out.push_back(call.eax & 0xFF);
    return out;
  }
  struct Effect {
    u32 anim_delay, flags, draw_flags, last_frame, image, x, y;
    bool operator==(const Effect&) const = default;
  };
  Effect effect{};
  u8 channel = 0;
};
TYPED_TEST_SUITE(MoverHitEffects, Releases);

TYPED_TEST(MoverHitEffects, SoundsInViewThenOneEffectWithTheMoversImage) {
  using L = TypeParam;
  struct Case {
    bool off_screen;
    u8 sound_on;
    std::vector<u32> sounds, levels;
  };
  // With sound off the level calls still come, with 255 in place of a channel. Off screen there
  // are neither sounds nor levels, but the effect is spawned in all three cases.
  for (const Case& k : {Case{false, 1, {7, 115}, {1, 2}}, Case{false, 0, {}, {255, 255}}, Case{true, 1, {}, {}}}) {
    FreshMachine<MoverHitEffects<L>> f;
    f.stub_carry(L::is_on_screen, k.off_screen);
    f.put(L::sound_effects_on, k.sound_on);
    f.t.poison_registers();
    // The upper halves hold junk that must not reach the 16-bit results.
    f.t.c.eax = 0x00AB0000 | 300;
    f.t.c.ebx = 0x00CD0000 | 50;
    f.t.c.ecx = 0x00EF0000 | 0x7FFB;
    const CpuState before = f.t.c;
    f.run(L::play_mover_hit_effects);
    EXPECT_EQ(f.sounds(), k.sounds) << k.off_screen << " " << int(k.sound_on);
    EXPECT_EQ(f.levels(), k.levels);
    const auto spawned = f.calls_of(L::spawn_area_hit_debris);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].ecx, 1u);
    // The point is moved by (-160, -92): 300 becomes 140, and 50 becomes -42, kept as a 16-bit
    // word.
    EXPECT_EQ(f.effect, (typename MoverHitEffects<L>::Effect{0, 12, 0, 0, 0x7FFB, 140, static_cast<u16>(50 - 92)}));
    f.expect_kept(before, kept_registers::all);
  }
}

}  // namespace
}  // namespace kolv::testing
