/*
 * Checks the order given at the pointer position: the routine decides between an object, a piece
 * of ground and nothing, then submits an order with a matching code, target words and marker
 * state. Tests set the answers that stubbed callees will give, such as the tile class, run the
 * routine and compare the captured submission with guest memory. An object becomes a reference,
 * ground a coordinate pair. Mode 2 adds a range check and a fallback order, and there carry can be
 * set even though an order went out. The last test covers a simpler routine that takes its point
 * from registers.
 */
#include "object_actions/group_record.h"
#include "object_orders/pointer_orders.h"
#include "object_orders/target_references.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// The current object is id 3 (index 2) of side 0, in mode 1.
template <class L>
class TargetOrder : public OrdersScene<L> {
 protected:
  TargetOrder() {
    this->put(L::current_object_id, 3);
    this->make_object(3, 0);
    // 0x5353, 0x54 and 9 are markers that show whether the routine passed a value on, replaced it
    // or left it. A completed order turns the countdown of 9 into 23, a cut-short one into 0.
    this->put(L::order_target_y, 0x5353);
    this->put(L::order_code, 0x54);
    this->put(L::order_marker_countdown, 9);
    this->answers.pointer_x = 640;
    this->answers.pointer_y = 480;
    // snap_point_to_map_area must later receive this 43 in ESI.
    this->put(L::kept_tile_code, 43);
  }
  // Addresses in real are callees that keep their own code. By default the reference maker is one
  // of them, so the submitted tag and value follow from actual link and group bytes. Poisoning
  // comes right before the run, so that leftover register values cannot pass for inputs.
  void order(std::initializer_list<u32> real = {L::make_target_reference_value.address}) {
    this->stub_order_callees(real);
    this->t.poison_registers();
    this->run(L::give_target_order);
  }
  void set_mode(u8 mode) { this->set_byte(this->record(3) + ObjectRecord::mode, mode); }
  static constexpr u16 image() { return order_image<L>(attack_order_image); }
};

TYPED_TEST_SUITE(TargetOrder, Releases);

TYPED_TEST(TargetOrder, AnyObjectUnderThePointerIsTargetedByReference) {
  using L = TypeParam;
  struct Case {
    u16 id;
    u8 link, group;
    u16 tag, value;
  };
  // The ordering object itself, a friend, a grouped enemy.
  const Case cases[] = {{3, 0, 255, object_reference_tag, 2 * OBJECT_RECORD_SIZE},
                        {8, 0, 255, object_reference_tag, 7 * OBJECT_RECORD_SIZE},
                        {10, 4, 6, group_reference_tag, 6 * GROUP_RECORD_SIZE}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->submitted.clear();
    // The fixture has already made id 3; of the others, only id 10 belongs to the other side.
    if (k.id != 3) this->make_object(k.id, k.id == 10 ? 1 : 0);
    this->join(k.id, k.group, k.link);
    this->pointer_on(k.id);
    this->order();
    ASSERT_EQ(this->submitted.size(), 1u) << k.id;
    EXPECT_EQ(this->submitted[0].code, 2);
    EXPECT_EQ(this->submitted[0].from_pointer, 1);
    EXPECT_EQ(this->submitted[0].tag, k.tag) << k.id;
    EXPECT_EQ(this->submitted[0].value, k.value) << k.id;
    // A reference carries no coordinates, so y is 0 and the earlier 0x5353 is not passed on.
    EXPECT_EQ(this->submitted[0].y, 0);
    EXPECT_EQ(this->submitted[0].object, this->record(3));
    EXPECT_EQ(this->get(L::order_marker_style), 4);
    EXPECT_EQ(this->get(L::order_marker_target), this->record(k.id));
    EXPECT_EQ(this->get(L::order_marker_countdown), 23);
    EXPECT_EQ(this->get(L::order_target_record), this->record(k.id));
    EXPECT_EQ(this->get(L::last_target_tag), k.tag);
    EXPECT_EQ(this->get(L::last_target_value), k.value);
    EXPECT_EQ(this->calls_of(L::set_group_sprite)[0].eax & 0xFFFF, this->image());
    EXPECT_EQ(this->calls_of(L::announce_order_acknowledged).size(), 1u);
    EXPECT_EQ(this->calls_of(L::deselect_current_object).size(), 1u);
    EXPECT_EQ(this->get(L::pointer_order_point_x), 640);
    EXPECT_EQ(this->get(L::pointer_order_point_y), 480);
  }
}

TYPED_TEST(TargetOrder, ModeTwoGetsTheCodeFourOrderByShapeOrKind) {
  using L = TypeParam;
  this->set_mode(2);
  // Either condition is enough: one pass has image 2796 with kind 1, the other has image 1 with
  // kind 22.
  for (const bool by_kind : {false, true}) {
    this->t.forget_calls();
    this->submitted.clear();
    // Put back to 9 for each pass, so that the 0 expected below is a fresh write.
    this->put(L::order_marker_countdown, 9);
    this->put(L::pointer_image, by_kind ? 1 : order_image<L>(2796));
    this->set_byte(this->record(3) + ObjectRecord::kind, by_kind ? 22 : 1);
    this->answers.tile_class = 5;
    this->order();
    ASSERT_EQ(this->submitted.size(), 1u);
    EXPECT_EQ(this->submitted[0].code, 4);
    EXPECT_EQ(this->submitted[0].y, 0x5353);
    EXPECT_EQ(this->get(L::order_marker_countdown), 0);
    // Carry is set although an order was submitted, and none of the sprite, deselection and range
    // steps below is reached.
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_TRUE(this->calls_of(L::set_group_sprite).empty());
    EXPECT_TRUE(this->calls_of(L::deselect_current_object).empty());
    EXPECT_TRUE(this->calls_of(L::is_working_point_in_range).empty());
  }
}

TYPED_TEST(TargetOrder, ModeTwoChecksRangeAndGround) {
  using L = TypeParam;
  this->set_mode(2);
  struct Case {
    bool out_of_range;
    u8 tile_class;
    bool map_item;
    int code;  // -1: nothing ordered
    bool carry;
  };
  // Being out of range wins over open ground and orders nothing. Within range, class 0 without an
  // item falls back to code 4 with carry set, while either class 5 or an item is enough for the
  // normal code 2.
  const Case cases[] = {{true, 5, false, -1, true},  // beyond its range
                        {false, 0, false, 4, true},  // neither open ground nor an item
                        {false, 5, false, 2, false}, {false, 0, true, 2, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->submitted.clear();
    this->answers.tile_class = k.tile_class;
    this->answers.map_item = k.map_item;
    // order() would install the default stubs again right before its run, so its steps are written
    // out here and the range stub goes in after them.
    this->stub_order_callees({L::make_target_reference_value.address});
    // Carry set from this callee means that the point is out of range.
    this->stub(L::is_working_point_in_range, {.body = [&](CpuState& c) { c.cf = k.out_of_range; }});
    this->run(L::give_target_order);
    EXPECT_EQ(this->submitted.size(), k.code < 0 ? 0u : 1u);
    if (k.code >= 0) { EXPECT_EQ(this->submitted[0].code, k.code); }
    EXPECT_EQ(this->t.c.cf, k.carry);
    // The working point holds the pointer position even in the first case, where nothing is
    // ordered.
    EXPECT_EQ(this->get(L::working_point_x), 640);
    EXPECT_EQ(this->get(L::working_point_y), 480);
  }
}

TYPED_TEST(TargetOrder, APointOrderTakesTheSnappedPoint) {
  using L = TypeParam;
  this->answers.tile_class = 5;
  this->order();
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].code, 2);
  // For a point, tag and value hold x and y themselves, and the separate y word just keeps its
  // earlier 0x5353.
  EXPECT_EQ(this->submitted[0].tag, 640);
  EXPECT_EQ(this->submitted[0].value, 480);
  EXPECT_EQ(this->submitted[0].y, 0x5353);
  EXPECT_EQ(this->calls_of(L::snap_point_to_map_area)[0].esi, 43u);
  EXPECT_EQ(this->get(L::order_marker_flag), 1);
  EXPECT_EQ(this->get(L::order_marker_style), 0);
  EXPECT_EQ(this->get(L::order_marker_countdown), 23);
  EXPECT_EQ(this->get(L::last_order_point_x), 640);
  EXPECT_EQ(this->get(L::last_ordered_object_id), 3);
  EXPECT_EQ(this->calls_of(L::find_structure_at_point).size(), 1u);
  EXPECT_EQ(this->t.c.cf, 0);
}

TYPED_TEST(TargetOrder, NoGroundNoItemGivesNothingOrABareOrderInModeTwo) {
  using L = TypeParam;
  // The fixture's mode 1 has no fallback: without open ground or an item nothing is submitted.
  this->order();
  EXPECT_TRUE(this->submitted.empty());
  EXPECT_EQ(this->t.c.cf, 1);

  // Mode 2: open ground at the range test, none at the point test.
  this->set_mode(2);
  this->stub_order_callees({L::make_target_reference_value.address});
  // Counts the tile queries: the first answer, 5, passes the check made with the range test, and
  // later answers of 0 fail the point check. Code 2 is then submitted with the pointer's own x of
  // 640, because the snap is not reached.
  int asked = 0;
  this->stub(L::tile_class_for_object,
             {.body = [&](CpuState& c) { recomp::set_al(c, asked++ == 0 ? 5 : 0); }, .kept = kept::ebp});
  this->run(L::give_target_order);
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].code, 2);
  EXPECT_EQ(this->submitted[0].tag, 640);
  EXPECT_EQ(this->get(L::order_marker_countdown), 0);
  // Carry does not mean here that nothing was submitted; it goes with the skipped deselection and
  // the countdown of 0.
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_TRUE(this->calls_of(L::deselect_current_object).empty());
  EXPECT_TRUE(this->calls_of(L::snap_point_to_map_area).empty());
}

TEST(PointOrderDos, SubmitsAPreparedOrderToAPoint) {
  OrdersScene<Dos> s;
  s.put(Dos::current_object_id, 3);
  s.put(Dos::order_code, 5);
  s.stub_order_callees();
  // The point comes in through EAX and EBX and ends up in value and y, since the tag word is taken
  // by no_target_object. give_target_order places x and y one word earlier, in tag and value.
  s.t.c.eax = 300;
  s.t.c.ebx = 400;
  s.t.c.ebp = s.record(3);
  s.run(Dos::give_point_order);
  ASSERT_EQ(s.submitted.size(), 1u);
  // Unlike give_target_order, this routine passes the prepared order_code on unchanged.
  EXPECT_EQ(s.submitted[0].code, 5);
  EXPECT_EQ(s.submitted[0].tag, no_target_object);
  EXPECT_EQ(s.submitted[0].value, 300);
  EXPECT_EQ(s.submitted[0].y, 400);
  EXPECT_EQ(s.calls_of(Dos::set_group_sprite)[0].eax & 0xFFFF, 2771u);
  EXPECT_EQ(s.get(Dos::order_marker_flag), 1);
  EXPECT_EQ(s.get(Dos::last_order_point_y), 400);
  EXPECT_EQ(s.get(Dos::selected_detail_record), 255);
  // The hook has to be the very last call, after the submission and the sprite change.
  EXPECT_EQ(s.calls().back(), Dos::order_finish_hook.address);
  EXPECT_EQ(s.t.c.cf, 0);
}

}  // namespace
}  // namespace kolv
