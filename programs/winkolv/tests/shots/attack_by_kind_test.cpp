// The attack step's paths by object kind, seen through the calls it makes:
// which callees run in which order, what each is handed, and what the step
// leaves behind for the update step that called it.
#include <vector>

#include "shot_fixture.h"
#include "shots/attack_step.h"
#include "shots/bullet_record.h"
#include "shots/object_fields.h"

namespace kolv::testing {
namespace {

// Object 7 at (300, 400) with shot speed 0x9C (a byte above 127, so a sign
// extension into ESI would show); every callee is a recording stub.
template <class L>
class AttackByKind : public ShotHarness<L> {
 public:
  static constexpr u32 queued = 0x00CB0000;
  static constexpr u32 table_eax = 0x0BADF00Du;     // what the offset table leaves in EAX
  static constexpr u32 action_edi = 0xABCD0077u;    // EDI as the action update leaves it
  static constexpr u32 action_eax = 0x12340000u | 310;
  static constexpr u32 action_ecx = 0x55550000u | 900;
  static constexpr u32 action_edx = 0x66660000u | 1000;
  static constexpr u32 scattered_ecx = 0x55550000u | 905;
  u32 o = this->object(7);
  bool action_refuses = false;
  bool launch_fails = false;
  std::vector<u8> speed_at_action;      // launch speed when the action update runs
  std::vector<u8> range_at_bullet;      // object's weapon range when the bullet goes off
  std::vector<u8> on_screen_at_bullet;  // the on-screen flag when the bullet goes off

  AttackByKind() {
    this->set_word(o + ObjectRecord::x, 300);
    this->set_word(o + ObjectRecord::y, 400);
    this->set_byte(o + Weapon::shot_speed, 0x9C);
    this->set_byte(o + Weapon::skill, 80);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    this->set_byte(queued + QueuedWeapon::range, 25);
    this->set_byte(queued + QueuedWeapon::damage, 33);
    this->set_word(queued + QueuedWeapon::target_x, 900);
    this->stub(L::choose_object_offset_target, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::select_type_offset_table, {.body =
                                                 [](CpuState& c) {
                                                   c.eax = table_eax;
                                                   c.ebx = 410;
                                                   c.ecx = 0x00770000u | 900;
                                                   c.edx = 1000;
                                                 },
                                             .kept = kept_registers::ebp});
    this->stub(L::update_object_action, {.body =
                                             [this](CpuState& c) {
                                               speed_at_action.push_back(recomp::get(c, L::launch_speed));
                                               c.eax = action_eax;
                                               c.ecx = action_ecx;
                                               c.edx = action_edx;
                                               c.edi = action_edi;
                                               c.cf = action_refuses;
                                             },
                                         .kept = kept_registers::ebx | kept_registers::ebp});
    this->stub(L::scatter_aim_point, {.body = [](CpuState& c) { c.ecx = scattered_ecx; }});
    this->stub(L::direction_from_delta);
    this->stub(L::set_launch_sound_by_kind);
    this->stub(L::engage_queued_target);
    for (const recomp::Routine r : {L::launch_shot_kind_66, L::launch_aimed_shot})
      this->stub(r, {.body =
                         [this](CpuState& c) {
                           c.cf = launch_fails;
                           c.ebp = ShotHarness<L>::shot(3);
                         },
                     .kept = kept_registers::none});
    this->stub(L::launch_bullet, {.body =
                                      [this](CpuState& c) {
                                        range_at_bullet.push_back(recomp::rd8(c, o + Weapon::weapon_range));
                                        on_screen_at_bullet.push_back(recomp::get(c, L::combat_on_screen));
                                        c.ebp = 0xBAD;
                                      },
                                  .kept = kept_registers::none});
    this->stub(L::fire_group_at_point, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept_registers::none});
    this->stub_carry(L::is_on_screen, false);
  }

  // The attack step for an object of kind `kind`; true when it attacked.
  bool attack(u8 kind) {
    this->set_byte(o + ObjectRecord::kind, kind);
    speed_at_action.clear();
    range_at_bullet.clear();
    on_screen_at_bullet.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = o;
    this->t.c.edi = queued;
    this->run(L::step_object_attack);
    return !this->t.c.cf;
  }
};
TYPED_TEST_SUITE(AttackByKind, Releases);

enum Callee : u8 { offset_target, offset_table, action, scatter, sound, aimed, kind_66, group, engage, screen, bullet, salvo };

template <class L>
u32 address_of(Callee callee) {
  const recomp::Routine routines[] = {L::choose_object_offset_target,
                                      L::select_type_offset_table,
                                      L::update_object_action,
                                      L::scatter_aim_point,
                                      L::set_launch_sound_by_kind,
                                      L::launch_aimed_shot,
                                      L::launch_shot_kind_66,
                                      L::fire_group_at_point,
                                      L::engage_queued_target,
                                      L::is_on_screen,
                                      L::launch_bullet,
                                      L::step_salvo_attack};
  return routines[callee].address;
}

TYPED_TEST(AttackByKind, EachPathCallsItsCalleesInOrder) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 kind;
    u16 tag;          // word +14 of the queued record
    u8 weapon_mode;   // 3: no reference test
    u8 fire_counter;  // blocked bullets
    bool refuses;     // the action update calls the attack off
    bool attacks;
    std::vector<Callee> calls;
  };
  const Case cases[] = {
      {"aimed", 25, 900, 0, 0, false, true, {offset_target, offset_table, action, scatter, sound, aimed}},
      {"aimed kind 0", 0, 900, 0, 0, false, true, {offset_target, offset_table, action, scatter, sound, aimed}},
      {"aimed refused", 25, 900, 0, 0, true, false, {offset_target, offset_table, action}},
      {"kind 38", 38, 900, 0, 0, false, true, {offset_target, offset_table, action, kind_66}},
      {"kind 38 refused", 38, 900, 0, 0, true, false, {offset_target, offset_table, action}},
      {"group", 32, 900, 0, 0, false, true, {offset_target, offset_table, action, group}},
      {"group refused", 32, 900, 0, 0, true, false, {offset_target, offset_table, action}},
      {"group reference", 32, 64302, 0, 0, false, false, {}},
      {"second-kind reference", 32, 61215, 2, 0, false, false, {}},
      {"group reference, mode 3", 32, 64302, 3, 0, false, true, {offset_target, offset_table, action, group}},
      {"second-kind reference, mode 3", 32, 61215, 3, 0, false, true, {offset_target, offset_table, action, group}},
      {"bullet", 34, 64302, 0, 1, false, true, {offset_target, offset_table, action, engage, scatter, screen, bullet}},
      {"bullet refused", 34, 900, 0, 0, true, false, {offset_target, offset_table, action}},
      {"bullet paused", 34, 900, 0, 2, false, false, {offset_target, offset_table, action}},
      {"bullet paused, refused", 34, 900, 0, 2, true, false, {offset_target, offset_table, action}},
      {"idle", 36, 900, 0, 0, false, false, {}},
      {"idle, refused", 36, 900, 0, 0, true, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->set_word(TestFixture::queued + QueuedWeapon::target_x, k.tag);
    this->set_byte(this->o + Weapon::weapon_kind, k.weapon_mode);
    this->set_byte(this->o + Weapon::blocked_shot_count, k.fire_counter);
    this->set_byte(this->o + Weapon::attack_given_up, 0);
    this->action_refuses = k.refuses;
    this->put(L::attack_action_done, 1);
    this->put(L::launch_speed, 0);
    EXPECT_EQ(this->attack(k.kind), k.attacks);
    EXPECT_EQ(this->get(L::attack_action_done), 0);
    EXPECT_EQ(this->t.c.ebp, this->o);

    // The aim's direction is the only call outside the list.
    std::vector<u32> seen = this->calls();
    std::erase(seen, L::direction_from_delta.address);
    std::vector<u32> expected;
    for (const Callee callee : k.calls) expected.push_back(address_of<L>(callee));
    EXPECT_EQ(seen, expected);

    // The offset table's EAX reaches the action update, and the launch speed
    // is the object's before it runs.
    const auto actions = this->calls_of(L::update_object_action);
    for (const StubCall& call : actions) {
      EXPECT_EQ(call.eax, TestFixture::table_eax);
      EXPECT_EQ(call.ebp, this->o);
    }
    EXPECT_EQ(this->speed_at_action, std::vector<u8>(actions.size(), 0x9C));

    // A bullet attack given up clears the count and pauses the weapon; a
    // refusal by the action update comes first and leaves both alone.
    const bool given_up = k.kind == 34 && k.fire_counter >= 2 && !k.refuses;
    EXPECT_EQ(this->byte(this->o + Weapon::blocked_shot_count), given_up ? 0 : k.fire_counter);
    EXPECT_EQ(this->byte(this->o + Weapon::attack_given_up), given_up ? 6 : 0);
  }
}

TYPED_TEST(AttackByKind, TheSalvoIsTheWholeAttackOfKind24) {
  using L = TypeParam;
  for (const bool carry : {false, true}) {
    this->stub(L::step_salvo_attack, {.body = [carry](CpuState& c) {
                                        c.cf = carry;
                                        c.esi = 0x5A1;
                                      },
                                      .kept = kept_registers::all & ~kept_registers::esi});
    this->put(L::attack_action_done, 1);
    EXPECT_EQ(this->attack(24), !carry);
    EXPECT_EQ(this->calls(), std::vector<u32>{L::step_salvo_attack.address});
    EXPECT_EQ(this->get(L::attack_action_done), 0);
    EXPECT_EQ(this->t.c.esi, 0x5A1u);
    const auto salvo = this->calls_of(L::step_salvo_attack);
    ASSERT_EQ(salvo.size(), 1u);
    EXPECT_EQ(salvo[0].ebp, this->o);
  }
}

TYPED_TEST(AttackByKind, TheLaunchGetsTheScatteredAimAndTheSpeed) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u32 launch;
    u32 ecx;  // kind 38 aims without a scatter
  };
  const Case cases[] = {{25, L::launch_aimed_shot.address, TestFixture::scattered_ecx},
                        {38, L::launch_shot_kind_66.address, TestFixture::action_ecx},
                        {34, L::launch_bullet.address, TestFixture::scattered_ecx}};
  for (const Case& k : cases) {
    EXPECT_TRUE(this->attack(k.kind));
    const auto launches = this->calls_at(k.launch);
    ASSERT_EQ(launches.size(), 1u) << int(k.kind);
    EXPECT_EQ(launches[0].ebp, this->o);
    EXPECT_EQ(launches[0].esi, 0x9Cu);
    EXPECT_EQ(launches[0].eax, TestFixture::action_eax);
    EXPECT_EQ(launches[0].ecx, k.ecx);
    EXPECT_EQ(launches[0].edx, TestFixture::action_edx);
  }
  // The group fires at the aimed point, zero-extended.
  this->set_word(TestFixture::queued + QueuedWeapon::target_x, 900);
  EXPECT_TRUE(this->attack(32));
  const auto fires = this->calls_of(L::fire_group_at_point);
  ASSERT_EQ(fires.size(), 1u);
  EXPECT_EQ(fires[0].eax, 900u);
  EXPECT_EQ(fires[0].ebx, 1000u);
  EXPECT_EQ(fires[0].ebp, this->o);
}

TYPED_TEST(AttackByKind, TheScatterComesFromTheThresholdIn16Bits) {
  using L = TypeParam;
  struct Case {
    u8 threshold;
    bool unchanged;  // flags103 bit 7
    u16 scatter;
  };
  const Case cases[] = {
      {0, false, 32},      {103, false, 0},     {204, false, 0},     {205, false, 32},     {250, false, 18},
      {255, false, 16},    {128, true, 0},      {129, true, 0x3FFF}, {200, true, 0x3FEE}, {255, true, 0x3FE0},
      {64, true, 16},      {126, true, 0},      {1, false, 31},
  };
  for (const u8 kind : {u8{25}, u8{34}}) {
    for (const Case& k : cases) {
      this->set_byte(this->o + Weapon::skill, k.threshold);
      this->set_byte(this->o + ObjectRecord::flags103, k.unchanged ? 0x80 : 0x7F);
      EXPECT_TRUE(this->attack(kind));
      const auto scatters = this->calls_of(L::scatter_aim_point);
      ASSERT_EQ(scatters.size(), 1u);
      // Only DI changes: the upper half of EDI, EAX and ECX are as the action
      // update left them.
      EXPECT_EQ(scatters[0].edi, (TestFixture::action_edi & 0xFFFF0000u) | k.scatter)
          << int(kind) << " " << int(k.threshold) << " " << k.unchanged;
      EXPECT_EQ(scatters[0].eax, TestFixture::action_eax);
      EXPECT_EQ(scatters[0].ecx, TestFixture::action_ecx);
      EXPECT_EQ(scatters[0].edx, TestFixture::action_edx);
    }
  }
}

TYPED_TEST(AttackByKind, AFailedLaunchStillCountsAsAnAttack) {
  using L = TypeParam;
  for (const u8 kind : {u8{25}, u8{38}}) {
    for (const bool fails : {false, true}) {
      this->launch_fails = fails;
      this->set8(3, Shot::base_height, 9);
      EXPECT_TRUE(this->attack(kind));
      EXPECT_EQ(this->field8(3, Shot::base_height), fails ? 9 : 10) << int(kind);
      EXPECT_EQ(this->t.c.ebp, this->o);
    }
  }
  (void)L::is_dos;
}

// Kinds 32 and 34 read their queued record through the object; a pointer of
// 0 or -1 reads the default record in the Windows release and wraps into low
// guest memory in the DOS release.
template <class L>
u32 record_read_for(u32 pointer) {
  return L::is_dos ? pointer : static_cast<u32>(L::default_queued_record);
}

TYPED_TEST(AttackByKind, AMissingQueuedRecordReadsTheFallback) {
  using L = TypeParam;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pointer);
    const u32 read = record_read_for<L>(pointer);
    this->set_dword(this->o + ObjectRecord::queued_record, pointer);
    this->set_byte(this->o + Weapon::weapon_kind, 0);

    // Group fire: a reference tag in the fallback record holds it.
    for (const u16 tag : {u16{64302}, u16{61215}, u16{900}}) {
      this->set_word(read + QueuedWeapon::target_x, tag);
      EXPECT_EQ(this->attack(32), tag == 900) << tag;
      EXPECT_EQ(this->calls_of(L::fire_group_at_point).size(), tag == 900 ? 1u : 0u);
    }

    // Bullet: range and damage come from the fallback record, in place
    // before the bullet goes off.
    this->set_byte(read + QueuedWeapon::range, 41);
    this->set_byte(read + QueuedWeapon::damage, 52);
    EXPECT_TRUE(this->attack(34));
    EXPECT_EQ(this->range_at_bullet, std::vector<u8>{41});
    EXPECT_EQ(this->byte(this->o + Weapon::shot_damage), 52);
  }
}

TYPED_TEST(AttackByKind, TheBulletSoundIsSetOnlyOnScreen) {
  using L = TypeParam;
  const u32 stale = bullet_record<L>(4);
  this->set_byte(stale + Bullet::range, 20);
  this->put(L::on_screen_view_x, 0x1F0);
  for (const bool in_view : {false, true}) {
    SCOPED_TRACE(in_view);
    this->stub_carry(L::is_on_screen, !in_view);
    this->put(L::combat_event_kind, 0x77);
    this->put(L::combat_event_word, 0x1234);
    this->put(L::combat_on_screen, 0x55);
    // A record left from an earlier bullet is forgotten before this one.
    this->put(L::launched_record, stale);
    this->set_byte(this->o + ObjectRecord::flags152, 0x80);
    EXPECT_TRUE(this->attack(34));
    EXPECT_EQ(this->get(L::combat_event_kind), in_view ? 3 : 0x77);
    EXPECT_EQ(this->get(L::combat_event_word), in_view ? 0x1F0 : 0x1234);
    EXPECT_EQ(this->on_screen_at_bullet, std::vector<u8>{static_cast<u8>(in_view ? 1 : 0x55)});
    EXPECT_EQ(this->get(L::combat_on_screen), 0);
    EXPECT_EQ(this->get(L::launched_record), 0u);
    EXPECT_EQ(this->byte(stale + Bullet::range), 20);
    EXPECT_EQ(this->byte(this->o + ObjectRecord::flags152), 0x81);
    EXPECT_EQ(this->t.c.ebp, this->o);
    const auto screen = this->calls_of(L::is_on_screen);
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0].eax & 0xFFFF, 300u);
    EXPECT_EQ(screen[0].ebx & 0xFFFF, 400u);
  }
}

}  // namespace
}  // namespace kolv::testing
