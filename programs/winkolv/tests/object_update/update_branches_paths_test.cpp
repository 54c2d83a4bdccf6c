// Further paths of the fire and hold branches of the update step: the fire
// branch handing over to the hold, the hold's exits after a refused action,
// a hold without an engaged object, and the fallback record of the Windows
// release.
#include <vector>

#include "update_branches_fixture.h"

namespace kolv {
namespace {

using testing::UpdateBranchFixture;
using testing::UpdateFixture;

template <class L>
class UpdatePathsBranch : public UpdateBranchFixture<L> {
 public:
  using F = UpdateFixture<L>;
  using UpdateBranchFixture<L>::shot_record;

  UpdatePathsBranch() {
    this->stub(L::launch_aimed_shot, {.body = [](CpuState& c) {
                 c.cf = false;
                 c.ebp = shot_record;
               }});
    this->stub(L::step_object_attack, {.body = [](CpuState& c) { c.cf = false; }});
  }
  // The hold: attack kind 0x42, the queued record's point (0x777, 0x888).
  void hold() {
    this->set_object_byte(ObjectRecord::side_flags, side_holds);
    this->set_object_byte(ObjectField::attack_target, 0x42);
    this->set_word(F::queued + QueuedRecord::target_point_x, 0x777);
    this->set_word(F::queued + QueuedRecord::target_point_y, 0x888);
  }
};

TYPED_TEST_SUITE(UpdatePathsBranch, Releases);

// With the hold bit of flags103 the fire branch refreshes the alert and the
// action parameter, then holds: no attack, and no finishing step although
// the step asked for a new action.
TYPED_TEST(UpdatePathsBranch, FireWithTheHoldBitContinuesInTheHold) {
  using L = TypeParam;
  this->set_object_byte(ObjectRecord::flags103, fires_at_saved_point | hold_flag);
  this->set_object_byte(ObjectRecord::step_counter, 3);
  this->set_queued_byte(QueuedRecord::hold_countdown, 5);
  this->run(L::step_object_update_mode);
  EXPECT_EQ(this->queued_byte(QueuedRecord::alert_countdown), alert_ticks);
  EXPECT_EQ(this->object_byte(ObjectField::action_param), 4);
  EXPECT_EQ(this->queued_byte(QueuedRecord::hold_countdown), 4);
  EXPECT_EQ(this->object_byte(ObjectRecord::step_counter), 2);
  EXPECT_EQ(this->get(L::start_new_action_flag), 1);
  EXPECT_TRUE(this->branch_calls().empty());
}

// A refused action (carry set) ends the hold's tick with the counter at 0;
// only the Windows copy may still turn the weapon, and only when the action
// left a turn point, the weapon does not face it and the behaviour toggle
// is set.
TYPED_TEST(UpdatePathsBranch, RefusedActionTurnsOnlyTowardAGivenTurnPoint) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 flags98;
    u16 turn_x;
    u8 direction, toggle;
    bool win_direction;  // the Windows copy asks for the direction
    u8 win_facing, win_counter;
  };
  const Case cases[] = {
      {"no turn point", acts_first, 0xFFFF, 2, 255, false, 0, 0},
      {"not acting first", 0, 900, 2, 255, false, 0, 0},
      {"already facing it", acts_first, 900, 0, 255, true, 0, 0},
      {"toggle clear", acts_first, 900, 2, 0, true, 0, 0},
      {"turn point 0 is a point", acts_first, 0, 6, 255, true, 7, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UpdatePathsBranch<L> f;
    f.hold();
    f.set_object_byte(ObjectRecord::flags98, k.flags98);
    f.set_queued_byte(QueuedRecord::facing, 0);
    f.put(L::behaviour_toggle, k.toggle);
    f.direction = k.direction;
    f.stub(L::update_object_action, {.body = [&](CpuState& c) {
             if constexpr (!L::is_dos) {
               put(c, L::action_turn_point_x, k.turn_x);
               put(c, L::action_turn_point_y, 950);
             }
             c.cf = true;
           }});
    f.run(L::step_object_update_mode);
    const bool asked = !L::is_dos && k.win_direction;
    std::vector<u32> expected = f.addresses({L::update_object_action});
    if (asked) expected.push_back(L::direction_from_delta.address);
    EXPECT_EQ(f.branch_calls(), expected);
    EXPECT_EQ(f.queued_byte(QueuedRecord::facing), L::is_dos ? 0 : k.win_facing);
    EXPECT_EQ(f.object_byte(ObjectRecord::step_counter), L::is_dos ? 0 : k.win_counter);
    if (asked) {
      const auto direction = f.calls_of(L::direction_from_delta)[0];
      EXPECT_EQ(direction.ecx & 0xFFFF, k.turn_x);
      EXPECT_EQ(direction.edx & 0xFFFF, 950u);
    }
  }
}

// An action that engages nobody leaves the engagement out; the weapon then
// fires at once when it faces the point.
TYPED_TEST(UpdatePathsBranch, HoldWithoutAnEngagedObjectFiresStraightAway) {
  using L = TypeParam;
  this->hold();
  this->set_queued_byte(QueuedRecord::attack_rate, 40);
  this->set_queued_byte(QueuedRecord::facing, 5);
  this->direction = 5;
  this->put(L::action_engage_object, 0x1234);
  this->stub(L::update_object_action, {.body = [](CpuState& c) { c.cf = false; }});
  this->run(L::step_object_update_mode);
  std::vector<u32> expected =
      this->addresses({L::update_object_action, L::direction_from_delta, L::step_object_attack});
  if constexpr (!L::is_dos) expected.push_back(L::scale_object_value_by_setting.address);
  EXPECT_EQ(this->branch_calls(), expected);
  EXPECT_EQ(this->get(L::action_engage_object), 0xFFFFFFFFu);
  EXPECT_EQ(this->object_byte(ObjectField::attack_delay), 60);
  EXPECT_EQ(this->object_byte(ObjectRecord::step_counter), 0);
}

// The searching mode turns its search direction every tick and ends in the
// finishing step when the probe gives nobody to engage; the weapon's facing
// moves only with an engagement.
TYPED_TEST(UpdatePathsBranch, SearchWithoutAnEngagementEndsTheStep) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 index, distance;
    bool same_side;
    bool sides_compared;
  };
  const Case cases[] = {
      {"nobody", 255, 0, false, false},
      {"twice the distance past the reach", 30, 101, false, false},
      {"same side", 30, 100, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UpdatePathsBranch<L> f;
    f.put(L::behaviour_toggle, 0);
    f.set_object_byte(ObjectField::reach, 200);
    f.set_object_byte(ObjectField::search_direction, 2);
    f.set_object_byte(ObjectRecord::direction, 6);
    f.set_queued_byte(QueuedRecord::facing, 5);
    u8 probed = 0xEE;
    f.stub(L::find_target_in_direction, {.body = [&](CpuState& c) {
             probed = recomp::rd8(c, F::object + ObjectRecord::direction);
             EXPECT_EQ(recomp::al(c), 0);
             recomp::set_dh(c, k.index);
             recomp::set_dl(c, k.distance);
           },
                                         .kept = kept_registers::all & ~kept_registers::eax});
    f.stub(L::compare_object_sides, {.body = [&k](CpuState& c) { c.cf = k.same_side; }});
    f.run(L::step_object_update_mode);
    EXPECT_EQ(probed, 3);
    EXPECT_EQ(f.object_byte(ObjectField::search_direction), 3);
    EXPECT_EQ(f.object_byte(ObjectRecord::direction), 6);
    EXPECT_EQ(f.queued_byte(QueuedRecord::facing), 5);
    EXPECT_EQ(f.calls_of(L::compare_object_sides).size(), k.sides_compared ? 1u : 0u);
    EXPECT_TRUE(f.calls_of(L::add_unit_to_id_list).empty());
    EXPECT_EQ(f.calls().back(), L::start_new_action.address);
  }
}

// The acting mode's action gets the position and the queued record's point;
// an engagement found by the weapon's probe leaves the facing as it is.
TYPED_TEST(UpdatePathsBranch, ActingEngagementKeepsTheFacing) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  this->put(L::behaviour_toggle, 255);
  this->set_object_byte(ObjectRecord::flags98, acts_first);
  this->set_object_byte(ObjectRecord::step_counter, 5);
  this->set_object_byte(ObjectField::reach, 255);
  this->set_object_byte(ObjectField::search_direction, 2);
  this->set_queued_byte(QueuedRecord::facing_mask, 0xFF);
  this->set_queued_byte(QueuedRecord::facing, 6);
  this->set_word(F::queued + QueuedRecord::target_point_x, 0x777);
  this->set_word(F::queued + QueuedRecord::target_point_y, 0x888);
  this->stub(L::update_object_action);
  this->stub(L::compare_object_sides, {.body = [](CpuState& c) { c.cf = false; }});
  this->stub(L::set_group_timer_75, {.body = [](CpuState& c) { c.cf = true; }});
  this->stub_find(L::find_target_in_direction, 30, 127);
  this->run(L::step_object_update_mode);
  const auto action = this->calls_of(L::update_object_action);
  ASSERT_EQ(action.size(), 1u);
  EXPECT_EQ(action[0].eax & 0xFFFF, 500u);
  EXPECT_EQ(action[0].ebx & 0xFFFF, 600u);
  EXPECT_EQ(action[0].ecx & 0xFFFF, 0x777u);
  EXPECT_EQ(action[0].edx & 0xFFFF, 0x888u);
  EXPECT_EQ(this->calls_of(L::add_unit_to_id_list).size(), 1u);  // 2 x 127 is within 255
  EXPECT_EQ(this->queued_byte(QueuedRecord::facing), 6);
  EXPECT_EQ(this->object_byte(ObjectField::search_direction), 2);
  EXPECT_EQ(this->object_byte(ObjectRecord::step_counter), 4);
  EXPECT_TRUE(this->calls_of(L::start_new_action).empty());
}

// No map item in the weapon's direction: the weapon still stands down, and
// the map-item probe sees the weapon's facing in the object's direction.
TYPED_TEST(UpdatePathsBranch, MapItemProbeWithoutAnItemStandsTheWeaponDown) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  this->put(L::behaviour_toggle, 255);
  this->set_object_byte(ObjectRecord::step_counter, 5);
  this->set_object_byte(ObjectRecord::direction, 1);
  this->set_queued_byte(QueuedRecord::facing_mask, 0xFF);
  this->set_queued_byte(QueuedRecord::facing, 4);
  this->stub_find(L::find_target_in_direction, 255, 0);
  u8 probed = 0xEE;
  this->stub(L::find_map_item_in_direction, {.body = [&probed](CpuState& c) {
               probed = recomp::rd8(c, F::object + ObjectRecord::direction);
               recomp::set_dh(c, 255);
               recomp::set_dl(c, 0);
             }});
  this->run(L::step_object_update_mode);
  EXPECT_EQ(probed, 4);
  EXPECT_EQ(this->object_byte(ObjectRecord::direction), 1);
  EXPECT_EQ(this->calls_of(L::stand_down_object_weapon).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::classify_object_map_item).empty());
  EXPECT_EQ(this->calls().back(), L::start_new_action.address);
}

// The Windows copy takes the hold countdown and both attack rates from the
// fallback record when the queued-record pointer is 0 or -1.
TEST(UpdatePathsBranchWin, BranchesUseTheFallbackRecord) {
  using L = Win;
  using F = UpdateFixture<L>;
  const u32 fallback = L::fallback_queued_record;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pointer);
    {  // The hold.
      UpdatePathsBranch<L> f;
      f.hold();
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.set_byte(fallback + QueuedRecord::hold_countdown, 9);
      f.set_byte(fallback + QueuedRecord::attack_rate, 30);
      f.set_byte(fallback + QueuedRecord::facing, 4);
      f.set_word(fallback + QueuedRecord::target_point_x, 0x333);
      f.direction = 4;
      f.stub(L::update_object_action, {.body = [](CpuState& c) { c.cf = false; }});
      f.run(L::step_object_update_mode);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::hold_countdown), 8);
      EXPECT_EQ(f.calls_of(L::update_object_action)[0].ecx & 0xFFFF, 0x333u);
      EXPECT_EQ(f.object_byte(ObjectField::attack_delay), 70);
    }
    {  // An engagement found by the search sets the fallback's facing.
      UpdatePathsBranch<L> f;
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.put(L::behaviour_toggle, 0);
      f.set_object_byte(ObjectField::reach, 200);
      f.set_object_byte(ObjectField::search_direction, 4);
      f.set_byte(fallback + QueuedRecord::facing, 0);
      f.stub(L::compare_object_sides, {.body = [](CpuState& c) { c.cf = false; }});
      f.stub(L::set_group_timer_75, {.body = [](CpuState& c) { c.cf = true; }});
      f.stub_find(L::find_target_in_direction, 30, 5);
      f.run(L::step_object_update_mode);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::facing), 5);
    }
    {  // Firing at the saved point.
      UpdatePathsBranch<L> f;
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.set_object_byte(ObjectRecord::flags103, fires_at_saved_point);
      f.set_object_byte(ObjectRecord::kind, 6);
      f.set_byte(fallback + QueuedRecord::attack_rate, 25);
      f.direction = 3;
      f.run(L::step_object_update_mode);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::alert_countdown), alert_ticks);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::facing), 3);
      EXPECT_EQ(f.object_byte(ObjectField::attack_delay), 75);
    }
  }
}

}  // namespace
}  // namespace kolv
