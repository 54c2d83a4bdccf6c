// Paths of the target checks, the order steps and the small routines of the
// engage handlers that the other tests don't take: the group target's
// resolution in its two forms, the registers these routines keep, the walk
// towards a record, the moving state by kind, the last member slot, the
// Windows allied mark, and the turn, range test and aim point on their own.
#include <vector>

#include "object_actions/group_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"
#include "object_orders/target_references.h"
#include "group_targeting_fixture.h"
#include "object_orders_fixture.h"
#include "order_step_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// Group 4 is led by id 10 (index 9); it names its target through +44/+46.
// Group 2 is led by id 6 (index 5) with id 7 (index 6) in slot 1.
class OrdersPathsGroupResolution : public testing::TwoGroupsScene {
 protected:
  OrdersPathsGroupResolution() {
    set_byte(group(2) + GroupRecord::first_member + 1, 6);
    for (const u32 g : {0u, 9u}) set_byte(group(g) + GroupRecord::first_member, empty_member);
  }
};

TEST_F(OrdersPathsGroupResolution, TheGroupsNamingInBothForms) {
  struct Case {
    u8 leader_mode;
    u16 word, value;
    int target;  // the resolved object's index, -1 = none
  };
  const Case cases[] = {
      {1, group_reference_tag, 2 * GROUP_RECORD_SIZE, 5},
      {1, group_reference_tag, 9 * GROUP_RECORD_SIZE, -1},  // a group without leader
      {1, object_reference_tag, 6 * OBJECT_RECORD_SIZE, 6},
      {1, no_target_object, 0, -1},
      {1, 300, 400, -1},       // a point
      {3, 0xFFFD, 0, 5},       // -(2 + 1): group 2's leader
      {0, 0xFFFF, 0, -1},      // group 0, empty
      {3, 0xFFF6, 0, -1},      // group 9, empty
      {2, 0x0206, 0, 6},       // the low byte only
      {3, no_target_object, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.leader_mode) << " " << k.word << " " << k.value);
    set_byte(record(10) + ObjectRecord::mode, k.leader_mode);
    set_word(group(4) + 44, k.word);
    set_word(group(4) + 46, k.value);
    t.poison_registers();
    t.c.eax = group(4);
    const CpuState before = t.c;
    run(Dos::resolve_group_target);
    EXPECT_EQ(t.c.cf, k.target < 0);
    if (k.target >= 0) {
      EXPECT_EQ(t.c.esi, object_record<Dos>(static_cast<u32>(k.target)));
    }
    expect_registers_kept(before, kept::esi);
  }
}

// Whatever the answer, every register comes back as it was.
TEST_F(OrdersPathsGroupResolution, TheGroupAttackTestKeepsEveryRegister) {
  struct Case {
    u8 action;
    u16 word;
    bool attacking;
  };
  for (const Case k : {Case{2, 0xFFFD, true}, Case{251, 5, true}, Case{5, 6, false}, Case{0, 5, false},
                       Case{2, no_target_object, false}}) {
    SCOPED_TRACE(::testing::Message() << int(k.action) << " " << k.word);
    set_byte(group(4) + 58, k.action);
    set_word(group(4) + 44, k.word);
    t.poison_registers();
    t.c.esi = record(10);
    t.c.ebp = record(7);
    const CpuState before = t.c;
    run(Dos::is_group_targeting_group);
    EXPECT_EQ(t.c.cf, k.attacking);
    expect_registers_kept(before);
  }
}

// The walk towards a record, alone and behind the sight checks.
template <class L>
class OrdersPathsApproach : public OrdersScene<L> {
 public:
  static constexpr u32 sight_checks = 154, value155 = 155;
  OrdersPathsApproach() {
    this->make_object(2, 0);
    this->make_object(7, 1);
    this->place_object(7, 1, 0x345, 0x678);
    for (const recomp::Routine r :
         {L::claim_cell_entry_for_object_path, L::start_object_path, L::set_object_substate_4})
      this->stub(r, {.body = {}, .kept = kept::ebp});
  }
};

TYPED_TEST_SUITE(OrdersPathsApproach, Releases);

TYPED_TEST(OrdersPathsApproach, TheWalkStartsAPathToTheRecord) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 o = this->record(2);
  for (const recomp::Routine r :
       {L::claim_cell_entry_for_object_path, L::start_object_path, L::set_object_substate_4})
    this->stub(r, {.body = {}, .kept = kept::all});
  this->set_byte(o + ObjectRecord::flags135, 0x41);
  this->t.poison_registers();
  c.ebp = o;
  c.esi = this->record(7);
  c.cf = 1;
  this->run(L::approach_object);
  EXPECT_FALSE(c.cf);
  EXPECT_EQ(recomp::ax(c), 0x345u);
  EXPECT_EQ(recomp::bx(c), 0x678u);
  EXPECT_EQ(this->byte(o + ObjectRecord::flags135), 0x49u);
  EXPECT_EQ(this->calls(), this->addresses({L::claim_cell_entry_for_object_path, L::start_object_path,
                                            L::set_object_substate_4}));
  const auto claim = this->calls_of(L::claim_cell_entry_for_object_path);
  EXPECT_EQ(claim[0].eax & 0xFFFF, 0x345u);
  EXPECT_EQ(claim[0].ebx & 0xFFFF, 0x678u);
  EXPECT_EQ(claim[0].ebp, o);
}

TYPED_TEST(OrdersPathsApproach, TheWalkAfterTheSightChecksKeepsEveryRegister) {
  using L = TypeParam;
  using F = OrdersPathsApproach<L>;
  struct Case {
    u8 checks;
    bool walks;
  };
  for (const Case k : {Case{0, false}, Case{1, false}, Case{2, true}, Case{200, true}}) {
    SCOPED_TRACE(int(k.checks));
    this->t.forget_calls();
    const u32 o = this->record(2);
    this->set_byte(o + F::sight_checks, k.checks);
    this->set_byte(o + F::value155, 0);
    this->set_byte(o + ObjectRecord::flags135, 0);
    auto& c = this->t.c;
    this->t.poison_registers();
    c.ebp = o;
    c.esi = this->record(7);
    const CpuState before = c;
    this->run(L::approach_after_sight_checks);
    EXPECT_EQ(c.cf, k.walks);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->byte(o + F::sight_checks), k.walks ? 0 : k.checks);
    EXPECT_EQ(this->byte(o + F::value155), k.walks ? 6 : 0);
    EXPECT_EQ(this->byte(o + ObjectRecord::flags135), k.walks ? 8 : 0);
    EXPECT_EQ(this->calls_of(L::claim_cell_entry_for_object_path).size(), k.walks ? 1u : 0u);
  }
}

// Group 4 led by id 10 with followers id 12 (slot 2, bit 3 of +49 set) and
// id 15 (slot 5): the order goes to id 15 only, and every register is kept.
template <class L>
class OrdersPathsHandOver : public OrdersScene<L> {
 public:
  OrdersPathsHandOver() {
    recomp::fill_guest(this->t.c, this->group(4) + GroupRecord::first_member, 0xFF, GROUP_MEMBER_SLOTS);
    for (const auto& [id, slot] : {std::pair<u16, u8>{10, 0}, {12, 2}, {15, 5}}) {
      this->make_object(id, 0);
      this->join(id, 4, slot == 0 ? 255 : slot);
      this->set_byte(this->group(4) + GroupRecord::first_member + slot, static_cast<u8>(id - 1));
    }
  }
};

TYPED_TEST_SUITE(OrdersPathsHandOver, Releases);

TYPED_TEST(OrdersPathsHandOver, AMemberHoldingAClaimKeepsItsOrder) {
  using L = TypeParam;
  this->set_byte(this->record(12) + ObjectRecord::side_flags, present_on_map | 0x08);
  this->set_byte(this->group(4) + 58, 5);
  this->set_dword(this->group(4) + 44, 0x11223344);
  this->set_dword(this->group(4) + 48, 0x55667788);
  this->set_byte(this->record(12) + ObjectRecord::action_sequence, 9);
  this->stub(L::choose_action_for_mode, {.body = {}, .kept = kept::all});
  this->t.poison_registers();
  this->t.c.ebp = this->record(10);
  const CpuState before = this->t.c;
  this->run(L::hand_group_order_to_members);
  this->expect_registers_kept(before);
  const auto chosen = this->calls_of(L::choose_action_for_mode);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].ebp, this->record(15));
  EXPECT_EQ(chosen[0].eax & 0xFF, 5u);
  EXPECT_EQ(this->byte(this->record(15) + ObjectRecord::action_sequence), 5);
  EXPECT_EQ(this->dword(this->record(15) + 80), 0x11223344u);
  EXPECT_EQ(this->dword(this->record(15) + 84), 0x55667788u);
  EXPECT_EQ(this->byte(this->record(12) + ObjectRecord::action_sequence), 9);
  EXPECT_EQ(this->dword(this->record(12) + 80), 0u);
}

// The moving state a mode-1 object takes by its kind, on the route and on
// the direct way: only kind 38 differs between the two.
template <class L>
class OrdersPathsMoveTowards : public OrdersScene<L> {
 public:
  OrdersPathsMoveTowards() {
    this->make_object(2, 0, 1, 1);
    this->set_dword(this->record(2) + ObjectRecord::queued_record, 0x200000);
    for (u32 k = 0; k < 8; ++k) this->set_dword(L::path_nodes + k * path_node_size + 4, 0);
    this->set_dword(L::path_nodes + 3 * path_node_size + 4, 0xFFFFFFFF);
    for (const recomp::Routine r : {L::update_object_action_state, L::release_object_paths, L::find_object_by_cell_entry,
                                    L::plan_route_step, L::start_object_path, L::start_move_to_point})
      this->stub(r, {.body = {}, .kept = kept::all});
  }
};

TYPED_TEST_SUITE(OrdersPathsMoveTowards, Releases);

TYPED_TEST(OrdersPathsMoveTowards, TheStateByKindOnBothWays) {
  using L = TypeParam;
  struct Case {
    u8 kind, route_state, direct_state;
  };
  const Case cases[] = {{24, 53, 53}, {25, 54, 54}, {30, 55, 55}, {32, 56, 56}, {34, 58, 58}, {36, 59, 59},
                        {38, 60, 9},  {0, 9, 9},    {26, 9, 9},   {33, 9, 9},   {37, 9, 9},   {39, 9, 9},
                        {255, 9, 9}};
  for (const Case& k : cases) {
    for (const bool route : {true, false}) {
      OrdersPathsMoveTowards<L> h;
      const u32 o = h.record(2);
      h.set_byte(o + ObjectRecord::kind, k.kind);
      h.set_byte(o + ObjectRecord::group_link, route ? 255 : 4);
      h.t.c.ebp = o;
      h.t.c.eax = 300;
      h.t.c.ebx = 400;
      h.run(L::move_object_towards_point);
      EXPECT_EQ(h.byte(o + ObjectRecord::state), route ? k.route_state : k.direct_state)
          << int(k.kind) << (route ? " route" : " direct");
      EXPECT_EQ(h.calls_of(L::plan_route_step).size(), route ? 1u : 0u);
      EXPECT_EQ(h.calls_of(L::start_move_to_point).size(), route ? 0u : 1u);
    }
  }
}

// Group 4's only members sit in the last slot (20, +39): the searches and the
// hand-over still reach them. The caller is id 10 (index 9), the leader by
// its link but not listed in slot 0.
template <class L>
class OrdersPathsLastSlot : public OrdersScene<L> {
 public:
  OrdersPathsLastSlot() {
    recomp::fill_guest(this->t.c, this->group(4) + GroupRecord::first_member, 0xFF, GROUP_MEMBER_SLOTS);
    this->make_object(10, 0);
    this->join(10, 4, 255);
    this->make_object(21, 0);
    this->join(21, 4, 20);
    this->set_byte(this->group(4) + GroupRecord::first_member + 20, 20);
    this->set_byte(this->record(21) + ObjectRecord::group_value, 1);
    this->set_byte(this->record(21) + ObjectRecord::state, 7);
  }
};

TYPED_TEST_SUITE(OrdersPathsLastSlot, Releases);

TYPED_TEST(OrdersPathsLastSlot, SearchesAndTheHandOverReachIt) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const recomp::Routine r : {L::find_first_group_member, L::find_group_member_by_state}) {
    this->t.poison_registers();
    c.ebp = this->record(10);
    const CpuState before = c;
    this->run(r);
    EXPECT_FALSE(c.cf) << std::hex << r.address;
    EXPECT_EQ(c.esi, this->record(21));
    this->expect_registers_kept(before, kept::esi);
  }
  // In state 2 the member isn't taken by the state search; with no value by neither.
  this->set_byte(this->record(21) + ObjectRecord::state, 2);
  c.ebp = this->record(10);
  this->run(L::find_group_member_by_state);
  EXPECT_TRUE(c.cf);
  this->set_byte(this->record(21) + ObjectRecord::group_value, 0);
  c.ebp = this->record(10);
  this->run(L::find_first_group_member);
  EXPECT_TRUE(c.cf);

  this->set_byte(this->group(4) + 58, 2);
  this->set_dword(this->group(4) + 44, 0x01020304);
  this->set_dword(this->group(4) + 48, 0x05060708);
  this->stub(L::choose_action_for_mode, {.body = {}, .kept = kept::all});
  c.ebp = this->record(10);
  this->run(L::hand_group_order_to_members);
  ASSERT_EQ(this->calls_of(L::choose_action_for_mode).size(), 1u);
  EXPECT_EQ(this->calls_of(L::choose_action_for_mode)[0].ebp, this->record(21));
  EXPECT_EQ(this->byte(this->record(21) + ObjectRecord::action_sequence), 2);
  EXPECT_EQ(this->dword(this->record(21) + 80), 0x01020304u);
  EXPECT_EQ(this->dword(this->record(21) + 84), 0x05060708u);
}

// Windows: the side relation is asked after the map bit and the side and
// before +165, so only a target that passes the first two rules can leave
// the allied mark.
TEST(OrdersPathsEnemyTargetWin, TheAlliedMarkFollowsTheRuleOrder) {
  struct Case {
    u8 target_flags;  // +49 of the target
    u8 marked;        // +165 of the target
    u8 relation;      // the entry for (target side, acting side 0)
    u8 allied;
  };
  const Case cases[] = {
      {1, 0, 0, 0},      // not on the map: refused before the relation
      {4 | 0, 0, 0, 0},  // the same side: refused before the relation
      {4 | 1, 1, 0, 1},  // not to be targeted, but the relation refuses first
      {4 | 1, 1, 1, 0},  // the relation passes, +165 refuses
      {4 | 2, 0, 0, 1},  // side 2 whose entry names side 0
  };
  for (const Case& k : cases) {
    OrdersScene<Win> s;
    s.make_object(1, 0, 1, 2);
    s.make_object(6, 1);
    s.set_byte(s.record(6) + ObjectRecord::side_flags, k.target_flags);
    s.set_byte(s.record(6) + not_targetable, k.marked);
    s.set_word(s.record(1) + TargetNaming::tag, 5);
    s.put(Win::game_mode, 1);
    for (u32 e = 0; e < 16; ++e) s.set_byte(Win::side_relation_table + e, 3);
    s.set_byte(Win::side_relation_table + (k.target_flags & 3) * 4 + 0, k.relation);
    s.put(Win::allied_target_flag, 0);
    s.t.c.ebp = s.record(1);
    s.run(Win::is_enemy_target);
    EXPECT_TRUE(s.t.c.cf) << int(k.target_flags) << " " << int(k.marked);
    EXPECT_EQ(s.get(Win::allied_target_flag), k.allied) << int(k.target_flags) << " " << int(k.marked);
  }
}

// The turn, the range test and the aim point of the order step, called on
// their own: actor id 2 (index 1) at (100, 100), leader of group 3; target
// id 7 (index 6) of group 8.
template <class L>
class OrdersPathsOrderStep : public testing::OrderStepScene<L> {
 public:
  OrdersPathsOrderStep() {
    for (const recomp::Routine r : {L::add_unit_to_id_list, L::scan_units_in_same_region, L::engage_enemy_object,
                                    L::move_object_towards_point})
      this->stub(r, {.body = {}, .kept = kept::none});
    this->stub(L::scatter_aim_point, {.body = {}, .kept = kept::all});
    this->stub(L::direction_from_delta, {.body = [this](CpuState& c) { recomp::set_al(c, facing); }, .kept = kept::ebp});
  }
  u8 facing = 2;
};

TYPED_TEST_SUITE(OrdersPathsOrderStep, Releases);

// Squared distance against the squared range, compared signed: equal is in
// range, and a distance of 2^31 or more counts as in range too.
TYPED_TEST(OrdersPathsOrderStep, TheRangeTestOnItsOwn) {
  using L = TypeParam;
  struct Case {
    u16 actor_x, actor_y, target_x, target_y;
    u8 range;
    bool out;
    u32 distance;
  };
  const Case cases[] = {
      {100, 100, 140, 100, 5, false, 0},
      {100, 100, 141, 100, 5, true, 1681},
      {100, 100, 100, 100, 0, false, 0},
      {100, 100, 101, 100, 0, true, 1},
      {0, 0, 0x7FFF, 0x7FFF, 255, true, 2u * 32767u * 32767u},
      {0, 0, 0x8000, 0x8000, 255, false, 0},   // -32768 twice: 2^31, negative
      {0x8000, 0, 0, 0x8000, 255, false, 0},
  };
  for (const Case& k : cases) {
    OrdersPathsOrderStep<L> h;
    h.place_object(2, 0, k.actor_x, k.actor_y);
    h.place_object(7, 1, k.target_x, k.target_y);
    h.set_byte(h.record(2) + OrderFields::weapon_range, k.range);
    h.put(L::range_test_distance, 0);
    h.put(L::range_test_limit, 0);
    h.t.poison_registers();
    h.t.c.ebp = h.record(2);
    h.t.c.esi = h.record(7);
    h.t.c.cf = !k.out;
    const CpuState before = h.t.c;
    h.run(L::check_target_in_range);
    EXPECT_EQ(h.t.c.cf, k.out) << k.target_x << "," << k.target_y << " range " << int(k.range);
    h.expect_registers_kept(before);
    const auto moved = h.calls_of(L::move_object_towards_point);
    ASSERT_EQ(moved.size(), k.out ? 1u : 0u);
    if (k.out) {
      const u32 r = 64u * k.range * k.range;
      EXPECT_EQ(h.get(L::range_test_distance), k.distance);
      EXPECT_EQ(h.get(L::range_test_limit), r - (r >> 3));
      EXPECT_EQ(moved[0].eax & 0xFFFF, k.target_x);
      EXPECT_EQ(moved[0].ebx & 0xFFFF, k.target_y);
      EXPECT_EQ(moved[0].ebp, h.record(2));
    } else {
      EXPECT_EQ(h.get(L::range_test_distance), 0u);
    }
  }
}

// The turn keeps every register and leaves the flags of the direction test;
// the region scan sees the target as the object and the actor in ESI.
TYPED_TEST(OrdersPathsOrderStep, TheTurnOnItsOwn) {
  using L = TypeParam;
  for (const u8 facing : {u8{3}, u8{255}}) {
    OrdersPathsOrderStep<L> h;
    h.facing = facing;
    h.t.poison_registers();
    h.t.c.ebp = h.record(2);
    recomp::set_dh(h.t.c, 6);
    const CpuState before = h.t.c;
    h.run(L::turn_to_target_object);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.byte(h.record(2) + 57), facing);
    EXPECT_EQ(h.t.c.zf, facing == 255);
    EXPECT_EQ(h.t.c.cf, facing != 255);
    const auto scan = h.calls_of(L::scan_units_in_same_region);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(scan[0].ebp, h.record(7));
    EXPECT_EQ(scan[0].esi, h.record(2));
    const auto delta = h.calls_of(L::direction_from_delta);
    ASSERT_EQ(delta.size(), 1u);
    EXPECT_EQ(delta[0].eax & 0xFFFF, 100u);
    EXPECT_EQ(delta[0].ebx & 0xFFFF, 100u);
    EXPECT_EQ(delta[0].ecx & 0xFFFF, 140u);
    EXPECT_EQ(delta[0].edx & 0xFFFF, 100u);
  }
}

// A target in mode 2 is aimed at 8 pixels to the right of its position.
TYPED_TEST(OrdersPathsOrderStep, AMode2TargetIsAimedEightPixelsRight) {
  using L = TypeParam;
  for (const u8 mode : {u8{2}, u8{1}, u8{3}}) {
    OrdersPathsOrderStep<L> h;
    h.set_byte(h.record(7) + ObjectRecord::mode, mode);
    h.set_byte(h.record(2) + ObjectRecord::state, 0);
    h.t.c.ebp = h.record(2);
    h.t.c.esi = h.record(7);
    h.run(L::compute_direction_to_object);
    const u16 x = mode == 2 ? 148 : 140;
    const auto scatter = h.calls_of(L::scatter_aim_point);
    ASSERT_EQ(scatter.size(), 1u);
    EXPECT_EQ(scatter[0].ecx & 0xFFFF, x) << int(mode);
    EXPECT_EQ(scatter[0].edx & 0xFFFF, 100u);
    EXPECT_EQ(h.word(h.record(2) + 66), x);
    EXPECT_EQ(h.word(h.record(2) + 68), 100);
    EXPECT_EQ(h.word(h.record(2) + 70), 0xFFFF);
    EXPECT_EQ(h.t.c.ebp, h.record(2));
  }
}

// A target whose group is not to be engaged: every register comes back.
TYPED_TEST(OrdersPathsOrderStep, AGroupNotToBeEngagedKeepsTheRegisters) {
  using L = TypeParam;
  this->set_byte(this->group(8) + GroupRecord::flags, 0x21);
  this->set_byte(this->record(2) + ObjectRecord::action_sequence, 9);
  this->t.poison_registers();
  this->t.c.ebp = this->record(2);
  recomp::set_dh(this->t.c, 6);
  const CpuState before = this->t.c;
  this->run(L::run_object_order);
  this->expect_registers_kept(before);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::action_sequence), 9);
  EXPECT_EQ(this->byte(this->group(3) + 59), 255);
  EXPECT_EQ(this->byte(this->group(8) + GroupRecord::flags), 0x21);
}

}  // namespace
}  // namespace kolv
