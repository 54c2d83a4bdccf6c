/*
 * Runs the attack step on one object whose callees are mostly recording stubs, then checks which
 * launch routine each kind reaches, what registers it is handed and what memory is left behind. A
 * test sets the fixture's switches, which the stubs read when called, runs the step through
 * attack(), and reads the recorded calls and samples. Carry is the result flag throughout: set
 * means refused, failed or not found, so a clear carry after the step means it attacked. The last
 * test enters engage_queued_target directly; it is not stubbed here, so bullet attacks run it too.
 */
#include "shots/attack_step.h"

#include <string>
#include <vector>

#include "shot_fixture.h"
#include "shots/bullet_record.h"
#include "shots/object_fields.h"

namespace kolv::testing {
namespace {

// Object 6 at (700, 800), shot speed 8, skill 80, aiming from (710, 810) at
// (900, 1000); its queued record gives range 25 and damage 33.
template <class L>
class AttackStep : public ShotHarness<L> {
 public:
  // Guest address of the queued record; the object's queued_record points at it and attack() also
  // passes it in EDI.
  static constexpr u32 queued = 0x00CA0000;
  u32 o = this->object(6);
  // The stubs capture this, so a change to these switches takes effect at the next call without
  // stubbing again.
  bool action_refuses = false;
  bool launch_fails = false;
  // What the bullet stub stores in launched_record; 0 stands for a launch that left no record.
  u32 launched = 0;
  std::vector<u16> spreads;
  // Sampled inside the bullet stub because the step clears the flag before it returns.
  std::vector<u8> on_screen_during_launch;

  AttackStep() {
    this->set_word(o + ObjectRecord::x, 700);
    this->set_word(o + ObjectRecord::y, 800);
    this->set_byte(o + Weapon::shot_speed, 8);
    this->set_byte(o + Weapon::skill, 80);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    this->set_byte(queued + QueuedWeapon::range, 25);
    this->set_byte(queued + QueuedWeapon::damage, 33);
    this->set_word(queued + QueuedWeapon::target_x, 900);
    // The upper halves of ECX and EDX are deliberately non-zero, so a test can tell a full 32-bit
    // hand-over from one cut to 16 bits and zero-extended.
    this->stub(L::choose_object_offset_target, {.body = [](CpuState& c) {
                                                  c.eax = 710, c.ebx = 810, c.ecx = 0x55550000u | 900;
                                                  c.edx = 0x66660000u | 1000;
                                                }});
    this->stub(L::select_type_offset_table);
    this->stub(L::update_object_action, {.body = [this](CpuState& c) { c.cf = action_refuses; }});
    this->stub(L::scatter_aim_point, {.body = [this](CpuState& c) { spreads.push_back(static_cast<u16>(c.edi)); }});
    this->stub(L::direction_from_delta,
               {.body = {}, .kept = kept_registers::edx | kept_registers::ebp});  // the rest it changes
    for (const recomp::Routine r : {L::launch_shot_kind_66, L::launch_aimed_shot})
      this->stub(r, {.body =
                         [this](CpuState& c) {
                           c.cf = launch_fails;
                           // The launch returns the new shot in EBP, so the step has to use it for
                           // the height and then put the object back.
                           c.ebp = ShotHarness<L>::shot(2);
                         },
                     .kept = kept_registers::none});
    this->stub(L::launch_bullet, {.body =
                                      [this](CpuState& c) {
                                        on_screen_during_launch.push_back(recomp::get(c, L::combat_on_screen));
                                        recomp::put(c, L::launched_record, launched);
                                        // A junk EBP shows whether the step restores the object
                                        // after the launch.
                                        c.ebp = 0xBAD;
                                      },
                                  .kept = kept_registers::none});
    this->stub(L::step_salvo_attack);
    this->stub(L::fire_group_at_point, {.body = {}, .kept = kept_registers::none});
    // Carry set means off screen here, and for is_enemy_target it means not an enemy, so by
    // default a bullet sets no event and engages nobody.
    this->stub_carry(L::is_on_screen, true);
    this->stub_carry(L::is_enemy_target, true);
    this->stub(L::engage_enemy_object);
  }
  // The attack step for kind `kind`; true when it attacked (CF clear).
  bool attack(u8 kind) {
    this->set_byte(o + ObjectRecord::kind, kind);
    spreads.clear();
    on_screen_during_launch.clear();
    this->t.forget_calls();
    // Poisoning comes before EBP and EDI are loaded, as it would otherwise overwrite the step's
    // inputs.
    this->t.poison_registers();
    this->t.c.ebp = o;
    this->t.c.edi = queued;
    this->run(L::step_object_attack);
    return !this->t.c.cf;
  }
  // Keeps just the five attack routines, in call order, so that aiming and action calls do not
  // affect the comparison.
  std::vector<u32> launch_routines() const {
    std::vector<u32> out;
    for (const u32 a : this->calls())
      if (a == L::launch_shot_kind_66.address || a == L::launch_aimed_shot.address || a == L::launch_bullet.address ||
          a == L::fire_group_at_point.address || a == L::step_salvo_attack.address)
        out.push_back(a);
    return out;
  }
};
TYPED_TEST_SUITE(AttackStep, Releases);

TYPED_TEST(AttackStep, EachKindAttacksInItsOwnWay) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u32 routine;  // 0: no attack
    bool attacks;
  };
  const Case cases[] = {{32, L::fire_group_at_point.address, true},
                        {34, L::launch_bullet.address, true},     {36, 0, false},
                        {38, L::launch_shot_kind_66.address, true}, {25, L::launch_aimed_shot.address, true},
                        {0, L::launch_aimed_shot.address, true}};
  for (const Case& k : cases) {
    // Starts at 1 so that the 0 expected afterwards proves the step cleared it, even for kind 36,
    // which does not attack.
    this->put(L::attack_action_done, 1);
    EXPECT_EQ(this->attack(k.kind), k.attacks) << int(k.kind);
    EXPECT_EQ(this->launch_routines(), k.routine == 0 ? std::vector<u32>{} : std::vector<u32>{k.routine});
    EXPECT_EQ(this->get(L::attack_action_done), 0);
  }
  // The salvo is entered by a jump: it returns to the attack step's caller.
  this->put(L::attack_action_done, 1);
  this->attack(24);
  EXPECT_EQ(this->get(L::attack_action_done), 0);
  ASSERT_EQ(this->calls_of(L::step_salvo_attack).size(), 1u);
  // One return address lies below the initial stack pointer, the one for the step's own caller; a
  // call instead of a jump would have pushed a second and given minus 8.
  EXPECT_EQ(this->calls_of(L::step_salvo_attack)[0].esp, recomp::testing::initial_stack_pointer - 4);
}

TYPED_TEST(AttackStep, TheActionUpdateCallsOffEveryAttackButTheSalvo) {
  this->action_refuses = true;
  for (const u8 kind : {u8{32}, u8{34}, u8{38}, u8{25}}) {
    EXPECT_FALSE(this->attack(kind)) << int(kind);
    EXPECT_TRUE(this->launch_routines().empty());
  }
  // The salvo is reached even though the action update is set to refuse.
  this->attack(24);
  EXPECT_EQ(this->launch_routines(), (std::vector<u32>{TypeParam::step_salvo_attack.address}));
}

TYPED_TEST(AttackStep, TheSpreadShrinksWithTheSkill) {
  using L = TypeParam;
  struct Case {
    u8 skill;
    bool no_bonus;
    u16 spread;
  };
  // The expected values follow (128 - skill) / 4, after a quarter of the skill is added in 8 bits
  // unless bit 7 of flags103 is set. Skill 80 becomes 100 and gives 28 / 4 = 7; without the bonus
  // it gives 48 / 4 = 12. A raised skill of 128 or more gives 0, as 204 + 51 = 255 does, but 205 +
  // 51 = 256 wraps to 0 and gives the full 32.
  const Case cases[] = {{0, false, 32},  {80, false, 7},  {101, false, 0}, {102, false, 0},
                        {204, false, 0}, {205, false, 32}, {80, true, 12}, {127, true, 0}, {0, true, 32}};
  for (const Case& k : cases) {
    this->set_byte(this->o + Weapon::skill, k.skill);
    // 0x7F sets all the other bits, so the bonus can depend on bit 7 alone.
    this->set_byte(this->o + ObjectRecord::flags103, k.no_bonus ? 0x80 : 0x7F);
    this->attack(25);
    ASSERT_EQ(this->spreads.size(), 1u);
    EXPECT_EQ(this->spreads[0], k.spread) << int(k.skill) << " " << k.no_bonus;
  }
  // Kind 38 aims without a spread.
  this->attack(38);
  EXPECT_TRUE(this->spreads.empty());
  (void)L::is_dos;
}

TYPED_TEST(AttackStep, AnAimedShotRisesOneStepAndCarriesItsLaunchSound) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    bool fails;
    u8 height, sound;
  };
  // Kind 38 (34 + 4) keeps the preset sound 0x44 because its path does not choose one. In the last
  // case the launch fails: the height stays 4, yet the sound is already set and the step still
  // reports an attack.
  const Case cases[] = {{25, false, 5, 18}, {30, false, 5, 21}, {6, false, 5, 22}, {7, false, 5, 255},
                        {34 + 4, false, 5, 0x44}, {25, true, 4, 18}};
  for (const Case& k : cases) {
    this->launch_fails = k.fails;
    this->set8(2, Shot::base_height, 4);
    this->put(L::launch_sound, 0x44);
    EXPECT_TRUE(this->attack(k.kind));
    EXPECT_EQ(this->field8(2, Shot::base_height), k.height) << int(k.kind);
    EXPECT_EQ(this->get(L::launch_sound), k.sound);
    EXPECT_EQ(this->t.c.ebp, this->o);
    const auto launches = this->calls_of(k.kind == 38 ? L::launch_shot_kind_66 : L::launch_aimed_shot);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].esi, 8u);
    EXPECT_EQ(launches[0].ecx, 0x55550000u | 900);
    EXPECT_EQ(this->get(L::launch_speed), 8);
  }
}

TYPED_TEST(AttackStep, AGroupReferenceHoldsTheGroupFireOfMostWeapons) {
  using L = TypeParam;
  struct Case {
    u16 tag;
    u8 weapon;
    bool fires;
  };
  // Tags 64302 and 61215 hold the fire for weapons 0 and 15, while weapon 3 fires despite the tag;
  // an ordinary target x such as 900 does not hold it.
  const Case cases[] = {{64302, 0, false}, {61215, 15, false}, {64302, 3, true}, {900, 0, true}};
  for (const Case& k : cases) {
    this->set_word(TestFixture::queued + QueuedWeapon::target_x, k.tag);
    this->set_byte(this->o + Weapon::weapon_kind, k.weapon);
    this->set_byte(this->o + ObjectRecord::kind, 32);
    this->t.forget_calls();
    // Set up by hand rather than through attack(), because the register snapshot must be taken
    // between loading EBP and the run. EDI stays poisoned, so the record has to be found through
    // the object.
    this->t.poison_registers();
    this->t.c.ebp = this->o;
    const CpuState before = this->t.c;
    this->run(L::step_object_attack);
    EXPECT_EQ(this->t.c.cf == 0, k.fires) << k.tag << " " << int(k.weapon);
    // The group stub keeps no registers, so on the firing path the step itself must save and
    // restore them.
    this->expect_registers_kept(before);
    const auto fires = this->calls_of(L::fire_group_at_point);
    ASSERT_EQ(fires.size(), k.fires ? 1u : 0u);
    // A held attack stops before the action update, so the object's action is not advanced either.
    EXPECT_EQ(this->calls_of(L::update_object_action).size(), k.fires ? 1u : 0u);
    if (k.fires) {
      // The low word of the aim's ECX, without its 0x5555 upper half.
      EXPECT_EQ(fires[0].eax, 900u);
      EXPECT_EQ(fires[0].ebx, 1000u);
      EXPECT_EQ(fires[0].ebp, this->o);
    }
  }
}

TYPED_TEST(AttackStep, TheBulletAttackTakesRangeAndDamageFromTheQueuedRecord) {
  using L = TypeParam;
  const u32 b = bullet_record<L>(9);
  this->set_byte(b + Bullet::range, 25);
  this->launched = b;
  this->put(L::on_screen_view_x, 123);
  for (const bool in_view : {false, true}) {
    this->stub_carry(L::is_on_screen, !in_view);
    this->put(L::combat_event_kind, 0);
    // Bit 6 is preset to show that the step adds bit 0 and leaves the rest: 0x40 becomes 0x41.
    this->set_byte(this->o + ObjectRecord::flags152, 0x40);
    EXPECT_TRUE(this->attack(34));
    EXPECT_EQ(this->byte(this->o + Weapon::weapon_range), 25);
    EXPECT_EQ(this->byte(this->o + Weapon::shot_damage), 33);
    EXPECT_EQ(this->byte(this->o + ObjectRecord::flags152), 0x41);
    EXPECT_EQ(this->t.c.ebp, this->o);
    EXPECT_EQ(this->on_screen_during_launch, (std::vector<u8>{static_cast<u8>(in_view ? 1 : 0)}));
    EXPECT_EQ(this->get(L::combat_on_screen), 0);
    EXPECT_EQ(this->get(L::combat_event_kind), in_view ? 3 : 0);
    if (in_view) {
      EXPECT_EQ(this->get(L::combat_event_word), 123);
    }
    const auto screen = this->calls_of(L::is_on_screen);
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0].eax & 0xFFFF, 700u);
    EXPECT_EQ(screen[0].ebx & 0xFFFF, 800u);
    const auto launch = this->calls_of(L::launch_bullet);
    ASSERT_EQ(launch.size(), 1u);
    EXPECT_EQ(launch[0].ebp, this->o);
    EXPECT_EQ(launch[0].esi, 8u);
    // engage_queued_target runs for real here, so its call shows up through the enemy test it
    // makes.
    EXPECT_EQ(this->calls_of(L::is_enemy_target).size(), 1u);
    EXPECT_EQ(this->spreads.size(), 1u);
  }
  // Each launch adds one to the range of the record it left: 25 becomes 26 and then 27 over the
  // two passes. With launched at 0 the record is not touched again.
  EXPECT_EQ(this->byte(b + Bullet::range), 27);
  this->launched = 0;
  EXPECT_TRUE(this->attack(34));
  EXPECT_EQ(this->byte(b + Bullet::range), 27);
}

TYPED_TEST(AttackStep, TwoBlockedBulletsGiveTheBulletAttackUp) {
  using L = TypeParam;
  // The limit is two: a count of 1 still fires and stays 1, while 2 and 200 fire nothing, reset
  // the count to 0 and write 6 to attack_given_up.
  for (const u8 blocked : {u8{1}, u8{2}, u8{200}}) {
    this->set_byte(this->o + Weapon::blocked_shot_count, blocked);
    this->set_byte(this->o + Weapon::attack_given_up, 0);
    const bool attacked = this->attack(34);
    EXPECT_EQ(attacked, blocked < 2);
    EXPECT_EQ(this->calls_of(L::launch_bullet).size(), blocked < 2 ? 1u : 0u);
    EXPECT_EQ(this->byte(this->o + Weapon::blocked_shot_count), blocked < 2 ? blocked : 0);
    EXPECT_EQ(this->byte(this->o + Weapon::attack_given_up), blocked < 2 ? 0 : 6);
  }
}

TYPED_TEST(AttackStep, TheQueuedTargetIsEngagedWhenItIsAnEnemy) {
  using L = TypeParam;
  // A full dword, since the reference is copied as 32 bits starting at target_x.
  this->set_dword(TestFixture::queued + QueuedWeapon::target_x, 0x00120034u);
  const u32 target = this->object(50);
  for (const bool enemy : {true, false}) {
    this->set_dword(this->o + Weapon::target_reference, 0xAAAABBBBu);
    std::vector<u32> references;
    // Samples the reference during the enemy test, when the queued one must already be in place.
    // The stub holds references to this pass's locals, so it must not run after the pass ends; the
    // next pass installs its own.
    this->stub(L::is_enemy_target, {.body = [&](CpuState& c) {
                                      references.push_back(recomp::rd32(c, this->o + Weapon::target_reference));
                                      c.cf = !enemy;
                                      c.esi = target;
                                    },
                                    .kept = kept_registers::all & ~kept_registers::esi});
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = this->o;
    const CpuState before = this->t.c;
    this->run(L::engage_queued_target);
    this->expect_registers_kept(before);
    EXPECT_EQ(references, (std::vector<u32>{0x00120034u}));
    // For an enemy the old reference is put back after the test; otherwise the queued one stays.
    EXPECT_EQ(this->dword(this->o + Weapon::target_reference), enemy ? 0xAAAABBBBu : 0x00120034u);
    const auto engaged = this->calls_of(L::engage_enemy_object);
    ASSERT_EQ(engaged.size(), enemy ? 1u : 0u);
    if (enemy) {
      // The target that the enemy test returns in ESI is passed straight on to the engagement.
      EXPECT_EQ(engaged[0].esi, target);
      EXPECT_EQ(engaged[0].ebp, this->o);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
