// Further paths of the shot launch routines: the refusal of the launch
// check, the order of the launch's calls, the registers each routine hands
// back, the Windows speed scaling and the bound of the aimed shot's
// distance index.
#include <string>
#include <vector>

#include "shot_launches_fixture.h"

namespace kolv::testing {
namespace {

// The shooter's terrain byte here has no top bit, the distance indexes are 1
// or 3, the sound channel comes back with nothing above it in EAX, and each
// fire starts from a free shot 0.
template <class L>
class ShotsPathsLaunches : public ShotLaunches<L> {
 public:
  ShotsPathsLaunches() {
    this->set_byte(this->terrain_byte, 12);
    for (u32 k = 0; k < 1024; ++k) this->set_byte(this->size_table + k, k < 4 ? 1 : 3);
    this->channel(3, 0);
  }
  CpuState fire(recomp::Routine r, u16 tx = 1300, u16 ty = 2000, u32 speed = 6) {
    this->set16(0, Shot::x, free_shot);
    return ShotLaunches<L>::fire(r, tx, ty, speed);
  }
  static std::vector<recomp::Routine> launches() {
    return {L::launch_direct_shot, L::launch_shot_kind_66, L::launch_shot_kind_2, L::launch_aimed_shot};
  }
};
TYPED_TEST_SUITE(ShotsPathsLaunches, Releases);

// A refusal of the launch check comes before the scatter and the sound and
// hands the registers back as they came.
TYPED_TEST(ShotsPathsLaunches, ARefusedLaunchCheckFiresNothing) {
  using L = TypeParam;
  this->stub(L::check_shot_launch_allowed, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept_registers::all});
  for (const recomp::Routine r : TestFixture::launches()) {
    const CpuState before = this->fire(r);
    EXPECT_TRUE(this->t.c.cf) << std::hex << r.address;
    this->expect_registers_kept(before);
    EXPECT_EQ(this->field16(0, Shot::x), free_shot);
    EXPECT_EQ(this->calls_of(L::check_shot_launch_allowed).size(), 1u);
    EXPECT_TRUE(this->calls_of(L::scatter_group_at_target_point).empty());
    EXPECT_TRUE(this->calls_of(L::is_on_screen).empty());
    EXPECT_TRUE(this->calls_of(L::angle_between_points).empty());
  }
}

// The check, the scatter at the aimed point, the view test of the launch
// point and the angle come in this order; the scatter is given the aimed
// point and the shooter.
TYPED_TEST(ShotsPathsLaunches, TheLaunchCallsComeInOrder) {
  using L = TypeParam;
  this->stub(L::check_shot_launch_allowed, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept_registers::all});
  const u32 check = L::check_shot_launch_allowed.address, scatter = L::scatter_group_at_target_point.address;
  const u32 screen = L::is_on_screen.address, angle = L::angle_between_points.address;
  for (const recomp::Routine r : TestFixture::launches()) {
    this->fire(r);
    ASSERT_FALSE(this->t.c.cf) << std::hex << r.address;
    std::vector<u32> order;
    for (const u32 a : this->calls())
      if (a == check || a == scatter || a == screen || a == angle) order.push_back(a);
    EXPECT_EQ(order, (std::vector<u32>{check, scatter, screen, angle})) << std::hex << r.address;
    const StubCall s = this->calls_of(L::scatter_group_at_target_point)[0];
    EXPECT_EQ(s.ecx & 0xFFFF, 1300u);
    EXPECT_EQ(s.edx & 0xFFFF, 2000u);
    EXPECT_EQ(s.ebp, this->object(TestFixture::shooter));
    const StubCall v = this->calls_of(L::is_on_screen)[0];
    EXPECT_EQ(v.eax & 0xFFFF, 1000u);
    EXPECT_EQ(v.ebx & 0xFFFF, 2000u);
  }
}

// The straight shots hand back CX zero-extended in ECX; the aimed shot
// keeps ECX as it came. All of them hand back the new record. (The DOS angle
// routine here keeps ECX, as its x2 input.)
TYPED_TEST(ShotsPathsLaunches, TheRoutinesHandBackTheirRecordAndTheirECX) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    this->stub(L::angle_between_points, {.body = [](CpuState& c) { c.eax = 90; },
                                         .kept = kept_registers::all & ~kept_registers::eax});
  }
  for (const recomp::Routine r : TestFixture::launches()) {
    const CpuState before = this->fire(r);
    ASSERT_FALSE(this->t.c.cf) << std::hex << r.address;
    EXPECT_EQ(this->t.c.ebp, this->shot(0));
    const bool aimed = r.address == L::launch_aimed_shot.address;
    EXPECT_EQ(this->t.c.ecx, aimed ? before.ecx : 1300u) << std::hex << r.address;
    EXPECT_EQ(this->field8(0, Shot::base_height), 5);
    EXPECT_EQ(this->field8(0, Shot::speed), 6);
  }
}

// Only the Windows copies of three of the routines scale the speed, and the
// scaled speed is the one checked and stored.
TYPED_TEST(ShotsPathsLaunches, TheWindowsSpeedScalingComesFirstAndIsWhatFlies) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    for (const recomp::Routine r : TestFixture::launches()) {
      this->fire(r, 1300, 2000, 0);
      EXPECT_TRUE(this->t.c.cf);  // nothing turns a speed of 0 into 1
    }
  } else {
    this->stub(L::scale_shot_speed_by_setting, {.body = [](CpuState& c) { c.esi = c.esi == 0 ? 1 : 15; },
                                                .kept = kept_registers::all});
    for (const recomp::Routine r : TestFixture::launches()) {
      const bool scaled = r.address != L::launch_shot_kind_66.address;
      this->fire(r, 1300, 2000, 0);
      EXPECT_EQ(this->t.c.cf, !scaled) << std::hex << r.address;
      EXPECT_EQ(this->calls_of(L::scale_shot_speed_by_setting).size(), scaled ? 1u : 0u);
      if (scaled) {
        EXPECT_EQ(this->calls().front(), L::scale_shot_speed_by_setting.address);
        EXPECT_EQ(this->field8(0, Shot::speed), 1) << std::hex << r.address;
      }
      this->fire(r, 1300, 2000, 6);
      ASSERT_FALSE(this->t.c.cf);
      EXPECT_EQ(this->field8(0, Shot::speed), scaled ? 15 : 6) << std::hex << r.address;
    }
  }
}

// A squared distance of 1024 or more reads the table's last entry.
TYPED_TEST(ShotsPathsLaunches, TheAimedShotsDistanceIndexStopsAtTheTablesLastEntry) {
  using L = TypeParam;
  // Entry 1023 names profile 1 (8 entries); whatever lies past the table
  // names profile 4.
  this->set_byte(TestFixture::size_table + 1023, 2);
  for (u32 k = 1024; k < 1200; ++k) this->set_byte(TestFixture::size_table + k, 5);
  struct Case {
    u16 tx, ty;
    u32 profile;
  };
  const Case cases[] = {
      {5200, 2000, 1},  // (-4200 >> 7)^2 = 33^2 = 1089: the last entry
      {5000, 2000, 1},  // (-4000 >> 7)^2 = 32^2 = 1024: the last entry too
      {4900, 2000, 2},  // (-3900 >> 7)^2 = 31^2 = 961: entry 961 names profile 2
      {1000, 6000, 1},  // (-4000 >> 7)^2 on y alone
  };
  for (const Case& k : cases) {
    this->fire(L::launch_aimed_shot, k.tx, k.ty);
    ASSERT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->dword(this->shot(0) + Shot::profile_ptr), TestFixture::profiles + 0x100 * k.profile + 1)
        << k.tx;
    const u16 steps = this->field16(0, Shot::steps_left);
    EXPECT_EQ(this->field16(0, Shot::profile_countdown), steps / (7 + k.profile)) << k.tx;
  }
}

}  // namespace
}  // namespace kolv::testing
