/*
 * Checks one pass of an object's order through emulated registers and guest memory. The fixture
 * sets up two hostile records and replaces the callees with stubs, so a test controls what they
 * report and can read back the registers each call received. A step loads the actor and a target
 * index, runs the routine, and leaves its results in the two object records, their group records
 * and the call log. Several tests change one field between steps on the same scene, so later steps
 * start from what earlier ones left. Two tests call the aim and group timer routines directly.
 */
#include <vector>

#include "object_actions/group_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"
#include "object_orders_fixture.h"
#include "order_step_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// The actor is id 2 (index 1), leader of group 3; the target is index 6
// (id 7), follower of group 8; they stand 40 pixels apart.
template <class L>
class OrderStep : public testing::OrderStepScene<L> {
 public:
  static constexpr u8 target = 6;
  // Sets the scene in which a step runs to its end: with flags98 at 0x10 the order is carried out,
  // while StepsThatEndEarly shows 0x30 and 0x00 stopping it. The 0x77 at offset 119 of the target
  // is a marker that should turn up in its group's byte 62.
  OrderStep() {
    this->set_byte(this->record(2) + ObjectRecord::flags98, 0x10);
    this->set_byte(this->record(7) + 119, 0x77);
    for (const u32 g : {3u, 8u}) this->set_byte(this->group(g) + GroupRecord::flags, 1);
    this->put(L::object_pass_index, 1);
    for (const recomp::Routine r : {L::add_unit_to_id_list, L::scan_units_in_same_region, L::engage_enemy_object,
                                    L::move_object_towards_point})
      this->stub(r, {.body = {}, .kept = kept::all});
    // The fixed direction 2 is what the tests look for in byte 57 of the actor.
    this->stub(L::direction_from_delta, {.body = [](CpuState& c) { recomp::set_al(c, 2); }, .kept = kept::ebp | kept::esi});
    // The stub reads the member when it is called, so a test can set it after construction; carry
    // set means the shot scatters.
    this->stub(L::random_pick_with_mask, {.body = [this](CpuState& c) { c.cf = scattered; }, .kept = kept::all});
    this->stub(L::scatter_aim_point, {.body = {}, .kept = kept::all});
    this->stub(L::is_object_within_32_tiles, {.body = [this](CpuState& c) { recomp::set_al(c, tiles); },
                                              .kept = kept::all & ~kept::eax});
  }
  // Registers are poisoned first, so the routine can rely only on ebp for the actor and dh for the
  // target index. It must hand ebp back unchanged.
  void step(u8 dh = target) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = this->record(2);
    recomp::set_dh(this->t.c, dh);
    this->run(L::run_object_order);
    EXPECT_EQ(this->t.c.ebp, this->record(2));
  }
  u8 state() { return this->byte(this->record(2) + ObjectRecord::state); }
  bool scattered = false;
  u8 tiles = 0;
};

TYPED_TEST_SUITE(OrderStep, Releases);

TYPED_TEST(OrderStep, TheFightingStateByMode) {
  using L = TypeParam;
  // The first row of fields is written before the step, the second is expected after it.
  struct Case {
    u8 mode, old_state, fire_rate, member_value, target_mode, any_target;
    u8 state, frames, steps;
  };
  // A fire rate of 92 turns state 5 into 57, but 200 reads as -56 and doesn't. Already being in
  // state 5 changes only the counters, to 3 frames and 1 step. State 49 needs a member value
  // together with target mode 1 or 2 or the any-target flag; mode 15 goes to 65 even when those
  // hold.
  const Case cases[] = {
      {4, 0, 0, 0, 4, 0, 5, 0, 3},     // stays in 5, fresh
      {4, 5, 0, 0, 4, 0, 5, 3, 1},     // stays in 5, already fighting
      {4, 0, 92, 0, 4, 0, 57, 0, 1},   // rapid fire
      {4, 5, 200, 0, 4, 0, 5, 3, 1},   // the fire rate is signed
      {15, 0, 92, 1, 1, 1, 65, 0, 1},
      {3, 0, 0, 0, 4, 0, 19, 0, 9},
      {16, 5, 92, 0, 4, 0, 71, 0, 1},
      {4, 0, 0, 1, 1, 0, 49, 0, 5},
      {4, 0, 0, 1, 2, 0, 49, 0, 5},
      {4, 0, 0, 1, 4, 1, 49, 0, 5},
      {4, 0, 92, 1, 4, 0, 57, 0, 1},   // a member value alone is not enough
  };
  // Comes back as the step count of the mode 3 row, which shows that state 19 reads its count from
  // this variable.
  this->put(L::state19_step_value, 9);
  for (const Case& k : cases) {
    const u32 a = this->record(2);
    this->set_byte(a + ObjectRecord::mode, k.mode);
    this->set_byte(a + ObjectRecord::state, k.old_state);
    // Fills both bytes, so a step that skipped the write would leave 0x77 in one of them.
    this->set_word(a + ObjectRecord::frame_counter, 0x7777);
    this->set_byte(a + 117, k.fire_rate);
    this->set_byte(a + ObjectRecord::group_value, k.member_value);
    this->set_byte(this->record(7) + ObjectRecord::mode, k.target_mode);
    this->put(L::state49_any_target_flag, k.any_target);
    this->step();
    EXPECT_EQ(this->state(), k.state) << int(k.mode) << " " << int(k.old_state) << " " << int(k.fire_rate);
    EXPECT_EQ(this->byte(a + ObjectRecord::frame_counter), k.frames) << int(k.mode);
    EXPECT_EQ(this->byte(a + 51), 0) << int(k.mode);  // the word written at the start
    EXPECT_EQ(this->byte(a + ObjectRecord::step_counter), k.steps) << int(k.mode);
  }
}

// Engagement runs both ways, with ebp and esi swapped for the second call. Each group then names
// the other side's object by index: group 3 gets 6 and group 8 gets 1.
TYPED_TEST(OrderStep, BothEngageAndBothGroupsAreMarked) {
  using L = TypeParam;
  this->step();
  const auto engaged = this->calls_of(L::engage_enemy_object);
  ASSERT_EQ(engaged.size(), 2u);
  EXPECT_EQ(engaged[0].ebp, this->record(2));
  EXPECT_EQ(engaged[0].esi, this->record(7));
  EXPECT_EQ(engaged[1].ebp, this->record(7));
  EXPECT_EQ(engaged[1].esi, this->record(2));
  // The pass index must name the actor again after the target has had its turn.
  EXPECT_EQ(this->get(L::object_pass_index), 1);
  EXPECT_EQ(this->byte(this->group(3) + 59), TestFixture::target);
  EXPECT_EQ(this->byte(this->group(3) + 68), TestFixture::target);
  EXPECT_EQ(this->byte(this->group(3) + GroupRecord::countdown), 75);
  EXPECT_EQ(this->byte(this->group(3) + GroupRecord::flags), 0);  // the leader's group
  EXPECT_EQ(this->byte(this->group(8) + 59), 1);
  EXPECT_EQ(this->byte(this->group(8) + 68), 1);
  EXPECT_EQ(this->byte(this->group(8) + 62), 0x77);
  EXPECT_EQ(this->byte(this->group(8) + GroupRecord::countdown), 75);
  EXPECT_EQ(this->word(this->record(2) + 70), 0x5506);

  // An engaged target group keeps what it has; its timer is set again.
  this->set_byte(this->group(8) + 59, 9);
  // A value other than 75, so that the renewed timer can be told from one left over from the first
  // step.
  this->set_byte(this->group(8) + GroupRecord::countdown, 3);
  this->step();
  EXPECT_EQ(this->byte(this->group(8) + 59), 9);
  EXPECT_EQ(this->byte(this->group(8) + GroupRecord::countdown), 75);
}

TYPED_TEST(OrderStep, ScatteredShotsNameTheNegatedIndex) {
  using L = TypeParam;
  this->scattered = true;
  this->step();
  // Index 6 is stored as 0xFFFA. An unscattered shot has the plain 6 in the low byte instead.
  EXPECT_EQ(this->word(this->record(2) + 70), static_cast<u16>(-6));
  EXPECT_EQ(this->calls_of(L::scatter_aim_point).size(), 1u);
  // Target index 0 gives 0.
  this->make_object(1, 1, 1, 4);
  // Index 0 needs a real target, so id 1 joins group 8 and stands 10 pixels from the actor, well
  // within the 40 pixel range.
  this->join(1, 8, 3);
  this->place_object(1, 1, 110, 100);
  this->step(0);
  EXPECT_EQ(this->word(this->record(2) + 70), 0);
}

TYPED_TEST(OrderStep, StepsThatEndEarly) {
  using L = TypeParam;
  // The target's group is not to be engaged: nothing at all.
  this->set_byte(this->group(8) + GroupRecord::flags, 0x20);
  this->step();
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->byte(this->group(3) + 59), 255);
  this->set_byte(this->group(8) + GroupRecord::flags, 0);

  // No order step: turned and recorded, no state.
  for (const u8 flags98 : {u8{0x30}, u8{0x00}}) {
    // Both values end the step: 0x30 has bit 0x20 beside 0x10, and 0x00 has neither.
    this->set_byte(this->record(2) + ObjectRecord::flags98, flags98);
    this->set_byte(this->record(2) + ObjectRecord::state, 33);
    // Cleared again for each pass, because a group that already names a target would hide whether
    // this step recorded one.
    this->set_byte(this->group(3) + 59, 255);
    this->step();
    EXPECT_EQ(this->calls(), this->addresses({L::add_unit_to_id_list, L::scan_units_in_same_region,
                                              L::direction_from_delta}));
    EXPECT_EQ(this->byte(this->record(2) + 57), 2);
    EXPECT_EQ(this->byte(this->group(3) + 59), TestFixture::target);
    EXPECT_EQ(this->state(), 33);
  }
  this->set_byte(this->record(2) + ObjectRecord::flags98, 0x10);

  // Out of range: sent towards the target. 40 pixels: a range of 5 units
  // (40) is just enough, 4 units isn't.
  for (const u8 range : {u8{5}, u8{4}}) {
    this->set_byte(this->record(2) + OrderFields::weapon_range, range);
    this->step();
    const auto moved = this->calls_of(L::move_object_towards_point);
    EXPECT_EQ(moved.size(), range == 4 ? 1u : 0u);
    EXPECT_EQ(this->calls_of(L::engage_enemy_object).size(), range == 4 ? 0u : 2u);
    if (range == 4) {
      EXPECT_EQ(moved[0].eax & 0xFFFF, 140u);
      // The distance is kept squared: 40 * 40 = 1600. Four units are 32 pixels, so the squared
      // range is 1024, and the limit left behind is 128 below that.
      EXPECT_EQ(this->get(L::range_test_distance), 1600u);
      EXPECT_EQ(this->get(L::range_test_limit), 1024u - 128u);
    }
  }
}

TYPED_TEST(OrderStep, AFollowerDropsItsOwnNaming) {
  using L = TypeParam;
  // Replaces the leader link 255 with slot 4. As a follower the actor loses its action and tag but
  // leaves its group's flags at 1, where a leader clears them.
  this->join(2, 3, 4);
  this->set_byte(this->record(2) + ObjectRecord::action_sequence, 9);
  this->set_word(this->record(2) + TargetNaming::tag, 1234);
  this->step();
  EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::action_sequence), 0);
  EXPECT_EQ(this->word(this->record(2) + TargetNaming::tag), 0);
  EXPECT_EQ(this->byte(this->group(3) + GroupRecord::flags), 1);
  EXPECT_EQ(this->calls_of(L::engage_enemy_object).size(), 2u);
}

TYPED_TEST(OrderStep, AimRadius) {
  using L = TypeParam;
  struct Case {
    u8 state, accuracy, flags103, scan_range, tiles, mode, doubled;
    u16 radius;
  };
  // The raise isn't a fixed 10: 110 + 10 would leave 8 >> 2 = 2, not 0. In the wrapping row 128 -
  // 200 is -72, or 65464 as a word, and a quarter of that is 16366. The doubled row is 19 * 2.
  // With 4 tiles counted as 10, a scan range of 10 needs no scatter, while 9 does: 50 ^ 127 = 77,
  // and 77 >> 3 = 9.
  const Case cases[] = {
      {0, 40, 0, 0, 0, 4, 0, 19},        // 128 - (40 + 10) = 78 >> 2
      {0, 110, 0, 0, 0, 4, 0, 0},        // raised to 127 at most: 1 >> 2
      {0, 200, 0x80, 0, 0, 4, 0, 16366}, // taken unchanged: the word wraps
      {0, 40, 0, 0, 0, 4, 1, 38},
      {5, 40, 0, 10, 4, 4, 0, 0},        // 4 tiles -> 10, not beyond the scan range
      {57, 40, 0, 9, 4, 4, 0, 9},        // (50 ^ 127) >> 3
      {5, 40, 0, 9, 4, 15, 0, 2},
  };
  for (const Case& k : cases) {
    const u32 a = this->record(2);
    this->set_byte(a + ObjectRecord::state, k.state);
    this->set_byte(a + 2, k.accuracy);
    this->set_byte(a + ObjectRecord::flags103, k.flags103);
    this->set_byte(a + 4, k.scan_range);
    this->set_byte(a + ObjectRecord::mode, k.mode);
    this->set_byte(a + 147, k.doubled);
    this->tiles = k.tiles;
    this->t.forget_calls();
    // Called directly, the routine takes the target record in esi instead of an index in dh.
    this->t.c.ebp = a;
    this->t.c.esi = this->record(7);
    this->run(L::compute_direction_to_object);
    const auto scatter = this->calls_of(L::scatter_aim_point);
    ASSERT_EQ(scatter.size(), 1u);
    EXPECT_EQ(scatter[0].edi & 0xFFFF, k.radius) << int(k.state) << " " << int(k.accuracy);
    EXPECT_EQ(scatter[0].ecx & 0xFFFF, 140u);
    EXPECT_EQ(this->word(a + 70), 0xFFFF);
    EXPECT_EQ(this->word(a + 66), 140);
    EXPECT_EQ(this->word(a + 68), 100);
    EXPECT_EQ(this->byte(a + 57), 2);
  }
}

TYPED_TEST(OrderStep, TheGroupTimerOfAnObject) {
  using L = TypeParam;
  this->t.c.esi = this->record(7);
  this->run(L::set_group_timer_75);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.ebx, this->group(8));
  EXPECT_EQ(this->t.c.eax, 8u * GROUP_RECORD_SIZE);
  EXPECT_EQ(this->byte(this->group(8) + GroupRecord::countdown), 75);
  // With link 0 the routine sets carry and leaves ebx alone, so a caller must test carry before
  // using ebx as a group record.
  this->join(7, 8, 0);
  this->t.c.ebx = 0x1234;
  this->run(L::set_group_timer_75);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.ebx, 0x1234u);
}

}  // namespace
}  // namespace kolv
