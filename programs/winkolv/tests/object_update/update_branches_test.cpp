// The branches that end the update step: firing at the saved point, the
// hold, and the target scan with its engagement and map-item trip.
#include <vector>

#include "update_branches_fixture.h"

namespace kolv {
namespace {

using testing::UpdateBranchFixture;
using testing::UpdateFixture;

// Stubs the calls around an attack and an engagement so that they answer from three members of the
// fixture. The stubs read those members when they are called, so a test can set them after
// construction as long as it does so before run_step. They capture this, so a Branch must stay
// where it was built.
template <class L>
class Branch : public UpdateBranchFixture<L> {
 public:
  using F = UpdateFixture<L>;
  // Records are numbered from 1 here while the probe answers with an index from 0, so an answer of
  // 30 from stub_find has to lead the step to record(31).
  static constexpr u32 target = ReleaseHarness<L>::record(31);  // index 30
  using UpdateBranchFixture<L>::shot_record;

  Branch() {
    // Carry set means that no shot was made. In that case ebp is left alone, so a step that
    // ignored the carry would mark whatever record ebp still points to.
    this->stub(L::launch_aimed_shot, {.body = [this](CpuState& c) {
                 c.cf = !shot_launched;
                 if (shot_launched) c.ebp = shot_record;
               }});
    // Carry set reports that both objects are on the same side, which rules out an engagement.
    this->stub(L::compare_object_sides, {.body = [this](CpuState& c) { c.cf = same_side; }});
    // Carry set means the target has no group; otherwise ebx returns the group's record. The stub
    // writes no timer itself, so a countdown found in the group later was written by the step.
    this->stub(L::set_group_timer_75, {.body = [this](CpuState& c) {
                 c.cf = target_group == 0;
                 if (target_group != 0) c.ebx = target_group;
               }});
  }
  void run_step() { this->run(L::step_object_update_mode); }

  // The defaults describe the plain case: the shot succeeds, the target is on another side and it
  // belongs to no group.
  bool shot_launched = true;
  bool same_side = false;
  // Address of the target's group record, with 0 for none. The current group's pointer uses
  // 0xFFFFFFFF for none instead.
  u32 target_group = 0;
};

TYPED_TEST_SUITE(Branch, Releases);

// Firing at the saved point.

template <class L>
void fire_setup(Branch<L>& f, u8 kind) {
  // The saved point (0x123, 0x456) and the queued record's point (0x777, 0x888) differ on purpose,
  // so a test can tell which one the step used and whether the queued one survived.
  f.set_object_byte(ObjectRecord::flags103, fires_at_saved_point);
  f.set_object_byte(ObjectRecord::kind, kind);
  f.set_word(UpdateFixture<L>::object + ObjectField::saved_point_x, 0x123);
  f.set_word(UpdateFixture<L>::object + ObjectField::saved_point_y, 0x456);
  f.set_word(UpdateFixture<L>::queued + QueuedRecord::target_point_x, 0x777);
  f.set_word(UpdateFixture<L>::queued + QueuedRecord::target_point_y, 0x888);
  // The delay after an attack comes out as 100 less the rate, so a rate of 30 gives 70.
  f.set_queued_byte(QueuedRecord::attack_rate, 30);
  f.set_queued_byte(QueuedRecord::facing, 2);
  f.set_object_byte(ObjectField::attack_target, 0x42);
}

// For kind 32 the step lends the saved point to the queued record while the attack runs and puts
// the old point back afterwards. The weapon does not turn, no delay is set and the saved-point bit
// stays on.
TYPED_TEST(Branch, FireKind32AttacksThePointAndAsksForANewAction) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  fire_setup(*this, 32);
  // The lent point is visible only during the call, so it has to be checked inside the stub; after
  // the step the record shows 0x777 and 0x888 again.
  this->stub(L::launch_attack_at_point, {.body = [](CpuState& c) {
               EXPECT_EQ(recomp::rd16(c, F::queued + QueuedRecord::target_point_x), 0x123);
               EXPECT_EQ(recomp::rd16(c, F::queued + QueuedRecord::target_point_y), 0x456);
             },
                                         .kept = kept_registers::ebp});
  this->run_step();
  // One request for a new action is expected here, against two for the other kinds: the finishing
  // step does not follow although the flag is still 1.
  EXPECT_EQ(this->branch_calls(), this->addresses({L::launch_attack_at_point, L::start_new_action}));
  const auto attack = this->calls_of(L::launch_attack_at_point)[0];
  // The full registers are compared, without the 16-bit mask used in other tests, so the upper
  // halves must be clear as well.
  EXPECT_EQ(attack.eax, 0x123u);
  EXPECT_EQ(attack.ebx, 0x456u);
  EXPECT_EQ(this->get(L::start_new_action_flag), 1);
  EXPECT_EQ(this->word(F::queued + QueuedRecord::target_point_x), 0x777);
  EXPECT_EQ(this->word(F::queued + QueuedRecord::target_point_y), 0x888);
  EXPECT_EQ(this->queued_byte(QueuedRecord::facing), 2);
  EXPECT_EQ(this->object_byte(ObjectField::attack_delay), 0);
  EXPECT_EQ(this->object_byte(ObjectRecord::flags103), fires_at_saved_point);
}

// Kind 24 goes through the special attack and kind 6 through the aimed shot. Both first turn the
// weapon straight to the computed direction, from 2 to 5 in one tick, unlike the hold, which turns
// by single steps.
TYPED_TEST(Branch, FireOtherKindsTurnTheWeaponAttackAndSetTheDelay) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 kind;
    bool launched;
  };
  // The failed shot shares its expectations with the successful one except for the mark in the
  // shot record: the delay is still set and a new action is still asked for.
  for (const Case& k : {Case{"kind 24", 24, false}, Case{"aimed shot", 6, true}, Case{"failed shot", 6, false}}) {
    SCOPED_TRACE(k.name);
    Branch<L> f;
    fire_setup(f, k.kind);
    f.direction = 5;
    f.shot_launched = k.launched;
    // The special attack must see its flag at 1 and the saved-point bit still set. Both are
    // cleared by the end of the step, so clearing them before the call would go unnoticed without
    // these checks.
    f.stub(L::launch_object_special_attack, {.body = [](CpuState& c) {
             EXPECT_EQ(get(c, L::special_attack_flag), 1);
             EXPECT_NE(recomp::rd8(c, F::object + ObjectRecord::flags103) & fires_at_saved_point, 0);
           }});
    f.run_step();
    // The expected list is built in call order, because branch_calls is compared as a sequence and
    // a swapped pair fails.
    std::vector<recomp::Routine> expected = {L::direction_from_delta};
    if (k.kind == 24) {
      expected.push_back(L::launch_object_special_attack);
    } else {
      for (const recomp::Routine r : {L::choose_object_offset_target, L::select_type_offset_table,
                                      L::choose_shot_effect_by_kind, L::launch_aimed_shot})
        expected.push_back(r);
      EXPECT_EQ(f.calls_of(L::launch_aimed_shot)[0].esi, 0x42u);
    }
    // The Windows copy makes one more call after the attack, yet the delay expected below is 70
    // for both releases.
    if (!L::is_dos) expected.push_back(L::scale_object_value_by_setting);
    expected.push_back(L::start_new_action);
    expected.push_back(L::start_new_action);  // the finishing step
    std::vector<u32> expected_addresses;
    for (const recomp::Routine r : expected) expected_addresses.push_back(r.address);
    EXPECT_EQ(f.branch_calls(), expected_addresses);
    const auto direction = f.calls_of(L::direction_from_delta)[0];
    // The direction is taken from the object's position (500, 600) to the saved point, not to the
    // point in the queued record.
    EXPECT_EQ(direction.eax & 0xFFFF, 500u);
    EXPECT_EQ(direction.ebx & 0xFFFF, 600u);
    EXPECT_EQ(direction.ecx & 0xFFFF, 0x123u);
    EXPECT_EQ(direction.edx & 0xFFFF, 0x456u);
    EXPECT_EQ(f.queued_byte(QueuedRecord::facing), 5);
    EXPECT_EQ(f.object_byte(ObjectField::attack_delay), 70);
    EXPECT_EQ(f.get(L::special_attack_flag), 0);
    // Kind 24 uses up the saved-point bit, while the aimed shot leaves it set even when it fails.
    EXPECT_EQ(f.object_byte(ObjectRecord::flags103) & fires_at_saved_point, k.kind == 24 ? 0 : fires_at_saved_point);
    // Byte 31 of the shot record is written after a successful launch and must stay 0 after a
    // failed one, where no record was handed back.
    EXPECT_EQ(f.byte(Branch<L>::shot_record + 31), k.launched ? 1 : 0);
    EXPECT_EQ(f.word(F::queued + QueuedRecord::target_point_x), 0x777);
    EXPECT_EQ(f.word(F::queued + QueuedRecord::target_point_y), 0x888);
    EXPECT_EQ(f.calls_of(L::start_new_action)[0].ebp, F::object);
  }
}

// The hold.

template <class L>
void hold_setup(Branch<L>& f) {
  // This bit of side_flags is what sends the step into the hold; the attack rate of 40 makes the
  // delay after an attack 100 - 40 = 60.
  f.set_object_byte(ObjectRecord::side_flags, side_holds);
  f.set_object_byte(ObjectField::attack_target, 0x42);
  f.set_word(UpdateFixture<L>::queued + QueuedRecord::target_point_x, 0x777);
  f.set_word(UpdateFixture<L>::queued + QueuedRecord::target_point_y, 0x888);
  f.set_queued_byte(QueuedRecord::attack_rate, 40);
}

TYPED_TEST(Branch, HoldCountdownsRunEveryTickAndTheGroupCanEndTheHold) {
  using L = TypeParam;
  // The countdown loses one per tick, and a result with the top bit set becomes 0. So 128 gives
  // 127, but 129 would give 128 and ends at 0, and 0 stays at 0 rather than wrapping to 255.
  for (const auto& [countdown, after] : {std::pair<u8, u8>{0, 0}, {128, 127}, {129, 0}, {255, 0}}) {
    Branch<L> f;
    hold_setup(f);
    f.set_queued_byte(QueuedRecord::hold_countdown, countdown);
    // A step counter above 0 just drops by one; the hold's action and attack wait until it has run
    // out.
    f.set_object_byte(ObjectRecord::step_counter, 3);
    f.run_step();
    EXPECT_EQ(f.queued_byte(QueuedRecord::hold_countdown), after);
    EXPECT_EQ(f.object_byte(ObjectRecord::step_counter), 2);
    EXPECT_TRUE(f.branch_calls().empty());
  }
  // A group whose ends_hold byte is set releases the object before the countdown runs, which is
  // why the 9 set below is unchanged at the end.
  Branch<L> f;
  hold_setup(f);
  put(f.t.c, L::current_group_record, f.group(3));
  f.set_byte(f.group(3) + GroupField::ends_hold, 1);
  // Starting from all bits set shows exactly which ones the release clears: 0x08 in flags98 and
  // 0x80 in flags103, with the others kept.
  f.set_object_byte(ObjectRecord::flags98, 0xFF);
  f.set_object_byte(ObjectRecord::flags103, 0xFF);
  f.set_queued_byte(QueuedRecord::hold_countdown, 9);
  f.run_step();
  EXPECT_EQ(f.branch_calls(), f.addresses({L::run_action_sequence}));
  EXPECT_EQ(f.object_byte(ObjectRecord::side_flags), 0);
  EXPECT_EQ(f.object_byte(ObjectRecord::flags98), 0xF7);
  EXPECT_EQ(f.object_byte(ObjectRecord::flags103), 0x7F);
  EXPECT_EQ(f.queued_byte(QueuedRecord::hold_countdown), 9);
}

TYPED_TEST(Branch, HoldTurnsTheWeaponOneStepTowardThePoint) {
  using L = TypeParam;
  struct Case {
    u8 facing, direction, toggle, facing_after, counter_after;
  };
  // The weapon takes the shorter way round eight directions, and a tie goes downward. From 0 to 3
  // it steps up to 1, from 0 to 4 down to 7, and from 6 to 1 up to 7, since 1 lies three steps
  // ahead across the wrap. With the toggle at 0 it does not turn and the counter stays 0.
  const Case cases[] = {{0, 3, 255, 1, 2}, {0, 4, 255, 7, 2}, {0, 7, 255, 7, 2}, {6, 1, 255, 7, 2},
                        {0, 3, 0, 0, 0}};
  for (const Case& k : cases) {
    Branch<L> f;
    hold_setup(f);
    f.direction = k.direction;
    f.set_queued_byte(QueuedRecord::facing, k.facing);
    f.put(L::behaviour_toggle, k.toggle);
    // An accepted action returns a position in ax and bx, and the weapon's direction is worked out
    // from that position instead of the object's own.
    f.stub(L::update_object_action, {.body = [](CpuState& c) {
             c.cf = false;
             recomp::set_ax(c, 100);
             recomp::set_bx(c, 200);
           }});
    f.run_step();
    EXPECT_EQ(f.queued_byte(QueuedRecord::facing), k.facing_after) << int(k.facing) << "->" << int(k.direction);
    EXPECT_EQ(f.object_byte(ObjectRecord::step_counter), k.counter_after);
    EXPECT_EQ(f.get(L::current_attack_kind), 0x42);
    const auto action = f.calls_of(L::update_object_action)[0];
    EXPECT_EQ(action.eax & 0xFFFF, 500u);
    EXPECT_EQ(action.ecx & 0xFFFF, 0x777u);
    EXPECT_EQ(action.edx & 0xFFFF, 0x888u);
    const auto direction = f.calls_of(L::direction_from_delta)[0];
    // The returned position is shifted by 14 and 12 before the direction is taken: 100 + 14 = 114
    // and 200 + 12 = 212.
    EXPECT_EQ(direction.eax & 0xFFFF, 114u);
    EXPECT_EQ(direction.ebx & 0xFFFF, 212u);
    // A weapon that does not yet face the point holds its fire, and that includes the tick in
    // which it turns and the case where the toggle stops it from turning.
    EXPECT_TRUE(f.calls_of(L::step_object_attack).empty());
  }
}

TYPED_TEST(Branch, HoldFiresOnceTheWeaponFacesThePoint) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 kind, delay;
    bool attacked;
    u8 delay_after;
  };
  // Carry from the attack decides about the delay: a made attack sets 100 - 40 = 60, a refused one
  // leaves 0 so the next try is not held back. Kind 32 takes its rate from the object itself,
  // giving 100 - 25 = 75. A running delay of 3 is left as it is by this branch.
  const Case cases[] = {{"delay running", 6, 3, false, 3},
                        {"attack", 6, 0, true, 60},
                        {"no attack made", 6, 0, false, 0},
                        {"kind 32's own rate", 32, 0, true, 75}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Branch<L> f;
    hold_setup(f);
    f.set_object_byte(ObjectRecord::kind, k.kind);
    // Set in each case, so that the 60 expected for kind 6 also proves that its rate comes from
    // the queued record.
    f.set_object_byte(ObjectField::own_attack_rate, 25);
    f.set_object_byte(ObjectField::attack_delay, k.delay);
    f.direction = 3;
    f.set_queued_byte(QueuedRecord::facing, 3);
    put(f.t.c, L::current_group_record, f.group(4));
    // A stale value from an earlier tick: the step has to reset it to 0xFFFFFFFF before the action
    // runs, or it would engage an object that this action never named.
    f.put(L::action_engage_object, 0x1234);
    static constexpr u32 engaged = ReleaseHarness<L>::record(50);
    f.stub(L::update_object_action, {.body = [](CpuState& c) {
             EXPECT_EQ(get(c, L::action_engage_object), 0xFFFFFFFFu);
             put(c, L::action_engage_object, engaged);
             c.cf = false;
           }});
    f.stub(L::step_object_attack, {.body = [&k](CpuState& c) { c.cf = !k.attacked; }});
    f.run_step();
    // The engagement is updated even while the delay is running; the delay holds back the attack
    // alone.
    const auto engagement = f.calls_of(L::update_object_engagement);
    ASSERT_EQ(engagement.size(), 1u);
    EXPECT_EQ(engagement[0].ebp, engaged);
    EXPECT_EQ(engagement[0].esi, F::object);
    const auto attack = f.calls_of(L::step_object_attack);
    ASSERT_EQ(attack.size(), k.delay == 0 ? 1u : 0u);
    if (!attack.empty()) {
      EXPECT_EQ(attack[0].ebx, f.group(4));
    }
    EXPECT_EQ(f.object_byte(ObjectField::attack_delay), k.delay_after);
    EXPECT_EQ(f.calls_of(L::scale_object_value_by_setting).size(), !L::is_dos && k.attacked ? 1u : 0u);
    EXPECT_EQ(f.object_byte(ObjectRecord::step_counter), 0);
  }
}

TYPED_TEST(Branch, HoldWithoutAnActionTurnsOnlyInTheWindowsRelease) {
  using L = TypeParam;
  hold_setup(*this);
  // The hold bit is set too, but the turn after a refused action also needs this flag.
  this->set_object_byte(ObjectRecord::flags98, acts_first);
  this->set_queued_byte(QueuedRecord::facing, 0);
  this->put(L::behaviour_toggle, 255);
  this->direction = 2;
  this->stub(L::update_object_action, {.body = [](CpuState& c) {
               if constexpr (!L::is_dos) {
                 // The x is 0 at this moment, not the 0xFFFF that stands for no turn point, so the
                 // action has to write the point itself.
                 EXPECT_EQ(get(c, L::action_turn_point_x), 0);
                 put(c, L::action_turn_point_x, 900);
                 put(c, L::action_turn_point_y, 950);
               }
               c.cf = true;
             }});
  this->run_step();
  if constexpr (L::is_dos) {
    EXPECT_TRUE(this->calls_of(L::direction_from_delta).empty());
    EXPECT_EQ(this->queued_byte(QueuedRecord::facing), 0);
  } else {
    const auto direction = this->calls_of(L::direction_from_delta);
    ASSERT_EQ(direction.size(), 1u);
    // After a refused action the direction starts from the object's own position, without the
    // shift of 14 and 12 applied to a position that an accepted action returns.
    EXPECT_EQ(direction[0].eax & 0xFFFF, 500u);
    EXPECT_EQ(direction[0].ecx & 0xFFFF, 900u);
    EXPECT_EQ(direction[0].edx & 0xFFFF, 950u);
    // One step from 0 toward 2, with the counter reloaded to 2 as for any other turn in the hold.
    EXPECT_EQ(this->queued_byte(QueuedRecord::facing), 1);
    EXPECT_EQ(this->object_byte(ObjectRecord::step_counter), 2);
  }
}

// The target scan.

TYPED_TEST(Branch, WeaponTurnsThroughTheDirectionsItsMaskAllows) {
  using L = TypeParam;
  struct Case {
    u8 mask, facing, counter;
    u8 facing_after, counter_after;
    bool probed;
  };
  // With the counter at 0 the weapon moves on. From 6 it reaches 7, which bit 7 of 0x81 allows, so
  // the counter becomes 10 and the probe runs. From 0 it reaches 1, whose bit is clear, so the
  // counter is left at 0xFF and the probe is skipped. A counter of 5 drops to 4 and the probe uses
  // the present facing.
  const Case cases[] = {
      {0x01, 0, 0, 0, 10, true},    {0x81, 0, 0, 1, 0xFF, false}, {0x81, 6, 0, 7, 10, true},
      {0x01, 7, 0, 0, 10, true},    {0x81, 0, 5, 0, 4, true},
  };
  for (const Case& k : cases) {
    Branch<L> f;
    f.put(L::behaviour_toggle, 255);
    f.set_queued_byte(QueuedRecord::facing_mask, k.mask);
    f.set_queued_byte(QueuedRecord::facing, k.facing);
    f.set_object_byte(ObjectRecord::step_counter, k.counter);
    f.set_object_byte(ObjectRecord::direction, 4);
    // The probe reads its direction from the object's record, so the step lends it the weapon's
    // facing for the call. The object's own direction, 4, must be back afterwards.
    f.stub(L::find_target_in_direction, {.body = [&f](CpuState& c) {
             EXPECT_EQ(recomp::rd8(c, UpdateFixture<L>::object + ObjectRecord::direction),
                       f.queued_byte(QueuedRecord::facing));
             recomp::set_dh(c, 255);
           },
                                         .kept = kept_registers::all & ~kept_registers::eax});
    f.stub_find(L::find_map_item_in_direction, 255, 0);
    f.run_step();
    SCOPED_TRACE(::testing::Message() << std::hex << int(k.mask) << " facing " << int(k.facing));
    EXPECT_EQ(f.queued_byte(QueuedRecord::facing), k.facing_after);
    EXPECT_EQ(f.object_byte(ObjectRecord::step_counter), k.counter_after);
    EXPECT_EQ(f.calls_of(L::find_target_in_direction).size(), k.probed ? 1u : 0u);
    EXPECT_EQ(f.object_byte(ObjectRecord::direction), 4);
    EXPECT_EQ(f.calls().back(), L::start_new_action.address);
  }
}

TYPED_TEST(Branch, ActingScanEngagesAnEnemyWithinReach) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 distance;
    bool same_side, engaged;
  };
  // Twice the distance is compared with the reach of 120: 2 x 60 = 120 still counts, 2 x 61 = 122
  // does not.
  const Case cases[] = {{"within reach", 60, false, true},
                        {"past the reach", 61, false, false},
                        {"same side", 10, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Branch<L> f;
    f.put(L::behaviour_toggle, 255);
    f.set_queued_byte(QueuedRecord::facing_mask, 0xFF);
    f.set_object_byte(ObjectRecord::step_counter, 5);
    f.set_object_byte(ObjectField::reach, 120);
    f.same_side = k.same_side;
    f.stub_find(L::find_target_in_direction, 30, k.distance);
    f.run_step();
    EXPECT_EQ(f.calls_of(L::add_unit_to_id_list).size(), k.engaged ? 1u : 0u);
    EXPECT_EQ(f.calls_of(L::start_new_action).size(), k.engaged ? 0u : 1u);
    // The distance is tested first, so a target past the reach never gets as far as the comparison
    // of sides.
    EXPECT_EQ(f.calls_of(L::compare_object_sides).size(), k.distance == 61 ? 0u : 1u);
    EXPECT_EQ(f.calls_of(L::update_object_action).size(), 0u);
  }
}

TYPED_TEST(Branch, EngagementIsMutualAndReportedToBothGroups) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u32 own_group;
    bool target_grouped;
    u8 attacker_before;
  };
  // An attacker byte of 255 means that nobody is named yet. Any other value, such as 8, is kept,
  // and then the target's group gets no countdown or report either.
  const Case cases[] = {{"both grouped", 5, true, 255}, {"attacker already named", 5, true, 8},
                        {"no groups", 0, false, 255}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Branch<L> f;
    const u32 target_group = f.group(7);
    const u32 own_group = k.own_group != 0 ? f.group(k.own_group) : 0xFFFFFFFFu;
    put(f.t.c, L::current_group_record, own_group);
    f.target_group = k.target_grouped ? target_group : 0;
    f.set_byte(target_group + GroupField::attacker, k.attacker_before);
    f.put(L::acting_object_index, 11);
    // Different bytes for the two objects show that each group receives the byte of its own
    // member: 0x61 for the object's group, 0x62 for the target's.
    f.set_object_byte(ObjectField::group_report_byte, 0x61);
    f.set_byte(Branch<L>::target + ObjectField::group_report_byte, 0x62);
    f.set_object_byte(ObjectField::reach, 200);
    f.set_object_byte(ObjectField::search_direction, 7);
    f.set_queued_byte(QueuedRecord::facing, 3);
    f.stub_find(L::find_target_in_direction, 30, 5);
    f.run_step();
    // The order matters: distance and side are settled before anything is recorded, then the
    // object engages the target, and after that the target engages the object.
    EXPECT_EQ(f.branch_calls(),
              f.addresses({L::compare_facing_with_none, L::find_target_in_direction, L::compare_facing_with_none,
                           L::compare_object_sides, L::add_unit_to_id_list, L::scan_units_in_same_region,
                           L::update_object_engagement, L::update_object_engagement, L::react_weapon_to_object,
                           L::set_group_timer_75}));
    // The search direction wraps from 7 to 0, and since somebody was engaged the weapon's facing
    // follows it, replacing the 3.
    EXPECT_EQ(f.object_byte(ObjectField::search_direction), 0);
    EXPECT_EQ(f.queued_byte(QueuedRecord::facing), 0);
    const auto region = f.calls_of(L::scan_units_in_same_region)[0];
    EXPECT_EQ(region.ebp, Branch<L>::target);
    EXPECT_EQ(region.esi, F::object);
    const auto engagement = f.calls_of(L::update_object_engagement);
    EXPECT_EQ(engagement[0].ebp, F::object);
    EXPECT_EQ(engagement[0].esi, Branch<L>::target);
    EXPECT_EQ(engagement[0].ebx, own_group);
    EXPECT_EQ(engagement[1].ebp, Branch<L>::target);
    EXPECT_EQ(engagement[1].esi, F::object);
    const auto react = f.calls_of(L::react_weapon_to_object)[0];
    EXPECT_EQ(react.ebp, F::object);
    EXPECT_EQ(react.esi, Branch<L>::target);
    const bool marks = k.target_grouped && k.attacker_before == 255;
    EXPECT_EQ(f.byte(target_group + GroupField::attacker), marks ? 11 : k.attacker_before);
    EXPECT_EQ(f.byte(target_group + GroupField::attacker_copy), marks ? 11 : 0);
    EXPECT_EQ(f.byte(target_group + GroupRecord::countdown), marks ? 75 : 0);
    EXPECT_EQ(f.byte(target_group + GroupField::report_byte), marks ? 0x62 : 0);
    // The object's own group gets its report whenever it exists, even when the target's group
    // already names another attacker.
    if (k.own_group != 0) {
      EXPECT_EQ(f.byte(own_group + GroupField::report_byte), 0x61);
    }
    // No finishing step, although the step asked for a new action.
    EXPECT_EQ(f.get(L::start_new_action_flag), 1);
  }
}

TYPED_TEST(Branch, MapItemTripSendsTheFirstQualifyingCompanion) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 distance, item_flags, side_flags;
    u8 state2, state4;
    int sent;  // 0 none, else the slot offset
  };
  // The record two slots on is tried before the one four slots on, and state 18 is required. A
  // distance of 8 is still near enough and 9 is not; a set bit 0 in the item's flags or the
  // object's no-trip bit also stops the trip.
  const Case cases[] = {
      {"slot + 2", 8, 0, 0, 18, 18, 2},       {"slot + 4", 8, 0, 0, 17, 18, 4},
      {"none in state 18", 8, 0, 0, 17, 17, 0}, {"too far", 9, 0, 0, 18, 18, 0},
      {"claimed", 3, 1, 0, 18, 18, 0},        {"no trips", 3, 0, side_no_map_item_trip, 18, 18, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Branch<L> f;
    f.put(L::behaviour_toggle, 255);
    f.set_queued_byte(QueuedRecord::facing_mask, 0xFF);
    f.set_object_byte(ObjectRecord::step_counter, 5);
    f.set_object_byte(ObjectRecord::side_flags, k.side_flags);
    f.stub_find(L::find_target_in_direction, 255, 0);
    f.stub_find(L::find_map_item_in_direction, 12, k.distance);
    // Item records are 40 bytes long and the index is used as it is, so item 12 starts 480 bytes
    // into the table.
    const u32 item = L::map_item_records + 12 * 40;
    f.set_byte(item + 13, k.item_flags);
    const u32 slot2 = F::object + 2 * OBJECT_RECORD_SIZE, slot4 = F::object + 4 * OBJECT_RECORD_SIZE;
    f.set_byte(slot2 + ObjectRecord::side_flags, present_on_map);
    f.set_byte(slot2 + ObjectRecord::state, k.state2);
    f.set_byte(slot4 + ObjectRecord::side_flags, present_on_map);
    f.set_byte(slot4 + ObjectRecord::state, k.state4);
    f.run_step();
    // The weapon stands down in every case, whether or not a companion is sent.
    EXPECT_EQ(f.calls_of(L::stand_down_object_weapon).size(), 1u);
    const auto classify = f.calls_of(L::classify_object_map_item);
    ASSERT_EQ(classify.size(), k.sent != 0 ? 1u : 0u);
    EXPECT_EQ(f.calls().back(), L::start_new_action.address);
    if (k.sent == 0) continue;
    const u32 companion = F::object + k.sent * OBJECT_RECORD_SIZE;
    EXPECT_EQ(classify[0].ebp, companion);
    EXPECT_EQ(classify[0].edi, companion);
    EXPECT_EQ(classify[0].esi, item);
    // The companion is placed at the object's own position before it is sent off.
    EXPECT_EQ(f.word(companion + ObjectRecord::x), 500);
    EXPECT_EQ(f.word(companion + ObjectRecord::y), 600);
    EXPECT_EQ(f.byte(companion + ObjectRecord::flags98), 0x20);
    EXPECT_EQ(f.calls_of(L::start_weapon_phase_up)[0].ebp, F::object);
  }
}

TYPED_TEST(Branch, MapItemTripTakesNoCompanionPastTheObjectTable) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    u32 slot;               // the object's 0-based slot
    bool first, second;     // whether the records 2 and 4 slots on qualify
    int sent;               // 0 none, else the slot offset
  };
  // The last slot that may be used is 239. So 235 + 4 and 237 + 2 are accepted, while 236 + 4 and
  // 238 + 2 both give 240 and are refused even though the bytes there look like a qualifying
  // record.
  const Case cases[] = {
      {235, false, true, 4}, {236, true, true, 2}, {236, false, true, 0}, {237, true, true, 2},
      {237, false, true, 0}, {238, true, true, 0}, {239, true, true, 0},
  };
  constexpr u32 table_end = L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.slot);
    Branch<L> f;
    f.put(L::behaviour_toggle, 255);
    f.set_queued_byte(QueuedRecord::facing_mask, 0xFF);
    f.set_object_byte(ObjectRecord::step_counter, 5);
    f.stub_find(L::find_target_in_direction, 255, 0);
    f.stub_find(L::find_map_item_in_direction, 12, 3);
    // The fixture's object, moved to its slot.
    const u32 o = L::object_table + k.slot * OBJECT_RECORD_SIZE;
    // The copy comes after the setters above, so the moved record carries their values, and ebp
    // then points the step at it.
    for (u32 n = 0; n < OBJECT_RECORD_SIZE; ++n) f.set_byte(o + n, f.byte(F::object + n));
    f.t.c.ebp = o;
    const u32 candidates[] = {o + 2 * OBJECT_RECORD_SIZE, o + 4 * OBJECT_RECORD_SIZE};
    const bool qualifying[] = {k.first, k.second};
    for (int n = 0; n < 2; ++n) {
      f.set_byte(candidates[n] + ObjectRecord::side_flags, present_on_map);
      f.set_byte(candidates[n] + ObjectRecord::state, qualifying[n] ? 18 : 17);
      // Recognisable values in both candidates reveal a write to the wrong one, including a write
      // beyond the end of the table.
      f.set_word(candidates[n] + ObjectRecord::x, 0x1111);
      f.set_word(candidates[n] + ObjectRecord::y, 0x2222);
      // Starting from 0x40 shows that the trip adds 0x20 to the flags instead of replacing them:
      // the result is 0x60.
      f.set_byte(candidates[n] + ObjectRecord::flags98, 0x40);
    }
    f.run_step();
    const auto classify = f.calls_of(L::classify_object_map_item);
    ASSERT_EQ(classify.size(), k.sent != 0 ? 1u : 0u);
    EXPECT_EQ(f.calls_of(L::start_weapon_phase_up).size(), classify.size());
    EXPECT_EQ(f.calls().back(), L::start_new_action.address);
    const u32 sent = o + static_cast<u32>(k.sent) * OBJECT_RECORD_SIZE;
    if (k.sent != 0) {
      EXPECT_LT(sent, table_end);
      EXPECT_EQ(classify[0].ebp, sent);
    }
    for (const u32 r : candidates) {
      const bool moved = k.sent != 0 && r == sent;
      EXPECT_EQ(f.word(r + ObjectRecord::x), moved ? 500 : 0x1111) << r - L::object_table;
      EXPECT_EQ(f.word(r + ObjectRecord::y), moved ? 600 : 0x2222) << r - L::object_table;
      EXPECT_EQ(f.byte(r + ObjectRecord::flags98), moved ? 0x60 : 0x40) << r - L::object_table;
    }
  }
}

TYPED_TEST(Branch, ActionRunsFirstAndHoldingObjectsHold) {
  using L = TypeParam;
  this->put(L::behaviour_toggle, 255);
  // With this flag the action runs ahead of the scan even though the step counter is still at 5.
  this->set_object_byte(ObjectRecord::flags98, acts_first);
  this->set_object_byte(ObjectField::attack_target, 9);
  this->set_object_byte(ObjectRecord::step_counter, 5);
  this->stub(L::update_object_action);
  this->stub_find(L::find_target_in_direction, 255, 0);
  this->stub_find(L::find_map_item_in_direction, 255, 0);
  this->run_step();
  EXPECT_EQ(this->calls_of(L::update_object_action).size(), 1u);
  EXPECT_EQ(this->get(L::current_attack_kind), 9);

  // With the hold bit as well, the object holds instead.
  Branch<L> f;
  f.set_object_byte(ObjectRecord::flags98, acts_first);
  // The hold bit wins over acts_first: the countdown drops from 3 to 2 and, with the counter above
  // 0, neither action nor scan is called.
  f.set_object_byte(ObjectRecord::flags103, hold_flag);
  f.set_object_byte(ObjectRecord::step_counter, 5);
  f.set_queued_byte(QueuedRecord::hold_countdown, 3);
  f.run_step();
  EXPECT_EQ(f.queued_byte(QueuedRecord::hold_countdown), 2);
  EXPECT_TRUE(f.branch_calls().empty());
}

}  // namespace
}  // namespace kolv
