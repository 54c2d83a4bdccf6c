/*
 * Runs short routines on one object or speed value and checks the result, the registers and the
 * flags. The direction hooks and the countdown answer through the flags, so their tests share a
 * helper that expects the general registers to be unchanged. The scaling tests use the Windows
 * release alone; there the game mode decides which of two settings applies, and the setting speeds
 * shots up or slows them down while it changes delays the opposite way.
 */
#include "effects/object_hooks.h"

#include "effects/mode_scaling.h"
#include "effects/object_fields.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class ObjectHooks : public EffectsHarness<L> {
 protected:
  static constexpr u32 object = L::object_table;
  // Runs `r` on the object and expects every register kept.
  void run_keeping(recomp::Routine r) {
    // EBP is loaded after the poisoning but before the snapshot, so the object's address is
    // checked along with the other registers.
    this->t.poison_registers();
    this->t.c.ebp = object;
    const CpuState before = this->t.c;
    this->run(r);
    for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                               &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
  }
};
TYPED_TEST_SUITE(ObjectHooks, Releases);

TYPED_TEST(ObjectHooks, TheDirectionHooks) {
  using L = TypeParam;
  for (recomp::Routine hook : {L::direction_bit2_hook_1, L::direction_bit2_hook_2}) {
    for (u8 direction = 0; direction < 8; ++direction) {
      SCOPED_TRACE(direction);
      // The upper five bits are set too, so a hook that tests more than bit 2 fails: direction 3
      // becomes 0xFB, where bit 2 is clear and ZF must be 1.
      this->set_byte(this->object + ObjectRecord::direction, direction | 0xF8u);
      this->t.c.cf = 1;
      this->run_keeping(hook);
      EXPECT_EQ(this->t.c.zf, direction < 4 ? 1 : 0);
      EXPECT_EQ(this->t.c.cf, 0);
      EXPECT_EQ(this->t.c.sf, 0);
      EXPECT_EQ(this->t.c.of, 0);
    }
  }
}

TYPED_TEST(ObjectHooks, TheStepCountdown) {
  using L = TypeParam;
  struct Case {
    u8 before, after, zf;
  };
  // A countdown at 0 stays there and reports zero again instead of wrapping to 0xFF. 0x80 counts
  // as 128, not as a negative value that has already run out.
  for (const Case& k : {Case{1, 0, 1}, Case{0, 0, 1}, Case{0x80, 0x7F, 0}, Case{2, 1, 0}}) {
    SCOPED_TRACE(static_cast<int>(k.before));
    this->set_byte(this->object + EffectObject::step_countdown, k.before);
    this->run_keeping(L::count_down_step_countdown);
    EXPECT_EQ(this->byte(this->object + EffectObject::step_countdown), k.after);
    EXPECT_EQ(this->t.c.zf, k.zf);
  }
  // The flags are the byte decrement's: 0x80 - 1 overflows at eight bits.
  this->set_byte(this->object + EffectObject::step_countdown, 0x80);
  this->run_keeping(L::count_down_step_countdown);
  EXPECT_EQ(this->t.c.of, 1);
  EXPECT_EQ(this->t.c.sf, 0);
}

// The per-mode setting of the Windows release.
class ModeScaling : public EffectsHarness<Win> {
 protected:
  void set_setting(u8 mode, u8 single, u8 link) {
    put(Win::game_mode, mode);
    put(Win::rate_setting_single, single);
    put(Win::mode_setting_1, link);
  }
};

TEST_F(ModeScaling, ShotSpeeds) {
  struct Case {
    u8 setting;
    u32 speed, scaled;
  };
  // Setting 1 keeps the speed. Setting 2 gives five times the truncated quarter, so 12 and 13 both
  // become 3 * 5 = 15. Settings 0 and 3 take the quarter away, so 8 becomes 6 and 3 loses nothing;
  // a result of 0 is raised to 1 there, but stays 0 under setting 2.
  const Case cases[] = {{1, 12, 12}, {1, 0, 0},  {2, 12, 15}, {2, 13, 15}, {2, 4, 5}, {2, 0, 0},
                        {0, 3, 3},   {0, 1, 1},  {0, 0, 1},   {0, 8, 6},   {3, 100, 75}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed);
    SCOPED_TRACE(static_cast<int>(k.setting));
    set_setting(0, k.setting, 7);
    t.poison_registers();
    const CpuState before = t.c;
    t.c.esi = k.speed;
    run(Win::scale_shot_speed_by_setting);
    EXPECT_EQ(t.c.esi, k.scaled);
    EXPECT_EQ(t.c.eax, before.eax);
  }
  // In a link game only the link game's setting counts.
  set_setting(1, 1, 2);
  t.c.esi = 12;
  run(Win::scale_shot_speed_by_setting);
  EXPECT_EQ(t.c.esi, 15u);
}

TEST_F(ModeScaling, ObjectDelays) {
  struct Case {
    u8 setting, delay, scaled;
  };
  // Setting 2 shortens a delay by its quarter and setting 0 lengthens it. The result is a byte:
  // 220 + 55 = 275 wraps to 19. On the shortening side 200 - 50 = 150 is negative as a signed byte
  // and is raised to 1, just like 0.
  const Case cases[] = {{2, 100, 75}, {0, 100, 125}, {1, 100, 100}, {2, 3, 3},    {2, 1, 1},
                        {2, 0, 1},    {2, 200, 1},   {0, 220, 19},  {5, 4, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.delay));
    SCOPED_TRACE(static_cast<int>(k.setting));
    set_setting(1, 9, k.setting);
    set_byte(Win::object_table + EffectObject::action_delay, k.delay);
    t.poison_registers();
    const CpuState before = t.c;
    t.c.ebp = Win::object_table;
    run(Win::scale_object_value_by_setting);
    EXPECT_EQ(byte(Win::object_table + EffectObject::action_delay), k.scaled);
    EXPECT_EQ(t.c.eax, before.eax);
    EXPECT_EQ(t.c.esi, before.esi);
  }
  // The sign is the byte's: a slowed delay of 140 tests negative.
  set_setting(1, 9, 0);
  set_byte(Win::object_table + EffectObject::action_delay, 112);
  t.c.ebp = Win::object_table;
  run(Win::scale_object_value_by_setting);
  EXPECT_EQ(byte(Win::object_table + EffectObject::action_delay), 140);
  EXPECT_EQ(t.c.sf, 1);
  EXPECT_EQ(t.c.zf, 0);
}

}  // namespace
}  // namespace kolv::testing
