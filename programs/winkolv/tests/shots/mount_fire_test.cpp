/*
 * Exercises the mount shot in three layers, each with the routine below it replaced by a recording
 * stub. Tests of launch_mount_shot_at_target go through shoot_at_target and read what the three
 * launch stubs pushed into `launches`. Tests of fire_mount_shot set ECX and EBP and look at the
 * shots it passes on. GroupFire then stubs fire_mount_shot itself, so that fire_group_at_point is
 * judged by the aim points collected in `points`. The machine's memory lasts through a whole test,
 * so loops reset the sound flags, countdowns and records they depend on before each case.
 */
#include "shots/mount_fire.h"

#include <string>
#include <vector>

#include "mount_fire_fixture.h"

namespace kolv::testing {
namespace {

// The launches recorded; the aim at a target turns the object to direction
// 6 and moves its facing fields.
template <class L>
class MountFire : public MountFireMachine<L> {
 public:
  using MountFireMachine<L>::o;
  // The state at the moment of a launch: its registers plus the globals that travel beside them.
  // The globals have to be captured here because some are set only for the launch, such as the
  // variant, which is back at 0 afterwards.
  struct Launch {
    u32 routine, eax, ebx, ecx, edx, esi;
    u16 wx, wy;
    u8 sound, variant;
  };
  std::vector<Launch> launches;
  u32 launched = 0;  // what launch_bullet leaves in launched_record

  MountFire() {
    // 0x1111 is the value before the aim, and the stub below overwrites it with 0x7777.
    // shoot_at_target expects 0x1111 again, which proves that the routine saves this field around
    // the aim, while the new aim point of 500 must stay.
    this->set_word(o + Weapon::facing_third, 0x1111);
    this->stub(L::compute_direction_to_object, {.body = [this](CpuState& c) {
                                                  recomp::wr8(c, o + ObjectRecord::direction, 6);
                                                  recomp::wr16(c, o + Weapon::facing_aim_x, 500);
                                                  recomp::wr16(c, o + Weapon::facing_aim_y, 600);
                                                  recomp::wr16(c, o + Weapon::facing_third, 0x7777);
                                                }});
    for (const recomp::Routine r : {L::launch_direct_shot, L::launch_shot_kind_2, L::launch_bullet})
      this->stub(r, {.body =
                         [this, r](CpuState& c) {
                           // The record is taken before the registers are overwritten with 0xBAD
                           // below.
                           launches.push_back({r.address, c.eax, c.ebx, c.ecx, c.edx, c.esi,
                                               recomp::get(c, L::working_point_x), recomp::get(c, L::working_point_y),
                                               recomp::get(c, L::second_launch_sound),
                                               recomp::get(c, L::effect_launch_variant)});
                           if (r.address == L::launch_bullet.address) recomp::put(c, L::launched_record, launched);
                           c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0xBAD;
                         }});
  }
  // The (dx, dy) of `mount` in row `row` for direction `direction`.
  void mount_offset(u32 mount, u32 direction, u32 row, i16 dx, i16 dy) {
    // The offset tables are not stored in mount order: mount 0 uses table 2, mount 3 table 0. A
    // table has 96 bytes, 12 for each direction, made of three rows of 4 bytes (dx, then dy).
    // Mount 0, direction 3, row 2 is therefore at 96 * 2 + 12 * 3 + 4 * 2 = 236.
    const u32 table_index[] = {2, 1, 3, 0};
    const u32 entry = L::mount_offset_tables + 96 * table_index[mount] + 12 * direction + 4 * row;
    this->set_word(entry, static_cast<u16>(dx));
    this->set_word(entry + 2, static_cast<u16>(dy));
  }
  void set_kind(u8 kind) { this->set_byte(o + Weapon::weapon_kind, kind); }
  // The DOS routine takes the sound number in EAX, the Windows one as its first argument.
  static u32 sound_number(const StubCall& call) { return L::is_dos ? call.eax : call.arguments[0]; }
  // One shot at the muzzle (ax, bx) towards object 21.
  void shoot_at_target(u16 ax, u16 bx) {
    // Clearing both lists makes them hold this one shot, so a caller that fires twice must collect
    // its results between the shots.
    launches.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = ax, this->t.c.ebx = bx, this->t.c.ebp = o, this->t.c.esi = this->object(21);
    this->set_byte(o + ObjectRecord::direction, 3);
    this->run(L::launch_mount_shot_at_target);
    // The aim stub has turned the object to 6, so reading 3 here means that the direction was put
    // back after the launch.
    EXPECT_EQ(this->byte(o + ObjectRecord::direction), 3);
    EXPECT_EQ(this->word(o + Weapon::facing_third), 0x1111);
    EXPECT_EQ(this->word(o + Weapon::facing_aim_x), 500);
  }
};
TYPED_TEST_SUITE(MountFire, Releases);

TYPED_TEST(MountFire, TheShotNumberPicksTheMountAndItsRow) {
  using L = TypeParam;
  // Target bytes have an order of their own: mount 0 reads byte 2 (object 22), mount 1 byte 0,
  // mount 2 byte 3 and mount 3 byte 1.
  const u32 targets[] = {22, 20, 23, 21};  // mounts 0-3
  for (u8 number = 0; number < 14; ++number) {
    // The low two bits of the shot number select the mount and the rest the row: number 9 is mount
    // 1, row 2. Rows end at 2, so 12 and 13 have none and must launch nothing.
    const u32 mount = number % 4, row = number / 4;
    this->mount_offset(mount, 3, row, static_cast<i16>(10 + number), static_cast<i16>(-20 - number));
    // The stub destroys ECX on purpose: the count and shot number checked at the end survive only
    // if fire_mount_shot saves them itself.
    this->stub(L::launch_mount_shot_at_target, {.body = [](CpuState& c) { c.ecx = 0xBAD; }, .kept = kept_registers::none});
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ecx = 0x0500u | number;
    this->t.c.ebp = this->o;
    const u32 ebx = this->t.c.ebx;
    this->run(L::fire_mount_shot);
    const auto shots = this->calls_of(L::launch_mount_shot_at_target);
    if (number >= 12) {
      EXPECT_TRUE(shots.empty());
      EXPECT_EQ(this->t.c.ecx, 0x0500u | number);
      continue;
    }
    ASSERT_EQ(shots.size(), 1u) << int(number);
    // The muzzle is position plus offset minus 6 on both axes. Number 0 gives 1000 + 10 - 6 = 1004
    // and 1000 - 20 - 6 = 974. EAX arrives with its upper half clear, whereas EBX keeps the upper
    // half it had.
    EXPECT_EQ(shots[0].eax, 1000u + 10 + number - 6);
    EXPECT_EQ(shots[0].ebx, (ebx & 0xFFFF0000u) | (1000u - 20 - number - 6));
    EXPECT_EQ(shots[0].esi, this->object(targets[mount]));
    // A launched shot adds one to the second byte of ECX and leaves the shot number in the low
    // byte.
    EXPECT_EQ(this->t.c.ecx, 0x0600u | number);
  }
}

TYPED_TEST(MountFire, AMountWithoutATargetFiresNothing) {
  using L = TypeParam;
  // 255 marks a mount without a target. Shot number 1 selects mount 1, and the check comes before
  // the aim, since no stub at all may be called.
  this->set_byte(L::mount_targets + 0, 255);  // mount 1
  this->t.poison_registers();
  this->t.c.ecx = 0x0301;
  this->t.c.ebp = this->o;
  const CpuState before = this->t.c;
  this->run(L::fire_mount_shot);
  this->expect_registers_kept(before);
  EXPECT_TRUE(this->launches.empty());
  EXPECT_TRUE(this->t.calls().empty());
}

TYPED_TEST(MountFire, EachWeaponKindLaunchesItsOwnShot) {
  using L = TypeParam;
  // Only the entry for direction 3 is filled, not the one for the 6 left by the aim, so the kind
  // 15 muzzle must use the object's own direction: 300 + 5 = 305 and 400 - 3 = 397.
  this->set_word(L::kind15_launch_offsets + 4 * 3, 5);
  this->set_word(L::kind15_launch_offsets + 4 * 3 + 2, static_cast<u16>(-3));
  struct Case {
    u8 kind;
    u32 routine;
    u16 x, y;
  };
  const Case cases[] = {{3, L::launch_direct_shot.address, 300, 400},
                        {15, L::launch_shot_kind_2.address, 305, 397},
                        {16, L::launch_bullet.address, 293, 393},
                        {0, L::launch_bullet.address, 300, 400}};
  for (const Case& k : cases) {
    this->set_kind(k.kind);
    // Damage and range are zeroed for each kind, so the 40 and 77 found below were copied by this
    // very launch. The sound is zeroed as well, because kind 3 runs first and sets it to 29.
    this->set_byte(TestFixture::queued + QueuedWeapon::damage, 0);
    this->set_byte(TestFixture::queued + QueuedWeapon::range, 0);
    this->put(L::second_launch_sound, 0);
    this->shoot_at_target(300, 400);
    ASSERT_EQ(this->launches.size(), 1u) << int(k.kind);
    const auto& l = this->launches[0];
    EXPECT_EQ(l.routine, k.routine);
    EXPECT_EQ(l.eax & 0xFFFF, k.x);
    EXPECT_EQ(l.ebx & 0xFFFF, k.y);
    // The launch aims 8 past the aim point on both axes: 500 + 8 and 600 + 8.
    EXPECT_EQ(l.ecx, 508u);
    EXPECT_EQ(l.edx, 608u);
    EXPECT_EQ(l.esi, 9u);
    if (k.kind == 3 || k.kind == 15) {
      EXPECT_EQ(l.eax, k.x);
      EXPECT_EQ(l.wx, k.x);
      EXPECT_EQ(l.wy, k.y);
    }
    EXPECT_EQ(l.sound, k.kind == 3 ? 29 : 0);
    EXPECT_EQ(l.variant, k.kind == 16 ? 1 : 0);
    EXPECT_EQ(this->get(L::effect_launch_variant), 0);
    EXPECT_EQ(this->byte(TestFixture::queued + QueuedWeapon::damage), 40);
    EXPECT_EQ(this->byte(TestFixture::queued + QueuedWeapon::range), 77);
    EXPECT_EQ(this->t.c.ecx, 508u);
    EXPECT_EQ(this->t.c.esi, 9u);
  }
}

TYPED_TEST(MountFire, ALaunchedBulletFliesEightPixelsFurther) {
  using L = TypeParam;
  this->set_kind(0);
  const u32 b = bullet_record<L>(4);
  this->set_byte(b + Bullet::range, 30);
  this->launched = b;
  this->shoot_at_target(300, 400);
  // One unit of range is 8 pixels, so 30 becomes 31. A launched_record of 0 means that no bullet
  // was made, and the second shot must leave the old record at 31.
  EXPECT_EQ(this->byte(b + Bullet::range), 31);
  this->launched = 0;
  this->shoot_at_target(300, 400);
  EXPECT_EQ(this->byte(b + Bullet::range), 31);
}

TYPED_TEST(MountFire, TheFiringSoundIsPlayedOnceWhileTheSpriteBulletSoundsEveryShot) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    bool in_view, sound_on;
    std::vector<u32> numbers;  // over two shots
  };
  const std::vector<u32> none;
  const Case cases[] = {{0, true, true, {27}},
                        {16, true, true, {43, 43}},
                        {3, true, true, L::is_dos ? std::vector<u32>{27} : none},
                        {15, true, true, L::is_dos ? std::vector<u32>{27} : none},
                        {0, false, true, none},
                        {0, true, false, none}};
  for (const Case& k : cases) {
    this->set_kind(k.kind);
    this->stub_carry(L::is_on_screen, !k.in_view);
    this->put(L::sound_effects_on, k.sound_on ? 1 : 0);
    this->put(L::firing_sound_played, 0);
    // 0x55 is neither the channel 3 nor the 255 of switched-off sound, so finding it afterwards
    // shows that the result was not written.
    this->put(L::last_sound_result, 0x55);
    std::vector<u32> numbers;
    for (int shot = 0; shot < 2; ++shot) {
      this->shoot_at_target(300, 400);
      for (const StubCall& s : this->sounds()) numbers.push_back(TestFixture::sound_number(s));
    }
    EXPECT_EQ(numbers, k.numbers) << int(k.kind) << " " << k.in_view << k.sound_on;
    // Ordinary sounds share the played flag, which silences the second shot. In view it is set
    // even with sound off, while kind 16 neither obeys nor sets it and so sounds twice.
    const bool ordinary = k.kind == 0 || (L::is_dos && (k.kind == 3 || k.kind == 15));
    EXPECT_EQ(this->get(L::firing_sound_played), ordinary && k.in_view ? 1 : 0);
    const u8 result = !k.in_view || (!ordinary && k.kind != 16) ? 0x55 : (k.sound_on ? 3 : 255);
    EXPECT_EQ(this->get(L::last_sound_result), result);
  }
}

TYPED_TEST(MountFire, GroupFireLaunchesFromTheObjectsOwnPosition) {
  using L = TypeParam;
  this->put(L::group_fire_flag, 1);
  this->put(L::group_fire_point_x, 1500);
  this->put(L::group_fire_point_y, 1600);
  // Byte 2 belongs to mount 0, the mount that shot number 0 selects.
  this->set_byte(L::mount_targets + 2, 255);  // group fire ignores the targets
  for (const u8 kind : {u8{3}, u8{15}}) {
    this->set_kind(kind);
    this->put(L::firing_sound_played, 0);
    this->set_byte(TestFixture::queued + QueuedWeapon::damage, 0);
    this->launches.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ecx = 0x0700;
    this->t.c.ebp = this->o;
    const CpuState before = this->t.c;
    // ECX is among the registers compared, so a group launch leaves the count at 7, unlike an
    // aimed shot, which raises it.
    this->run(L::fire_mount_shot);
    // The muzzle is worked out before the launch keeps the registers.
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx);
    ASSERT_EQ(this->launches.size(), 1u);
    const auto& l = this->launches[0];
    EXPECT_EQ(l.routine, kind == 3 ? L::launch_direct_shot.address : L::launch_shot_kind_2.address);
    // The launch starts at the bare position, with no mount offset and no 6 subtracted, and the
    // group point is passed on without the 8 added to an aimed shot.
    EXPECT_EQ(l.eax, 1000u);
    EXPECT_EQ(l.ebx, 1000u);
    EXPECT_EQ(l.ecx, 1500u);
    EXPECT_EQ(l.edx, 1600u);
    EXPECT_EQ(l.esi, 9u);
    EXPECT_EQ(l.wx, 1000);
    EXPECT_EQ(this->get(L::mount_saved_direction), 3);
    // Of the two kinds, only 3 copies its damage into the queued record here; for 15 the zero
    // written above stays.
    EXPECT_EQ(this->byte(TestFixture::queued + QueuedWeapon::damage), kind == 3 ? 40 : 0);
    EXPECT_EQ(this->sounds().size(), L::is_dos && kind == 3 ? 1u : 0u);
  }
  // Another weapon kind aims at mount 0's target, and with none fires nothing.
  this->set_kind(0);
  this->launches.clear();
  this->t.c.ecx = 0x0700;
  this->t.c.ebp = this->o;
  this->run(L::fire_mount_shot);
  EXPECT_TRUE(this->launches.empty());
  EXPECT_EQ(this->t.c.ecx, 0x0700u);
}

TYPED_TEST(MountFire, ADosObjectWithoutAQueuedRecordWritesNothingIntoLowMemory) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    this->set_dword(this->o + ObjectRecord::queued_record, 0);
    // With a record pointer of 0, a write to a record field would land at its bare offset in low
    // memory. The two marker bytes show that the copy is skipped while the shot is still launched.
    this->set_byte(5, 0x11);
    this->set_byte(6, 0x22);
    this->set_kind(3);
    this->shoot_at_target(300, 400);
    EXPECT_EQ(this->launches.size(), 1u);
    EXPECT_EQ(this->byte(5), 0x11);
    EXPECT_EQ(this->byte(6), 0x22);
  } else {
    // Windows swaps a pointer of 0xFFFFFFFF for the default record. Both the source and the
    // destination of the range copy move there, hence 12 and not 77.
    this->set_dword(this->o + ObjectRecord::queued_record, 0xFFFFFFFFu);
    this->set_byte(L::default_queued_record + QueuedWeapon::range_copy, 12);
    this->set_kind(3);
    this->shoot_at_target(300, 400);
    EXPECT_EQ(this->byte(L::default_queued_record + QueuedWeapon::damage), 40);
    EXPECT_EQ(this->byte(L::default_queued_record + QueuedWeapon::range), 12);
  }
}

// Object 5 of group 7 with members 40, 41 and 42 fires at (2000, 3000).
template <class L>
class GroupFire : public MountFire<L> {
 public:
  std::vector<std::pair<u32, u32>> points;
  GroupFire() {
    this->set_byte(this->o + ObjectRecord::group_index, 7);
    members({40, 41, 42});
    this->set_byte(this->o + Weapon::fire_countdown, 0);
    this->set_byte(MountFire<L>::queued + QueuedWeapon::fire_reload, 40);
    // The stub checks the call's contract: the group flag is up, ECX is 0 (mount 0, row 0) and EBP
    // is the object that gave the order, not the member whose turn it is.
    this->stub(L::fire_mount_shot, {.body = [this](CpuState& c) {
                                      EXPECT_EQ(recomp::get(c, L::group_fire_flag), 1);
                                      EXPECT_EQ(c.ecx, 0u);
                                      EXPECT_EQ(c.ebp, this->o);
                                      points.emplace_back(recomp::get(c, L::group_fire_point_x),
                                                          recomp::get(c, L::group_fire_point_y));
                                    }});
    this->stub(L::scale_object_value_by_setting);
  }
  void members(std::vector<u8> list) {
    const u32 g = this->group(7);
    this->set_byte(g + GroupRecord::member_count, static_cast<u8>(list.size()));
    for (u32 i = 0; i < list.size(); ++i) this->set_byte(g + GroupRecord::first_member + i, list[i]);
  }
  void fire() {
    points.clear();
    this->t.forget_calls();
    this->t.c.eax = 2000, this->t.c.ebx = 3000, this->t.c.ebp = this->o;
    this->run(L::fire_group_at_point);
    // The flag must be down after a call whether or not anything fired; left up, it would send
    // later shots of kinds 3 and 15 to the group point.
    EXPECT_EQ(this->get(L::group_fire_flag), 0);
  }
  u8 counter(u32 index) { return this->byte(this->object(index) + Weapon::volley_counter); }
};
TYPED_TEST_SUITE(GroupFire, Releases);

TYPED_TEST(GroupFire, EveryMemberFiresAtThePointWithItsOwnJitter) {
  using L = TypeParam;
  this->set_byte(this->object(41) + Weapon::volley_counter, 15);
  // Each member draws twice, x first, and the low four bits minus 8 are added to the point. 0x00
  // gives 2000 - 8 = 1992, 0x0F gives 3000 + 7 = 3007, and 0x18 gives 0 because its upper bits are
  // dropped.
  this->script_random({0x00, 0x0F, 0x18, 0x27, 0xF8, 0x03});
  this->fire();
  EXPECT_EQ(this->points, (std::vector<std::pair<u32, u32>>{{1992, 3007}, {2000, 2999}, {2000, 2995}}));
  EXPECT_EQ(this->random_draws, 6u);
  // The unjittered point is back in place at the end, so the offsets do not add up from one member
  // to the next.
  EXPECT_EQ(this->get(L::group_fire_point_x), 2000u);
  EXPECT_EQ(this->get(L::group_fire_point_y), 3000u);
  EXPECT_EQ(this->counter(40), 1);
  // The volley counter runs from 0 to 15, so 15 steps to 0.
  EXPECT_EQ(this->counter(41), 0);
  // The reload is 100 minus the queued record's value, here 100 - 40.
  EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), 60);
  EXPECT_EQ(this->calls_of(L::scale_object_value_by_setting).size(), L::is_dos ? 0u : 1u);
}

TYPED_TEST(GroupFire, SidewaysWeaponsFireInFourGroupTurnsOfSixteen) {
  this->set_kind(15);
  this->members({40});
  u32 fired = 0;
  // Sixteen turns take the counter once through its whole cycle, so the starting value does not
  // matter. The countdown must be cleared each turn, as the reload to 60 would block the next one.
  for (int turn = 0; turn < 16; ++turn) {
    this->set_byte(this->o + Weapon::fire_countdown, 0);
    this->script_random({});
    this->fire();
    // A turn that does not fire draws no random numbers.
    EXPECT_EQ(this->random_draws, this->points.size() * 2);
    if (!this->points.empty()) {
      ++fired;
      EXPECT_LE(this->counter(40), 3) << turn;
    }
  }
  EXPECT_EQ(fired, 4u);
}

TYPED_TEST(GroupFire, TheCountdownGatesTheFireAndIsReloadedFromTheQueuedRecord) {
  using L = TypeParam;
  // A countdown above 0 stops the call before it changes anything: the point keeps its 5 and the
  // member's counter does not step.
  this->set_byte(this->o + Weapon::fire_countdown, 1);
  this->put(L::group_fire_point_x, 5);
  this->fire();
  EXPECT_TRUE(this->points.empty());
  EXPECT_EQ(this->get(L::group_fire_point_x), 5u);
  EXPECT_EQ(this->counter(40), 0);
  struct Case {
    u8 reload, countdown;
  };
  // The subtraction is done in 8 bits: 100 - 110 = -10 is stored as 246, a long wait and not zero.
  for (const Case k : {Case{100, 0}, Case{110, 246}, Case{0, 100}}) {
    this->set_byte(this->o + Weapon::fire_countdown, 0);
    this->set_byte(TestFixture::queued + QueuedWeapon::fire_reload, k.reload);
    this->fire();
    EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), k.countdown);
  }
}

TYPED_TEST(GroupFire, AnObjectWithoutAGroupOrMembersStillReloads) {
  // Group 7 with an empty list and group 255, which means no group, both fire nothing, yet the
  // countdown is still reloaded to 60.
  for (const u8 group : {u8{7}, u8{255}}) {
    this->set_byte(this->o + ObjectRecord::group_index, group);
    this->members({});
    this->set_byte(this->o + Weapon::fire_countdown, 0);
    this->fire();
    EXPECT_TRUE(this->points.empty());
    EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), 60);
  }
  // An empty slot in the list is passed over.
  this->set_byte(this->o + ObjectRecord::group_index, 7);
  // The count stays 3 with the gap included, so member 42 behind it is still reached.
  this->members({40, 255, 42});
  this->set_byte(this->o + Weapon::fire_countdown, 0);
  this->fire();
  EXPECT_EQ(this->points.size(), 2u);
}

}  // namespace
}  // namespace kolv::testing
