#include <vector>

#include "object_actions/group_record.h"
#include "object_orders/pointer_orders.h"
#include "object_orders/target_references.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// The current object is id 3 (index 2) of side 0.
template <class L>
class AttackOrder : public OrdersScene<L> {
 protected:
  AttackOrder() {
    this->put(L::current_object_id, 3);
    this->make_object(3, 0);
    this->put(L::local_player_side, 0);
    this->put(L::order_target_value, 0x5151);
    this->put(L::order_target_tag, 0x5252);
    this->put(L::order_target_y, 0x5353);
    this->put(L::order_code, 0x54);
    this->put(L::selected_detail_record, 7);
    this->put(L::order_marker_target, 0x55555555u);
  }
  void order(std::initializer_list<u32> real = {}) {
    this->stub_order_callees(real);
    this->t.poison_registers();
    this->run(L::give_attack_order);
  }
  bool nothing_written() {
    return this->get(L::order_code) == 0x54 && this->get(L::order_target_tag) == 0x5252 &&
           this->get(L::order_target_y) == 0x5353 && this->submitted.empty() &&
           this->get(L::selected_detail_record) == 7;
  }
  static constexpr u16 image() { return order_image<L>(attack_order_image); }
};

TYPED_TEST_SUITE(AttackOrder, Releases);

TYPED_TEST(AttackOrder, ThePointerOnTheOrderingObjectGivesNothing) {
  this->pointer_on(3);
  this->order();
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_TRUE(this->nothing_written());
}

TYPED_TEST(AttackOrder, AnObjectOfTheSameSideGivesNothingButAnswersDone) {
  using L = TypeParam;
  this->make_object(9, 0);
  this->pointer_on(9);
  this->order();
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->nothing_written());
  EXPECT_TRUE(this->calls_of(L::deselect_current_object).empty());
  EXPECT_TRUE(this->calls_of(L::announce_order_acknowledged).empty());
}

TYPED_TEST(AttackOrder, AnEnemyIsNamedByItsIndexOrItsGroup) {
  using L = TypeParam;
  struct Case {
    u8 link, group;
    u16 word;
  };
  const Case cases[] = {{0, 255, 9}, {255, 4, 0xFFFB}, {2, 0, 0xFFFF}, {5, 255, 0}};
  for (const Case& k : cases) {
    OrdersScene<L>& s = *this;
    s.t.forget_calls();
    s.submitted.clear();
    s.make_object(10, 1);
    s.join(10, k.group, k.link);
    s.pointer_on(10);
    this->order();
    ASSERT_EQ(s.submitted.size(), 1u);
    EXPECT_EQ(s.submitted[0].tag, k.word) << int(k.link) << " " << int(k.group);
    EXPECT_EQ(s.submitted[0].code, 5);
    EXPECT_EQ(s.submitted[0].from_pointer, 1);
    EXPECT_EQ(s.submitted[0].y, 0);
    EXPECT_EQ(s.submitted[0].value, 0x5151);
    EXPECT_EQ(s.submitted[0].object, s.record(3));
    EXPECT_EQ(s.get(L::order_from_pointer), 0);
    EXPECT_EQ(s.t.c.cf, 0);
  }
}

TYPED_TEST(AttackOrder, AnAttackOnAnObjectRunsTheFinishingSequence) {
  using L = TypeParam;
  this->make_object(10, 2);
  this->pointer_on(10);
  this->put(L::last_order_point_y, 44);
  this->order();
  const std::vector<u32> pick = L::is_dos ? this->addresses({L::find_object_at_point_in_view})
                                          : this->addresses({L::load_pointer_pick_point, L::find_object_at_view_point_if_visible});
  std::vector<u32> expected = pick;
  const recomp::Routine submit = L::is_dos ? L::submit_order : L::submit_pointer_order;
  for (const u32 a : this->addresses({L::current_object_record, L::set_group_sprite, submit, L::record_order_marker,
                                      L::compare_group_strengths, L::announce_order_acknowledged,
                                      L::deselect_current_object, L::order_finish_hook}))
    expected.push_back(a);
  EXPECT_EQ(this->calls(), expected);
  EXPECT_EQ(this->calls_of(L::set_group_sprite)[0].eax & 0xFFFF, this->image());
  EXPECT_EQ(this->calls_of(L::set_group_sprite)[0].ebp, this->record(3));
  EXPECT_EQ(this->get(L::order_marker_countdown), 23);
  EXPECT_EQ(this->get(L::order_marker_target), this->record(10));
  EXPECT_EQ(this->get(L::order_marker_style), 0);
  EXPECT_EQ(this->get(L::order_marker_flag), 0);
  EXPECT_EQ(this->get(L::order_target_record), this->record(10));
  EXPECT_EQ(this->get(L::last_ordered_object_id), 3);
  EXPECT_EQ(this->get(L::last_order_point_x), static_cast<u16>(-1000));
  EXPECT_EQ(this->get(L::last_order_point_y), 44);
  EXPECT_EQ(this->get(L::selected_detail_record), 255);
  EXPECT_EQ(this->t.c.cf, 0);
  if constexpr (!L::is_dos) { EXPECT_EQ(this->get(L::object_pick_flag), 0); }
}

TYPED_TEST(AttackOrder, AStrongerTargetGroupSilencesTheAcknowledgement) {
  using L = TypeParam;
  this->make_object(10, 2);
  this->pointer_on(10);
  this->answers.stronger = true;
  this->order();
  EXPECT_EQ(this->submitted.size(), 1u);
  EXPECT_TRUE(this->calls_of(L::announce_order_acknowledged).empty());
  EXPECT_EQ(this->t.c.cf, 0);
}

TYPED_TEST(AttackOrder, WithoutAnObjectAnIdleUngroupedObjectGivesNothing) {
  using L = TypeParam;
  struct Case {
    u32 sum;
    u8 mode;
    bool refused;
  };
  const Case cases[] = {{0, 0, true}, {0, 16, true}, {0, 2, false}, {1, 0, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->set_byte(this->record(3) + ObjectRecord::mode, k.mode);
    this->answers.member_sum = k.sum;
    this->order();
    EXPECT_EQ(this->t.c.cf, 1) << k.sum << " " << int(k.mode);
    // Refused at once, or after the point tests found nothing.
    EXPECT_EQ(this->calls_of(L::find_map_item_at_point).empty(), k.refused);
    EXPECT_TRUE(this->nothing_written());
  }
}

TYPED_TEST(AttackOrder, AnEnemyStructureGivesAPointOrderWithoutFurtherTests) {
  using L = TypeParam;
  this->answers.structure_3d = true;
  this->answers.structure_3d_x = 700;
  this->answers.structure_3d_y = 800;
  this->answers.structure_owner = 2;
  this->order();
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].code, 5);
  EXPECT_EQ(this->submitted[0].tag, no_target_object);
  EXPECT_EQ(this->submitted[0].value, 700);
  EXPECT_EQ(this->submitted[0].y, 800);
  EXPECT_TRUE(this->calls_of(L::tile_class_for_object).empty());
  EXPECT_TRUE(this->calls_of(L::find_structure_at_point).empty());
  EXPECT_EQ(this->calls_of(L::snap_point_to_map_area).size(), 1u);
  EXPECT_EQ(this->calls_of(L::announce_table_event).size(), 1u);
  EXPECT_EQ(this->get(L::last_order_point_x), 700);
  EXPECT_EQ(this->get(L::last_order_point_y), 800);
  EXPECT_EQ(this->get(L::order_marker_countdown), 23);
  EXPECT_EQ(this->t.c.cf, 0);
}

TYPED_TEST(AttackOrder, PointTestsInOrder) {
  using L = TypeParam;
  this->put(L::mouse_x, 10);
  this->put(L::mouse_y, 20);
  this->put(L::camera_x, 1000);
  this->put(L::camera_y, 2000);
  this->answers.pointer_x = 5;
  this->answers.pointer_y = 6;
  this->put(L::kept_tile_code, 43);
  struct Case {
    const char* name;
    bool own_structure_3d;
    u8 tile_class;
    bool structure, map_item;
    u16 x, y;
    u32 tile_code;  // ESI at the snap
  };
  const Case cases[] = {
      {"tile", false, 3, false, false, 5, 6, 43},
      {"own structure, tile", true, 3, false, false, 900, 901, 43},
      {"structure", false, 0, true, false, 1010, 2020, 43},
      {"map item", false, 0, false, true, 1010, 2020, 43},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->submitted.clear();
    this->answers.structure_3d = k.own_structure_3d;
    this->answers.structure_3d_x = 900;
    this->answers.structure_3d_y = 901;
    this->answers.structure_owner = 0;
    this->answers.tile_class = k.tile_class;
    this->answers.structure = k.structure;
    this->answers.structure_x = 1;
    this->answers.structure_y = 2;
    this->answers.map_item = k.map_item;
    this->order();
    ASSERT_EQ(this->submitted.size(), 1u) << k.name;
    EXPECT_EQ(this->submitted[0].value, k.x) << k.name;
    EXPECT_EQ(this->submitted[0].y, k.y) << k.name;
    const auto snaps = this->calls_of(L::snap_point_to_map_area);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].esi, k.tile_code) << k.name;
    EXPECT_EQ(snaps[0].eax & 0xFFFF, k.x) << k.name;
  }
}

TYPED_TEST(AttackOrder, OverridePointsReplaceThePointer) {
  using L = TypeParam;
  this->put(L::order_point_override_x, 333);
  this->put(L::order_point_override_y, 444);
  // A kind-38 object without a structure link takes the override point.
  this->set_byte(this->record(3) + ObjectRecord::kind, 38);
  this->set_dword(this->record(3) + ObjectRecord::structure_ptr, no_structure_link);
  this->order();
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].value, 333);
  EXPECT_TRUE(this->calls_of(L::find_structure_at_point).empty());

  // The override flag replaces the point after the snap.
  this->submitted.clear();
  this->set_byte(this->record(3) + ObjectRecord::kind, 1);
  this->answers.tile_class = 1;
  this->answers.pointer_x = 5;
  this->put(L::order_point_override_flag, 1);
  this->order();
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].value, 333);
  EXPECT_EQ(this->submitted[0].y, 444);
}

TEST(AttackOrderWin, ShiftAddsThirtyTwoToTheCode) {
  testing::OrdersScene<Win> s;
  s.put(Win::current_object_id, 3);
  s.make_object(3, 0);
  s.make_object(10, 1);
  s.pointer_on(10);
  s.put(Win::shift_order_flag, 1);
  s.stub_order_callees({Win::submit_pointer_order.address});
  s.run(Win::give_attack_order);
  ASSERT_EQ(s.submitted.size(), 1u);
  EXPECT_EQ(s.submitted[0].code, 37);
  EXPECT_EQ(s.calls_of(Win::submit_order)[0].return_address,
            recomp::return_point(Win::submit_pointer_order, 1));
}

TEST(AttackOrderWin, KeepSelectionKeepsTheCurrentObject) {
  testing::OrdersScene<Win> s;
  s.put(Win::current_object_id, 3);
  s.make_object(3, 0);
  s.make_object(10, 1);
  s.pointer_on(10);
  s.put(Win::keep_selection_flag, 1);
  s.put(Win::selected_detail_record, 7);
  s.stub_order_callees();
  s.run(Win::give_attack_order);
  EXPECT_EQ(s.submitted.size(), 1u);
  EXPECT_TRUE(s.calls_of(Win::deselect_current_object).empty());
  EXPECT_EQ(s.get(Win::selected_detail_record), 7);
  EXPECT_EQ(s.calls_of(Win::order_finish_hook).size(), 1u);
}

// The strength comparison.
template <class L>
class GroupStrengths : public OrdersScene<L> {
 protected:
  GroupStrengths() {
    recomp::fill_guest(this->t.c, L::group_detail_table, 0xFF, 240 * 244);
    this->make_object(3, 0);
    this->join(3, 4, 255);
    this->make_object(10, 1);
    this->join(10, 9, 2);
    this->put(L::order_object_record, this->record(3));
    this->put(L::order_target_record, this->record(10));
    this->stub(L::group_strength_sum, {.body = [this](CpuState& c) {
                                         const u32 group = this->t.calls().back().eax;
                                         c.eax = group == this->group(4) ? own : group == this->group(9) ? target : 0xDEAD;
                                       },
                                       .kept = kept::all & ~kept::eax});
    this->stub(L::announce_target_stronger);
  }
  bool compare() {
    this->t.forget_calls();
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::compare_group_strengths);
    const CpuState& c = this->t.c;
    EXPECT_TRUE(c.eax == before.eax && c.ebx == before.ebx && c.ecx == before.ecx && c.edx == before.edx &&
                c.ebp == before.ebp && c.esi == before.esi && c.edi == before.edi);
    return c.cf;
  }
  u32 own = 0, target = 0;
};

TYPED_TEST_SUITE(GroupStrengths, Releases);

TYPED_TEST(GroupStrengths, TheTargetMustBeMoreThanTwiceAsStrong) {
  using L = TypeParam;
  struct Case {
    u32 own, target;
    bool stronger;
  };
  const Case cases[] = {{5, 10, false}, {5, 11, true}, {0, 1, true}, {0, 0, false}, {0x80000000, 1, true}};  // twice the sum wraps
  for (const Case& k : cases) {
    this->own = k.own;
    this->target = k.target;
    EXPECT_EQ(this->compare(), k.stronger) << k.own << " " << k.target;
    EXPECT_EQ(this->calls_of(L::announce_target_stronger).size(), k.stronger ? 1u : 0u);
    EXPECT_EQ(this->get(L::strength_scratch), 2 * k.own);
  }
  const auto announced = (this->compare(), this->calls_of(L::group_strength_sum));
  ASSERT_EQ(announced.size(), 2u);
}

TYPED_TEST(GroupStrengths, OnlyAGroupAloneInItsSetCompares) {
  using L = TypeParam;
  this->own = 1;
  this->target = 100;
  const u32 set = L::group_detail_table + 5 * 244;
  struct Case {
    u8 head;
    u32 entry;
    u8 member;
    bool compares;
  };
  // Alone (listed once more, or only at the head); led by another group;
  // another group in the list.
  const Case cases[] = {{4, 17, 4, true}, {4, 240, 255, true}, {6, 1, 4, false}, {4, 240, 8, false}};
  for (const Case& k : cases) {
    recomp::fill_guest(this->t.c, set, 0xFF, 244);
    this->set_byte(set, k.head);
    this->set_byte(set + k.entry, k.member);
    if (k.head != 4) this->set_byte(set + 2, 4);
    EXPECT_EQ(this->compare(), k.compares) << int(k.head) << " " << k.entry;
    EXPECT_EQ(this->calls_of(L::group_strength_sum).size(), k.compares ? 2u : 0u);
  }
}

}  // namespace
}  // namespace kolv
