/*
 * Runs the bullet launch of each release on a simulated CPU and checks what it leaves in the
 * registers, the bullet table and shared memory. The fixture frees the bullet table, places a
 * shooter with two possible targets, and puts stubs in place of the point search, the engagement
 * and the speed scaling. A test picks what the search reports through `found` and then goes
 * through launch(), which loads the registers and turns the carry flag into a result. Records are
 * taken in table order, so the loops that look at record 0 free it again before each launch.
 */
#include "shots/bullet_launch.h"

#include <array>

#include "shot_fixture.h"
#include "shots/bullet_record.h"
#include "shots/object_fields.h"

namespace kolv::testing {
namespace {

// Object 9 of side 1 at (800, 900) fires from (808, 908) at (1000, 1200),
// speed 6; its terrain byte lies at `cell` with terrain code 5 of height 3.
template <class L>
class BulletLaunch : public ShotHarness<L> {
 public:
  static constexpr u32 cell = 0x00CF0100;
  // object() takes an index, place_object() a number one higher: the shooter placed as 10 is
  // object(9).
  u32 shooter = this->object(9);
  u32 found = 0;  // the object find_object_at_point reports, 0 = none

  BulletLaunch() {
    // A first word of 0xFFFF marks a record as free, and a launch needs a free one to succeed.
    for (u32 i = 0; i < BULLET_COUNT; ++i) this->set_word(bullet_record<L>(i), 0xFFFF);
    this->place_object(10, 1, 800, 900);
    this->set_dword(shooter + Weapon::terrain_cell, cell);
    // Bit 7 is set on top of code 5, so the height is found only if the launch masks it off before
    // indexing the table.
    this->set_byte(cell, 0x85);
    this->set_byte(L::terrain_height_table + 5, 3);
    this->set_byte(shooter + Weapon::shot_damage, 12);
    this->set_byte(shooter + Weapon::weapon_range, 20);
    this->put(L::object_pass_index, 9);
    this->place_object(31, 2, 1000, 1200);  // index 30, another side
    this->place_object(32, 1, 1000, 1200);  // index 31, the shooter's side
    this->stub(L::find_object_at_point, {.body =
                                             [this](CpuState& c) {
                                               // Carry set means that nothing was found; EBP is
                                               // then left alone, otherwise it addresses the
                                               // object.
                                               c.cf = found == 0;
                                               if (found != 0) c.ebp = found;
                                               // The junk makes the search destroy the caller's
                                               // registers, so launch() can prove that ECX and EDX
                                               // are saved around it.
                                               c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = 0xBAD;
                                             },
                                         .kept = kept_registers::none});
    this->stub(L::engage_enemy_object, {.body = {}, .kept = kept_registers::none});
    this->stub(L::scale_shot_speed_by_setting, {.body = [](CpuState& c) { c.esi = c.esi == 0 ? 1 : c.esi; }});
  }
  // Fires from (ax, bx) at (cx, dx) and returns true when carry comes back clear. Earlier calls
  // are forgotten first, so call counts cover this launch alone, and the registers are poisoned
  // before the arguments go in, as the other order would wipe them out.
  bool launch(u32 ax, u32 bx, u32 cx, u32 dx, u32 speed) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = ax, this->t.c.ebx = bx, this->t.c.ecx = cx, this->t.c.edx = dx, this->t.c.esi = speed;
    this->t.c.ebp = shooter;
    this->run(L::launch_bullet);
    EXPECT_EQ(this->t.c.ecx, cx);
    EXPECT_EQ(this->t.c.edx, dx);
    return !this->t.c.cf;
  }
};
TYPED_TEST_SUITE(BulletLaunch, Releases);

TYPED_TEST(BulletLaunch, ARequestWithoutDistanceOrSpeedFiresNothing) {
  using L = TypeParam;
  struct Case {
    u32 ax, bx, cx, dx, speed;
    bool fires;
  };
  // Points and speed count in full width: 0x10000 | 808 differs from 808 only above bit 15 and
  // still fires, and so does speed 0x100, whose low byte is zero.
  const Case cases[] = {{808, 908, 808, 908, 6, false},
                        {808, 908, 0x10000 | 808, 908, 6, true},  // equal only in the low words
                        {808, 908, 808, 909, 6, true},
                        {808, 908, 1000, 1200, 0, !L::is_dos},   // the Windows scaling makes it 1
                        {808, 908, 1000, 1200, 0x100, true}};
  for (const Case& k : cases) {
    this->set_word(bullet_record<L>(0), 0xFFFF);
    EXPECT_EQ(this->launch(k.ax, k.bx, k.cx, k.dx, k.speed), k.fires) << k.cx << " " << k.speed;
    EXPECT_EQ(this->calls_of(L::find_object_at_point).size(), k.fires ? 1u : 0u);
    EXPECT_EQ(this->word(bullet_record<L>(0)) != 0xFFFF, k.fires);
    if (k.fires) {
      EXPECT_EQ(this->t.c.ebp, bullet_record<L>(0));
    }
    // On Windows the scaling runs even for the request that is refused for its equal points.
    EXPECT_EQ(this->calls_of(L::scale_shot_speed_by_setting).size(), L::is_dos ? 0u : 1u);
  }
}

TYPED_TEST(BulletLaunch, ABulletFliesAtTheTerrainsHeightAboveTheShooter) {
  using L = TypeParam;
  ASSERT_TRUE(this->launch(808, 908, 1000, 1200, 6));
  const u32 b = bullet_record<L>(0);
  // The level is the terrain height plus one, here 3 + 1.
  EXPECT_EQ(this->byte(b + Bullet::flight_level), 4);
  EXPECT_EQ(this->byte(b + Bullet::speed), 6);
  EXPECT_EQ(this->word(b + Bullet::x), 808);
  EXPECT_EQ(this->byte(b + Bullet::shooter_index), 9);
  EXPECT_EQ(this->get(L::shared_scratch_dword), TestFixture::cell);
  EXPECT_EQ(this->t.c.edi, TestFixture::cell);
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(this->dword(L::bullet_launch_points + 4 * i), (std::array<u32, 4>{808, 908, 1000, 1200}[i]));
  this->set_byte(L::terrain_height_table + 5, 255);
  ASSERT_TRUE(this->launch(808, 908, 1000, 1200, 6));
  // The sum is kept in a byte, so 255 + 1 wraps to 0. This bullet is in record 1 because the first
  // launch still holds record 0.
  EXPECT_EQ(this->byte(bullet_record<L>(1) + Bullet::flight_level), 0);
}

TYPED_TEST(BulletLaunch, AFullTableRefusesTheBulletAfterTheEngagement) {
  using L = TypeParam;
  // Any first word other than 0xFFFF makes a record taken, so no free one is left.
  for (u32 i = 0; i < BULLET_COUNT; ++i) this->set_word(bullet_record<L>(i), 100);
  this->found = this->object(30);
  EXPECT_FALSE(this->launch(808, 908, 1000, 1200, 6));
  // The engagement and the stored launch points come before the search for a free record, so both
  // remain although the launch fails.
  EXPECT_EQ(this->calls_of(L::engage_enemy_object).size(), 1u);
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(this->dword(L::bullet_launch_points + 4 * i), (std::array<u32, 4>{808, 908, 1000, 1200}[i]));
}

// An enemy at the aimed point is handed the shooter, and the bullet carries
// the enemy's index.
TYPED_TEST(BulletLaunch, AnEnemyAtTheAimedPointEngagesTheShooterAndMarksTheBullet) {
  using L = TypeParam;
  struct Case {
    u32 found;
    bool engages;
  };
  const Case cases[] = {{this->object(30), true}, {this->object(31), false}, {0, false}};
  for (const Case& k : cases) {
    this->found = k.found;
    // An engagement overwrites this index with the enemy's, so it has to be put back to the
    // shooter's 9 for each case.
    this->put(L::object_pass_index, 9);
    // The pointer and the probe flag start with wrong values so that the checks below prove the
    // launch sets them itself.
    this->put(L::hit_box_table_ptr, 0);
    if constexpr (!L::is_dos) this->put(L::object_probe_flag, 1);
    this->set_word(bullet_record<L>(0), 0xFFFF);
    ASSERT_TRUE(this->launch(808, 908, 1000, 1200, 6));
    const auto finds = this->calls_of(L::find_object_at_point);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].eax, 1000u);
    EXPECT_EQ(finds[0].ebx, 1200u);
    EXPECT_EQ(finds[0].ebp, L::object_table);
    EXPECT_EQ(this->get(L::hit_box_table_ptr), L::impact_box_table);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->get(L::object_probe_flag), 0);
    }
    const auto engaged = this->calls_of(L::engage_enemy_object);
    ASSERT_EQ(engaged.size(), k.engages ? 1u : 0u);
    if (k.engages) {
      EXPECT_EQ(engaged[0].ebp, this->object(30));
      EXPECT_EQ(engaged[0].esi, this->shooter);
    }
    EXPECT_EQ(this->get(L::object_pass_index), k.engages ? 30 : 9);
    // The record takes the pass index as it stands after the engagement, hence 30 and not the
    // shooter's 9 when an enemy was engaged.
    EXPECT_EQ(this->byte(bullet_record<L>(0) + Bullet::shooter_index), k.engages ? 30 : 9);
  }
}

TYPED_TEST(BulletLaunch, TheEngagementKeepsEveryRegister) {
  using L = TypeParam;
  this->found = this->object(30);
  this->t.poison_registers();
  this->t.c.ecx = 1000, this->t.c.edx = 1200, this->t.c.ebp = this->shooter;
  // The copy is taken after the arguments are loaded, since both stubs called on the way declare
  // that they keep no registers and the routine must restore them all.
  const CpuState before = this->t.c;
  this->run(L::engage_object_at_target_point);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->calls_of(L::engage_enemy_object).size(), 1u);
}

}  // namespace
}  // namespace kolv::testing
