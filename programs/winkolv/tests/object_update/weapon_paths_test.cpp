// Further paths of the weapon: the ticks between two shots at the extremes
// of the fire rate, and the fallback record of the Windows release in the
// cycle, the readying, the phase step and the shot.
#include <vector>

#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

template <class L>
class UpdatePathsWeapon : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  UpdatePathsWeapon() {
    this->set_object_byte(ObjectRecord::kind, 6);
    this->set_object_byte(ObjectField::reach, 100);
    this->stub_all({L::add_unit_to_id_list, L::fire_weapon_at_object});
    this->stub_find(L::find_target_in_direction, 7, 10);
  }
  size_t searches() const { return this->calls_of(L::find_target_in_direction).size(); }
  size_t shots() const { return this->calls_of(L::fire_weapon_at_object).size(); }
};

TYPED_TEST_SUITE(UpdatePathsWeapon, Releases);

// A fire rate of 100 or more loads a reload wait of 0 or below: the tick
// after a shot reloads, and the tick after that searches and fires again.
TYPED_TEST(UpdatePathsWeapon, ShotsTwoTicksApartAtTheHighestRates) {
  using L = TypeParam;
  for (const u8 rate : {100, 110, 227}) {
    SCOPED_TRACE(int(rate));
    UpdatePathsWeapon<L> f;
    f.set_queued_byte(QueuedRecord::fire_rate, rate);
    f.set_queued_byte(QueuedRecord::range, 20);
    f.set_queued_byte(QueuedRecord::readiness, 3);
    f.set_queued_byte(QueuedRecord::cycle_timer, 0);
    f.run(L::step_weapon_cycle);  // a shot
    EXPECT_EQ(f.shots(), 1u);
    EXPECT_EQ(f.queued_byte(QueuedRecord::readiness), 4);
    f.run(L::step_weapon_cycle);  // the reload
    EXPECT_EQ(f.searches(), 1u);
    EXPECT_EQ(f.queued_byte(QueuedRecord::readiness), 3);
    EXPECT_EQ(f.queued_byte(QueuedRecord::cycle_timer), static_cast<u8>(100 - rate));
    f.run(L::step_weapon_cycle);  // the next shot
    EXPECT_EQ(f.shots(), 2u);
  }
  // A rate of 228 loads -128, which the first decrement turns into 127.
  UpdatePathsWeapon<L> f;
  f.set_queued_byte(QueuedRecord::fire_rate, 228);
  f.set_queued_byte(QueuedRecord::range, 20);
  f.set_queued_byte(QueuedRecord::readiness, 4);
  f.run(L::step_weapon_cycle);
  EXPECT_EQ(f.queued_byte(QueuedRecord::cycle_timer), 0x80);
  f.run(L::step_weapon_cycle);
  EXPECT_EQ(f.queued_byte(QueuedRecord::cycle_timer), 0x7F);
  EXPECT_EQ(f.searches(), 0u);
}

// Twice the largest distance, 254, is still within a reach of 255.
TYPED_TEST(UpdatePathsWeapon, TwiceTheLargestDistanceFitsTheLargestReach) {
  using L = TypeParam;
  this->set_object_byte(ObjectField::reach, 255);
  this->set_queued_byte(QueuedRecord::range, 127);
  this->set_queued_byte(QueuedRecord::readiness, 3);
  this->stub_find(L::find_target_in_direction, 7, 127);
  this->run(L::step_weapon_cycle);
  EXPECT_EQ(this->shots(), 1u);
  EXPECT_EQ(this->queued_byte(QueuedRecord::alert_countdown), alert_ticks);
}

// The Windows copies work on the fallback record for a queued-record
// pointer of 0 or -1.
TEST(UpdatePathsWeaponWin, CycleReadyingPhaseAndShotUseTheFallbackRecord) {
  using L = Win;
  using F = UpdateFixture<L>;
  const u32 fallback = L::fallback_queued_record;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pointer);
    {  // The cycle: a shot from the fallback's state.
      UpdatePathsWeapon<L> f;
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.set_byte(fallback + QueuedRecord::readiness, 3);
      f.set_byte(fallback + QueuedRecord::cycle_timer, 0);
      f.set_byte(fallback + QueuedRecord::range, 20);
      f.set_byte(fallback + QueuedRecord::facing, 6);
      f.set_byte(fallback + QueuedRecord::shot_byte, 0x5A);
      u8 probed = 0;
      f.stub(L::find_target_in_direction, {.body = [&probed](CpuState& c) {
               probed = recomp::rd8(c, F::object + ObjectRecord::direction);
               recomp::set_dh(c, 7);
               recomp::set_dl(c, 10);
             }});
      f.run(L::step_weapon_cycle);
      EXPECT_EQ(probed, 6);
      EXPECT_EQ(f.shots(), 1u);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::readiness), 4);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::alert_countdown), alert_ticks);
      EXPECT_EQ(f.object_byte(ObjectField::shot_byte), 0x5A);
    }
    {  // Readying, with the phase step up.
      UpdatePathsWeapon<L> f;
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.set_byte(fallback + QueuedRecord::readiness, 0xFF);
      f.set_byte(fallback + QueuedRecord::phase, 0xF1);
      f.t.c.edi = 0x33334444;
      f.run(L::ready_object_weapon);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::cycle), 1);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::cycle_timer), 5);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::alert_countdown), alert_ticks);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::phase), 0x11);
      EXPECT_EQ(f.t.c.edi, 0x33334444u);
      f.run(L::start_weapon_phase_down);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::phase), 0xF1);
      EXPECT_EQ(f.t.c.edi, fallback);
    }
    {  // The shot takes its attack kind from the fallback record.
      F f;
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.set_byte(fallback + QueuedRecord::attack_kind, 0x2B);
      f.stub_carry(L::set_group_timer_75, true);
      f.stub_carry(L::is_on_screen, true);
      f.stub(L::check_shot_launch_allowed, {.body = [](CpuState& c) { c.cf = false; }});
      u8 kind = 0;
      f.stub(L::launch_object_attack, {.body = [&kind](CpuState& c) {
               kind = recomp::rd8(c, F::object + ObjectField::attack_target);
             }});
      f.set_object_byte(ObjectField::attack_target, 0x77);
      f.t.c.edx = 30 << 8;
      f.run(L::fire_weapon_at_object);
      EXPECT_EQ(kind, 0x2B);
      EXPECT_EQ(f.object_byte(ObjectField::attack_target), 0x77);
    }
  }
}

}  // namespace
}  // namespace kolv
