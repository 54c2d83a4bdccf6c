/*
 * Checks where a move order ends up and what it leaves behind. Stubs supply a region marker, a map
 * item, a structure, a tile code and a probe of the ground; the routine tries them in a fixed
 * order and submits the point of the first that applies, or the pointer's own position. The tests
 * compare the submitted order, the waypoint list and the marker's settings. Orders to a given
 * point skip this search and take the coordinates from registers.
 */
#include "object_orders/pointer_orders.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// The current object is id 3 (index 2), at (100, 200), in mode 5.
template <class L>
class MoveOrder : public OrdersScene<L> {
 protected:
  static constexpr u32 region_marker = 0x300000;
  // The item lies at (100, 200), exactly where the object stands; one test moves the object to
  // separate them.
  static constexpr u32 item = 0x300100;
  MoveOrder() {
    this->put(L::current_object_id, 3);
    this->make_object(3, 0, 1, 5);
    this->answers.pointer_x = 640;
    this->answers.pointer_y = 480;
    this->set_word(region_marker, 11);
    this->set_word(region_marker + 2, 12);
    this->set_word(item, 100);
    this->set_word(item + 2, 200);
    // A nonzero start value, so that a zero found here later must have been written during the
    // test.
    this->put(L::order_target_y, 0x5353);
  }
  // The callees of the move order; `item_descriptor` < 0: no map item.
  void callees(bool near_marker, int item_descriptor, bool structure, bool tile, bool probe) {
    // The structure lies at coordinates no other source uses, so the submitted point tells which
    // source was taken.
    this->answers.structure = structure;
    this->answers.structure_x = 900;
    this->answers.structure_y = 901;
    this->stub_order_callees();
    // The lambdas copy the parameters, as they run after this function has returned. The found
    // marker is stored even when the carry says there is none, so a routine that skips the carry
    // test would move to (11, 12).
    this->stub(L::find_region_marker_near_point, {.body = [=, this](CpuState& c) {
                                                    c.cf = near_marker;
                                                    this->put(L::found_region_marker, region_marker);
                                                  },
                                                  .kept = kept::none});
    this->stub(L::find_map_item_at_point_filtered,
               {.body = [=](CpuState& c) {
                  // Here carry set means found. Descriptors are 25 bytes apart, so number 31 lies
                  // at offset 775; a negative number is replaced by 0 to keep the address inside
                  // the table.
                  c.cf = item_descriptor >= 0;
                  c.edi = L::map_item_descriptors + 25u * static_cast<u32>(item_descriptor < 0 ? 0 : item_descriptor);
                  c.esi = item;
                },
                .kept = kept::none});
    // A tile that applies returns its code in AX, which then serves as the x of the order.
    this->stub(L::check_tile_at_position, {.body = [=](CpuState& c) {
                                             c.cf = tile;
                                             if (tile) recomp::set_ax(c, 77);
                                           },
                                           .kept = kept::all});
    // Carry set refuses the order.
    this->stub(L::probe_around_current_object, {.body = [=](CpuState& c) { c.cf = probe; }, .kept = kept::all});
  }
  void order() {
    this->t.c.ebp = this->record(3);
    this->run(L::give_move_order);
  }
};

TYPED_TEST_SUITE(MoveOrder, Releases);

TYPED_TEST(MoveOrder, SnapsInTheirOrder) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 mode;
    bool snap_flag, near_marker;
    int descriptor;
    bool structure, tile, probe;
    int x, y;  // -1: no order
    u16 image;
  };
  // The first source that applies wins: marker, item 31, structure, tile, then open ground. Item
  // 31 under the object gives 100 + 16 and 200 + 16. The tile replaces x alone, so y stays at the
  // pointer's 480, and its row passes although the probe would refuse: the probe matters on open
  // ground. The image follows the snap flag, not the source, as the row for mode 1 shows.
  const Case cases[] = {
      {"region marker", 5, true, true, 31, true, false, false, 11, 12, 2755},
      {"no snap flag: item 31 under the object", 5, false, true, 31, true, false, false, 116, 216, 2747},
      {"mode 1 skips the snaps", 1, true, true, 31, true, false, false, 900, 901, 2755},
      {"another item: the structure", 5, false, false, 30, true, false, false, 900, 901, 2747},
      {"the tile code", 5, false, false, -1, false, true, true, 77, 480, 2747},
      {"open ground", 5, false, false, -1, false, false, false, 640, 480, 2747},
      {"the probe refuses", 5, true, false, -1, false, false, true, -1, -1, 0},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->submitted.clear();
    this->set_byte(this->record(3) + ObjectRecord::mode, k.mode);
    this->put(L::marker_snap_flag, k.snap_flag);
    this->callees(k.near_marker, k.descriptor, k.structure, k.tile, k.probe);
    this->order();
    // The flag is used up by every order, even a refused one or one in mode 1 that ignores it.
    EXPECT_EQ(this->get(L::marker_snap_flag), 0) << k.name;
    EXPECT_EQ(this->calls_of(L::find_region_marker_near_point).size(), k.snap_flag && k.mode != 1 ? 1u : 0u) << k.name;
    if (k.x < 0) {
      EXPECT_TRUE(this->submitted.empty()) << k.name;
      // A refused order keeps the object selected.
      EXPECT_TRUE(this->calls_of(L::deselect_current_object).empty());
      continue;
    }
    ASSERT_EQ(this->submitted.size(), 1u) << k.name;
    EXPECT_EQ(this->submitted[0].code, 1);
    EXPECT_EQ(this->submitted[0].tag, k.x) << k.name;
    EXPECT_EQ(this->submitted[0].value, k.y) << k.name;
    EXPECT_EQ(this->submitted[0].y, 0);
    EXPECT_EQ(this->submitted[0].object, this->record(3));
    EXPECT_EQ(this->word(L::pointer_waypoints), k.x);
    EXPECT_EQ(this->word(L::pointer_waypoints + 2), k.y);
    // The list holds one point, followed by a double word of all ones as its end.
    EXPECT_EQ(this->dword(L::pointer_waypoints + 4), 0xFFFFFFFFu);
    // The mark stands one to the left of the point: 639 for an order to 640.
    EXPECT_EQ(this->get(L::move_order_mark_x), k.x - 1);
    EXPECT_EQ(this->get(L::move_order_mark_y), k.y);
    EXPECT_EQ(this->calls_of(L::set_group_sprite)[0].eax & 0xFFFF, order_image<L>(k.image)) << k.name;
    EXPECT_EQ(this->get(L::order_marker_style), 3);
    EXPECT_EQ(this->get(L::order_marker_countdown), 23);
    EXPECT_EQ(this->calls_of(L::announce_table_event).size(), 1u);
  }
}

TYPED_TEST(MoveOrder, AnItemOfDescriptor31BesideTheObjectIsOffsetOnce) {
  using L = TypeParam;
  // One step beside the item is enough to change the offset from 16 to 8, so the order goes to
  // (100 + 8, 200 + 8).
  this->set_word(this->record(3) + ObjectRecord::x, 101);
  this->callees(false, 31, false, false, false);
  this->order();
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].tag, 108);
  EXPECT_EQ(this->submitted[0].value, 208);
  EXPECT_EQ(this->get(L::found_item_record), this->item);
  EXPECT_EQ(this->get(L::map_item_width_box), 1);
}

TYPED_TEST(MoveOrder, AKindThirtySixObjectLosesItsStructureLink) {
  const u32 structure = 0x300200;
  for (const bool upper : {false, true}) {
    this->set_byte(this->record(3) + ObjectRecord::kind, 36);
    this->set_dword(this->record(3) + ObjectRecord::structure_ptr, structure);
    // Bit 0x40 chooses which byte of the structure is changed: 15 when it is set, 6 when it is
    // clear.
    this->set_byte(this->record(3) + ObjectRecord::flags135, upper ? 0x40 : 0);
    this->set_byte(structure + 6, 0xFF);
    this->set_byte(structure + 15, 0xFF);
    this->callees(false, -1, false, false, false);
    this->order();
    EXPECT_EQ(this->dword(this->record(3) + ObjectRecord::structure_ptr), no_structure_link);
    // 0xFB is 0xFF without bit 2. The other seven bits and the byte that wasn't chosen must
    // survive.
    EXPECT_EQ(this->byte(structure + 15), upper ? 0xFB : 0xFF);
    EXPECT_EQ(this->byte(structure + 6), upper ? 0xFF : 0xFB);
  }
}

TYPED_TEST(MoveOrder, ToAChosenPointTheMarkerStandsThere) {
  using L = TypeParam;
  this->stub_order_callees();
  this->put(L::order_marker_hold, 0);
  // The upper half is filler that has to be ignored; the low word 0x012C is 300.
  this->t.c.eax = 0x7777012C;
  this->t.c.ebx = 400;
  this->run(L::give_move_order_to_point);
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].code, 1);
  EXPECT_EQ(this->submitted[0].tag, 300);
  EXPECT_EQ(this->submitted[0].value, 400);
  EXPECT_EQ(this->submitted[0].y, 0);
  EXPECT_EQ(this->submitted[0].object, this->record(3));
  EXPECT_EQ(this->get(L::order_marker_x), 300);
  EXPECT_EQ(this->get(L::order_marker_y), 400);
  // The marker's own routine (a stub here) takes the hold.
  EXPECT_EQ(this->get(L::order_marker_hold), 1);
  EXPECT_EQ(this->calls_of(L::set_group_sprite)[0].eax & 0xFFFF, order_image<L>(2763));
  EXPECT_EQ(this->get(L::order_marker_style), 3);
  EXPECT_EQ(this->calls().back(), L::order_finish_hook.address);
}

TEST(MoveOrderWin, ShiftGivesCode33) {
  OrdersScene<Win> s;
  s.put(Win::current_object_id, 3);
  s.make_object(3, 0, 1, 5);
  // With the shift flag set, the order to a point goes out as code 33 instead of the 1 expected in
  // the test above.
  s.put(Win::shift_order_flag, 1);
  s.stub_order_callees({Win::submit_pointer_order.address});
  s.t.c.eax = 1;
  s.t.c.ebx = 2;
  s.run(Win::give_move_order_to_point);
  ASSERT_EQ(s.submitted.size(), 1u);
  EXPECT_EQ(s.submitted[0].code, 33);
}

}  // namespace
}  // namespace kolv
