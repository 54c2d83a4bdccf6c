// The object at a map point or under the pointer, and the hit boxes.
#include <tuple>
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;

// A scene with hit-box tables of our own in free guest memory.
constexpr u32 other_boxes = 0x00700100;

// Fixture for the point searches. It fixes a view 320 wide with the camera at (1000, 2000), so map
// x 1000 to 1319 lies in view. The helpers place objects, load the point into registers or pointer
// variables and run a routine; the tests then read the answer from the registers: carry clear for
// a hit, with EBP at the object's record.
template <class L>
class PointQueries : public ReleaseHarness<L> {
 protected:
  PointQueries() {
    put(this->t.c, L::view_width, 320);
    put(this->t.c, L::camera_x, 1000);
    put(this->t.c, L::camera_y, 2000);
  }
  // Runs `find_object_at_point` on (x, y) with the table `boxes`.
  void find_at(u16 x, u16 y, u32 boxes = other_boxes) {
    put(this->t.c, L::hit_box_table_ptr, boxes);
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.ebp = L::object_table;
    this->run(L::find_object_at_point);
  }
  // An object of kind 255 (no box adjustment) at (x, y).
  void plain_object(u16 id, u16 x, u16 y) {
    this->place_object(id, 0, x, y);
    this->set_byte(this->record(id) + ObjectRecord::kind, 255);
  }
  // The pointer at the map point (x, y) as each release takes it.
  void pointer_at(u16 x, u16 y) {
    // The DOS search adds the camera to a mouse position relative to the view, so the camera is
    // taken off here first. A map x of 305 with the camera at 1000 is stored as -695 and has to
    // come back as 305. The Windows release keeps the map position itself.
    if constexpr (L::is_dos) {
      put(this->t.c, L::mouse_x, x - get(this->t.c, L::camera_x));
      put(this->t.c, L::mouse_y, y - get(this->t.c, L::camera_y));
    } else {
      put(this->t.c, L::pointer_map_x, x);
      put(this->t.c, L::pointer_map_y, y);
    }
  }
};

TYPED_TEST_SUITE(PointQueries, Releases);

TYPED_TEST(PointQueries, PlainBoxRunsFromTwoToFourteenPixelsBelowRightOfThePosition) {
  using L = TypeParam;
  // The search turns the test round: it builds a rectangle from the point minus 14 to the point
  // minus 2 and looks for an object position inside it, both ends included. For x = 102 that is 88
  // to 100, which still holds 100; for x = 101 it ends at 99 and misses.
  this->plain_object(5, 100, 100);
  for (const auto& [x, y, hit] : std::vector<std::tuple<u16, u16, bool>>{
           {102, 102, true}, {114, 114, true}, {101, 102, false}, {115, 114, false},
           {102, 101, false}, {114, 115, false}, {108, 108, true}}) {
    this->find_at(x, y);
    EXPECT_EQ(this->t.c.cf, !hit) << x << "," << y;
    if (hit) {
      EXPECT_EQ(this->t.c.ebp, this->record(5));
      // CX is the count of records left. It starts at 240 and drops by one for each record passed
      // over, so object 5, after four others, leaves 236.
      EXPECT_EQ(recomp::cx(this->t.c), 240 - 4);
      EXPECT_EQ(recomp::dx(this->t.c), 100);
      // On a hit the search rectangle stays in the registers: AX left, BX top, SI right, DI
      // bottom.
      EXPECT_EQ(recomp::ax(this->t.c), static_cast<u16>(x - 14));
      EXPECT_EQ(recomp::bx(this->t.c), static_cast<u16>(y - 14));
      EXPECT_EQ(recomp::si(this->t.c), static_cast<u16>(x - 2));
      EXPECT_EQ(recomp::di(this->t.c), static_cast<u16>(y - 2));
    } else {
      // A miss runs the count down to 0 and leaves EBP one record past the end of the table, so
      // EBP must not be used as an object before carry is checked.
      EXPECT_EQ(this->t.c.ebp, L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE);
      EXPECT_EQ(this->t.c.ecx, 0u);
    }
  }
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(PointQueries, FirstLiveObjectInTableOrderWinsAndSkippedOnesAreNeverFound) {
  using L = TypeParam;
  // Objects 2..6 all stand at (300, 300); 2-5 are out of the search.
  for (u16 id = 2; id <= 6; ++id) this->plain_object(id, 300, 300);
  // Bit 2 marks a record as in use; with it clear the record is passed over whatever the other
  // bits say.
  this->set_byte(this->record(2) + ObjectRecord::side_flags, 0xFB);  // every bit but bit 2
  this->set_byte(this->record(3) + ObjectRecord::state, 18);
  this->set_byte(this->record(4) + ObjectRecord::flags135, 0x10);
  this->set_byte(this->record(5) + ObjectRecord::mode, 2);  // only the pointer search skips it
  // A later object on the same spot must not replace an earlier match, since the search stops at
  // the first one.
  this->plain_object(7, 300, 300);
  this->find_at(305, 305);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.ebp, this->record(5));

  this->pointer_at(305, 305);
  this->run(L::find_object_under_pointer);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.ebp, this->record(6));
  // `find_at` left the test's own table here, so this value shows that the pointer search installs
  // its table itself.
  EXPECT_EQ(this->get(L::hit_box_table_ptr), L::pointer_hit_boxes);
}

TYPED_TEST(PointQueries, BoxesMoveByTheKindsEntryWithTheClassTimesFourTakenModulo256) {
  using L = TypeParam;
  this->place_object(1, 0, 100, 100);
  this->set_byte(this->record(1) + ObjectRecord::kind, 9);
  // Class 64 selects entry 0 (bits 6-7 drop out): (-2, -2, 2, 2).
  this->set_byte(L::kind_hit_box_class + 9, 64);
  // As signed bytes these are added to left, top, right and bottom. The rectangle grows from p -
  // 14 .. p - 2 to p - 16 .. p, so an object at 100 is hit from 100 to 116.
  const u8 entry[] = {0xFE, 0xFE, 0x02, 0x02};
  for (u32 i = 0; i < 4; ++i) this->set_byte(other_boxes + i, entry[i]);
  for (const auto& [x, y, hit] : std::vector<std::tuple<u16, u16, bool>>{
           {100, 100, true}, {116, 116, true}, {99, 108, false}, {117, 108, false}, {108, 117, false}}) {
    this->find_at(x, y);
    EXPECT_EQ(this->t.c.cf, !hit) << x << "," << y;
    // The box of the search comes back without the object's adjustment.
    if (hit) {
      EXPECT_EQ(recomp::ax(this->t.c), static_cast<u16>(x - 14));
    }
  }
}

TYPED_TEST(PointQueries, AdjustsEachEdgeBySignedBytesAndKeepsEcxAndEbxAboveBx) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->set_byte(this->record(1) + ObjectRecord::kind, 3);
  // 0xC5 * 4 = 788, and 788 modulo 256 is 20, the same offset that class 5 gives. The entry is
  // therefore written at `other_boxes + 20`.
  this->set_byte(L::kind_hit_box_class + 3, 0xC5);  // class 5 with bits 6-7 set
  // Signed, the four bytes are -128, 127, -1 and 1: both extremes and a small step each way, so a
  // zero-extended byte would show up.
  const u8 entry[] = {0x80, 0x7F, 0xFF, 0x01};
  for (u32 i = 0; i < 4; ++i) this->set_byte(other_boxes + 20 + i, entry[i]);
  put(c, L::hit_box_table_ptr, other_boxes);
  c.ebp = this->record(1);
  c.eax = 0x11110100;
  c.ebx = 0x22220200;
  c.esi = 0x33330300;
  c.edi = 0x44440400;
  c.ecx = 0x55555555;
  c.edx = 0x66660000;
  this->run(L::adjust_hit_box_for_kind);
  EXPECT_EQ(recomp::ax(c), 0x0100 - 128);
  EXPECT_EQ(c.ebx, 0x22220200u + 127);
  EXPECT_EQ(recomp::dx(c), 0x02FF);
  // The full registers are compared. ESI and EDX began with different upper halves, 0x3333 and
  // 0x6666, so the right edge has to be copied as 32 bits, not as SI alone.
  EXPECT_EQ(c.esi, c.edx);
  EXPECT_EQ(recomp::di(c), 0x0401);
  // In the search ECX is the count of records left and EBP the current record, so the adjustment
  // has to leave both as they were.
  EXPECT_EQ(c.ecx, 0x55555555u);
  EXPECT_EQ(c.ebp, this->record(1));
}

TYPED_TEST(PointQueries, TheSearchRectangleTakesTheUpperHalvesOfEsiAndEdiAsEachReleaseDoes) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::hit_box_table_ptr, other_boxes);
  // Every register gets its own upper half, which shows afterwards where its value came from. No
  // object is placed, so the search misses and its plain rectangle is left to inspect.
  c.eax = 0x11110000u | 500;
  c.ebx = 0x22220000u | 600;
  c.esi = 0x33330000u;
  c.edi = 0x44440000u;
  c.ebp = L::object_table;
  this->run(L::find_object_at_point);
  EXPECT_EQ(c.cf, 1);
  // The DOS release sets SI and DI alone; the Windows release copies EAX and
  // EBX whole first.
  EXPECT_EQ(c.esi, (L::is_dos ? 0x33330000u : 0x11110000u) | (500 - 2));
  EXPECT_EQ(c.edi, (L::is_dos ? 0x44440000u : 0x22220000u) | (600 - 2));
  EXPECT_EQ(c.eax, 0x11110000u | (500 - 14));
  EXPECT_EQ(c.ebx, 0x22220000u | (600 - 14));
}

TYPED_TEST(PointQueries, ViewTestRefusesPointsAtOrRightOfTheViewsRightEdgeOnly) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->plain_object(9, 1000 + 330, 2000 + 10);
  this->plain_object(10, 990, 2010);  // left of the view: still searched
  for (const auto& [x, refused] : std::vector<std::tuple<u16, bool>>{{1000 + 320, true}, {1000 + 319, false}}) {
    // The object moves along with the point, always 8 pixels up and left of it and so inside its
    // box. A refusal at x = 1320 can then come from the view test alone.
    this->plain_object(8, x - 8, 2010);
    this->pointer_at(x, 2018);
    put(c, L::hit_box_table_ptr, other_boxes);
    c.ebp = 0;
    // The Windows routine takes the point in EAX and EBX, so setting the pointer variables is not
    // enough there.
    if constexpr (!L::is_dos) {
      c.eax = x;
      c.ebx = 2018;
    }
    this->run(L::find_object_at_point_in_view);
    EXPECT_EQ(c.cf, refused ? 1 : 0) << x;
    EXPECT_EQ(this->get(L::hit_box_table_ptr), L::pointer_hit_boxes);
    if (refused) {
      // EBP was cleared before the run, so a refused point also has to load the start of the
      // table.
      EXPECT_EQ(c.ebp, L::object_table);
      EXPECT_EQ(recomp::ax(c), 320);  // the point's x inside the view
    } else {
      EXPECT_EQ(c.ebp, this->record(8));
    }
  }
  // 998 is 2 left of the camera, so x inside the view is -2. The comparison with the width must be
  // signed: as an unsigned word -2 is 65534 and would be refused.
  this->pointer_at(998, 2018);
  if constexpr (!L::is_dos) {
    c.eax = 998;
    c.ebx = 2018;
  }
  this->run(L::find_object_at_point_in_view);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.ebp, this->record(10));
}

TYPED_TEST(PointQueries, PointerSearchOfTheDosReleaseTakesTheMapViewPositionWhileThePointerIsThere) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    auto& c = this->t.c;
    this->plain_object(4, 1100, 2100);
    // The mouse at (0, 0) means map point (1000, 2000), where nothing stands. The view position
    // (105, 106) means (1105, 2106), inside the box of object 4, so the result tells which pair
    // was used.
    put(c, L::mouse_x, 0);
    put(c, L::mouse_y, 0);
    put(c, L::view_pointer_x, 105);
    put(c, L::view_pointer_y, 106);
    put(c, L::pointer_in_view, 1);
    this->run(L::find_object_under_pointer);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(c.ebp, this->record(4));
    put(c, L::pointer_in_view, 0);
    this->run(L::find_object_under_pointer);
    EXPECT_EQ(c.cf, 1);
  } else {
    // The Windows release asks for the kept map position of the pointer.
    this->plain_object(4, 1100, 2100);
    this->stub(L::load_pointer_world_position, {.body = [](CpuState& c) {
                                                   c.eax = 1105;
                                                   // EAX and EBX carry the result, which is why both
                                                   // are taken out of the kept set below.
                                                   c.ebx = 2106;
                                                 },
                                                 .kept = all & ~recomp::testing::kept_registers::eax &
                                                         ~recomp::testing::kept_registers::ebx});
    this->run(L::find_object_under_pointer);
    EXPECT_EQ(this->calls_of(L::load_pointer_world_position).size(), 1u);
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->t.c.ebp, this->record(4));
  }
}

// The Windows release widens the box by (pick_size - 12) / 2 while the
// pointer handler picks in the high-resolution display.
TEST(PickEnlargement, WidensTheBoxOnlyWhenEveryConditionHolds) {
  using L = Win;
  struct Case {
    u32 flags;
    u8 high_resolution;
    u8 picking;
    u32 size;
    u16 left;  // the box's left edge for the point x = 500
  };
  // Size 30 widens by (30 - 12) / 2 = 9. Size 13 gives 1 / 2 = 0 in whole numbers, and 11 must not
  // shrink the box. The last three rows each switch off one condition.
  for (const Case& k : std::vector<Case>{{8, 1, 1, 30, 500 - 14 - 9},
                                         {8, 1, 1, 13, 500 - 14},
                                         {8, 1, 1, 12, 500 - 14},
                                         {8, 1, 1, 11, 500 - 14},
                                         {0, 1, 1, 30, 500 - 14},
                                         {8, 0, 1, 30, 500 - 14},
                                         {8, 1, 0, 30, 500 - 14}}) {
    testing::Machine<L> h;
    put(h.t.c, L::pointer_mode_flags, k.flags);
    put(h.t.c, L::high_resolution_flag, k.high_resolution);
    put(h.t.c, L::pointer_pick_active, k.picking);
    put(h.t.c, L::pick_size, k.size);
    // An object whose box only the widened search reaches.
    h.place_object(1, 0, 480, 492);
    h.set_byte(h.record(1) + ObjectRecord::kind, 255);
    h.t.c.eax = 500;
    h.t.c.ebx = 500;
    h.t.c.ebp = L::object_table;
    h.run(L::find_object_at_point);
    // `left` doubles as the expected outcome: an unwidened edge means a miss.
    EXPECT_EQ(h.t.c.cf, k.left == 500 - 14 ? 1 : 0) << k.size;
    if (k.left != 500 - 14) {
      EXPECT_EQ(recomp::ax(h.t.c), k.left);
    }
  }
}

TEST(PointerCommand, RunsTheOrdersStepOfTheObjectUnderThePointerOrFreesTheMapItem) {
  using L = Dos;
  for (const bool object_there : {true, false}) {
    testing::Machine<L> h;
    put(h.t.c, L::view_width, 320);
    if (object_there) {
      h.place_object(3, 0, 40, 50);
      h.set_byte(h.record(3) + ObjectRecord::kind, 255);
    }
    put(h.t.c, L::mouse_x, 45);
    put(h.t.c, L::mouse_y, 55);
    // The flag is up only while the step runs and is down again on return, so it has to be sampled
    // inside the stub.
    u8 flag_during_step = 0;
    h.stub(L::step_object_orders_saving_registers,
           {.body = [&](CpuState& c) { flag_during_step = get(c, L::pointer_orders_flag); }});
    h.stub(L::free_found_map_item);
    h.run(L::act_on_pointer_object);
    if (object_there) {
      ASSERT_EQ(h.calls_of(L::step_object_orders_saving_registers).size(), 1u);
      EXPECT_EQ(h.calls_of(L::step_object_orders_saving_registers)[0].ebp, h.record(3));
      EXPECT_EQ(flag_during_step, 1);
      EXPECT_TRUE(h.calls_of(L::free_found_map_item).empty());
    } else {
      EXPECT_EQ(h.calls_of(L::free_found_map_item).size(), 1u);
      EXPECT_TRUE(h.calls_of(L::step_object_orders_saving_registers).empty());
    }
    // The flag must be 0 at the end on both paths, whether or not an object was found.
    EXPECT_EQ(h.get(L::pointer_orders_flag), 0);
  }
}

}  // namespace
}  // namespace kolv
