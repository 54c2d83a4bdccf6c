// Damage taken off an object, over both releases, and the Windows
// release's adjustment.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

// Applies damage to one object through the impact form and the shot form in each release, and
// through the two scaled Windows forms. The fixture puts the damage in DH and the object in EBP,
// runs a routine, and reads destruction from the sign flag. Damage comes off the hit-point byte,
// or in the impact form off a queued record when the object has one. The group timer stub changes
// the flags, so a correct result shows that the routine brought its own flags through that call.
template <class L>
class ObjectDamage : public testing::ReleaseHarness<L> {
 protected:
  static constexpr u32 queued = 0x2F00000;
  const u32 object = this->record(20);

  // The stub sets ZF, CF and OF and clears SF, so flags leaking from the timer would give a wrong
  // answer in the destroyed and immune cases alike.
  void SetUp() override {
    // The group timer keeps ECX and EBP and leaves flags of its own.
    this->stub(L::set_group_timer_75, {.body = [](CpuState& c) { c.sf = 0, c.zf = 1, c.cf = 1, c.of = 1; },
                                       .kept = testing::kept_registers::ecx | testing::kept_registers::ebp});
    // This pointer value stands for no queued record, so damage goes to the hit points unless
    // set_queued is called.
    this->set_dword(object + ObjectRecord::queued_record, 0xFFFFFFFFu);
    this->set_byte(object + ObjectRecord::kind, 5);
    this->put(L::impact_side_override, 0);
  }
  // Applies `damage` in DH through `routine`; true when destroyed (SF).
  // (The Windows adjustment halves DH in place for side 0: EDX is then not
  // checked.)
  bool damage(recomp::Routine routine, u8 dh, bool edx_kept = true) {
    this->t.forget_calls();
    this->t.poison_registers();
    // The 0xDD bytes around DH expose any change to the rest of EDX.
    this->t.c.edx = 0xDDDD00DDu | u32{dh} << 8;
    this->t.c.ebp = object;
    const CpuState before = this->t.c;
    this->run(routine);
    this->expect_registers_kept(before, edx_kept ? 0u : unsigned{testing::kept_registers::edx});
    const auto timer = this->calls_of(L::set_group_timer_75);
    // The timer is expected on each path tested, including immune objects. The check does not stop
    // the test, hence the guard before back() on a possibly empty list.
    EXPECT_FALSE(timer.empty());
    if (!timer.empty()) {
      EXPECT_EQ(timer.back().esi, object);
    }
    return this->t.c.sf != 0;
  }
  u8 hit_points() { return this->byte(object + 58); }
  // Fills the values that degrade with the record: bytes +7 and +32 of the record and +2 and +6 of
  // the object. The points at +8 are measured against the maximum at +10.
  void set_queued(u16 points, u16 maximum) {
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->set_word(queued + 8, points);
    this->set_word(queued + 10, maximum);
    this->set_byte(queued + 7, 100);
    this->set_byte(queued + 32, 200);
    this->set_byte(object + 2, 255);
    this->set_byte(object + 6, 10);
  }
};
TYPED_TEST_SUITE(ObjectDamage, testing::Releases);

TYPED_TEST(ObjectDamage, HitPointsTakeTheDamageAsAByte) {
  using L = TypeParam;
  struct Case {
    u8 points, damage, after;
    bool destroyed;
  };
  // Destroyed means bit 7 of the wrapped byte. 5 - 10 gives 251, destroyed; 10 - 200 gives 66, not
  // destroyed; 200 - 10 gives 190, which has bit 7 set and so counts as destroyed; exactly 0 does
  // not.
  const Case cases[] = {{5, 10, 251, true}, {10, 200, 66, false}, {200, 10, 190, true}, {50, 50, 0, false}};
  for (const auto routine : {L::set_object_after_impact, L::damage_object_by_shot}) {
    for (const Case& k : cases) {
      this->set_byte(this->object + 58, k.points);
      // Cleared before each case so that the 4 found afterwards was set by this call.
      this->set_byte(this->object + ObjectRecord::flags98, 0);
      EXPECT_EQ(this->damage(routine, k.damage), k.destroyed) << int(k.points) << " - " << int(k.damage);
      EXPECT_EQ(this->hit_points(), k.after);
      EXPECT_EQ(this->byte(this->object + ObjectRecord::flags98), 4);
      // Byte +148 tells the two forms apart: 3 after a shot, 7 after an impact.
      EXPECT_EQ(this->byte(this->object + 148), routine.address == L::damage_object_by_shot.address ? 3 : 7);
      EXPECT_EQ(this->t.c.zf, k.after == 0 ? 1 : 0) << "the flags of the subtraction survive the timer";
    }
  }
}

TYPED_TEST(ObjectDamage, ImmuneObjectsTakeNothing) {
  using L = TypeParam;
  // Either bit, 0x04 or 0x10, is enough to make the object immune.
  for (const u8 flags : {0x04, 0x10, 0x14}) {
    this->set_byte(this->object + 58, 5);
    this->set_byte(this->object + ObjectRecord::flags152, flags);
    this->set_byte(this->object + ObjectRecord::flags98, 0);
    EXPECT_FALSE(this->damage(L::set_object_after_impact, 100));
    // The immune path must return these flags clear although the timer has just set them.
    EXPECT_EQ(this->t.c.zf | this->t.c.cf | this->t.c.of, 0);
    EXPECT_EQ(this->hit_points(), 5);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::flags98), 4) << "still marked as hit";
    EXPECT_EQ(this->byte(this->object + 148), 7);
    // Both marks are reset here, otherwise those left by the impact form would hide what the shot
    // form does.
    this->set_byte(this->object + 148, 0);
    this->set_byte(this->object + ObjectRecord::flags98, 0);
    EXPECT_FALSE(this->damage(L::damage_object_by_shot, 100));
    EXPECT_EQ(this->hit_points(), 5);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::flags98), 0) << "the shot form marks nothing";
    EXPECT_EQ(this->byte(this->object + 148), 0);
  }
}

TYPED_TEST(ObjectDamage, MapItemBlastSparesKind38) {
  using L = TypeParam;
  this->put(L::impact_side_override, 1);
  this->set_byte(this->object + ObjectRecord::kind, 38);
  this->set_byte(this->object + 58, 5);
  // Starting from all ones shows that the spared object has just bit 2 cleared: 0xFF becomes 0xFB,
  // the opposite of the usual hit mark.
  this->set_byte(this->object + ObjectRecord::flags98, 0xFF);
  this->set_byte(this->object + ObjectRecord::flags135, 0);
  EXPECT_FALSE(this->damage(L::set_object_after_impact, 100));
  EXPECT_EQ(this->hit_points(), 5);
  EXPECT_EQ(this->byte(this->object + ObjectRecord::flags98), 0xFB);
  EXPECT_EQ(this->byte(this->object + ObjectRecord::flags135), 2);
  EXPECT_EQ(this->word(this->object + 142), 2);
  EXPECT_EQ(this->byte(this->object + 148), 7);
  // Another kind in the same blast is hit and marked.
  this->set_byte(this->object + ObjectRecord::kind, 37);
  // 5 - 100 wraps to 161, which has bit 7 set, so kind 37 is reported destroyed.
  EXPECT_TRUE(this->damage(L::set_object_after_impact, 100));
  EXPECT_EQ(this->byte(this->object + ObjectRecord::flags135), 2);
  // Without the blast flag, bit 1 of +135 is cleared.
  this->put(L::impact_side_override, 0);
  this->set_byte(this->object + 58, 200);
  this->damage(L::set_object_after_impact, 1);
  EXPECT_EQ(this->byte(this->object + ObjectRecord::flags135), 0);
}

TYPED_TEST(ObjectDamage, QueuedRecordAbsorbsAndDegrades) {
  using L = TypeParam;
  struct Case {
    u16 points, maximum;
    u8 damage;
    u16 points_after;
    u8 percent;  // 0 = nothing scaled
    u8 hit_points_after;
    bool destroyed;
  };
  // Scaling depends on the band the points fall into, and only when a quarter mark of the maximum
  // is crossed. With 200 the marks are 150, 100 and 50, giving 90, 85 and 80 percent. 100 - 20 =
  // 80 crosses none, and 200 - 190 = 10 crosses three but scales once, by 80. When the points end
  // up negative as a signed word, the hit points are treated as 0 before the damage comes off: 0 -
  // 40 gives 216, destroyed.
  const Case cases[] = {
      {100, 200, 60, 40, 80, 120, false},      // lowest band, crossed the quarter
      {100, 200, 20, 80, 0, 120, false},       // second band, not crossed the half
      {120, 200, 30, 90, 85, 120, false},      // crossed the half
      {160, 200, 20, 140, 90, 120, false},     // crossed three quarters
      {200, 200, 190, 10, 80, 120, false},     // three marks at once: only the band of the result
      {30, 200, 40, 0xFFF6, 0, 216, true},     // used up: the result wraps, nothing scaled
      {0x8000, 200, 0, 0x8000, 0, 0, false},   // already used up, damage 0: 0 - 0
  };
  for (const Case& k : cases) {
    this->set_queued(k.points, k.maximum);
    this->set_byte(this->object + 58, 120);
    EXPECT_EQ(this->damage(L::set_object_after_impact, k.damage), k.destroyed) << k.points << " " << int(k.damage);
    EXPECT_EQ(this->word(ObjectDamage<L>::queued + 8), k.points_after);
    EXPECT_EQ(this->hit_points(), k.hit_points_after) << k.points << " " << int(k.damage);
    // The division drops the fraction: at 85 percent, 10 becomes 8.
    const auto scale = [&](u8 v) { return k.percent == 0 ? v : static_cast<u8>(v * k.percent / 100); };
    EXPECT_EQ(this->byte(ObjectDamage<L>::queued + 7), scale(100));
    EXPECT_EQ(this->byte(ObjectDamage<L>::queued + 32), scale(200));
    EXPECT_EQ(this->byte(this->object + 2), scale(255)) << "255 x 90 / 100 = 229 at most";
    EXPECT_EQ(this->byte(this->object + 6), scale(10));
  }
  // The shot form never looks at the queued record.
  this->set_queued(100, 200);
  this->set_byte(this->object + 58, 120);
  this->damage(L::damage_object_by_shot, 60);
  EXPECT_EQ(this->word(ObjectDamage<L>::queued + 8), 100);
  EXPECT_EQ(this->hit_points(), 60);
}

TYPED_TEST(ObjectDamage, Kinds34And22KeepByte32) {
  using L = TypeParam;
  // Kind 33 is the control: 100 - 60 = 40 falls below the quarter mark of 50, so its byte +32 goes
  // from 200 to 160. Byte +7 still drops to 80 for all three kinds.
  for (const u8 kind : {34, 22, 33}) {
    this->set_queued(100, 200);
    this->set_byte(this->object + ObjectRecord::kind, kind);
    this->damage(L::set_object_after_impact, 60);
    EXPECT_EQ(this->byte(ObjectDamage<L>::queued + 32), kind == 33 ? 160 : 200) << int(kind);
    EXPECT_EQ(this->byte(ObjectDamage<L>::queued + 7), 80);
  }
}

// Fixes the fixture to the Windows release, the one whose scaled routines are tested here.
class WindowsDamageAdjustment : public ObjectDamage<Win> {};

TEST_F(WindowsDamageAdjustment, SideZeroHalvedOthersHitTwice) {
  struct Case {
    u32 setting;
    u8 side, damage;
    u8 taken;
    u32 applications;
  };
  // At setting 0, side 0 takes half, rounded down but at least 1: 9 gives 4, and both 1 and 0 give
  // 1. Other sides are hit twice at full strength, so 200 twice is 400, which wraps to 144. Any
  // other setting used here applies the damage once, unchanged.
  const Case cases[] = {
      {0, 0, 9, 4, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 1}, {0, 2, 9, 18, 2}, {0, 1, 200, 144, 2},
      {1, 0, 9, 9, 1}, {2, 3, 9, 9, 1},
  };
  for (const auto scaled : {Win::damage_object_scaled, Win::damage_object_by_shot_scaled}) {
    for (const Case& k : cases) {
      put(Win::preset_index, k.setting);
      // The extra bit 4 checks that the side is taken from the low bits alone.
      set_byte(object + ObjectRecord::side_flags, 4 | k.side);
      // Starting at 0 turns the result into the negated damage: 4 taken leaves 252.
      set_byte(object + 58, 0);
      damage(scaled, k.damage, k.setting != 0 || k.side != 0);
      if (k.setting == 0 && k.side == 0) {
        EXPECT_EQ(t.c.edx, 0xDDDD00DDu | u32{k.taken} << 8) << "DH halved, the rest of EDX kept";
      }
      EXPECT_EQ(hit_points(), static_cast<u8>(-k.taken)) << k.setting << " side " << int(k.side);
      // The timer runs once for each application, so its call count tells a double hit from a
      // single doubled one.
      EXPECT_EQ(calls_of(Win::set_group_timer_75).size(), k.applications);
    }
  }
  // Twice on another side: the queued record is degraded twice.
  put(Win::preset_index, 0u);
  set_byte(object + ObjectRecord::side_flags, 4 | 1);
  set_queued(200, 200);
  // 200 falls to 160, still above the mark at 150, then to 120, so only the second hit scales byte
  // +7, from 100 to 90.
  damage(Win::damage_object_scaled, 40);
  EXPECT_EQ(word(queued + 8), 120);
  EXPECT_EQ(byte(queued + 7), 90) << "the second hit crossed three quarters";
}

}  // namespace
}  // namespace kolv
