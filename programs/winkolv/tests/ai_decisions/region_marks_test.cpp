// The computer player's region steps: near units onto their region's target
// tile, and the marks around side 1's structures, over both releases.
#include <gtest/gtest.h>

#include "ai_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// One active group record is tied to territory 3, and its lead unit 12 stands on that territory's
// target tile, so the step sends the unit unless a test changes something. The unit lookup is
// stubbed and the move order is only recorded, so step() judges the outcome from the recorded
// calls, while countdown() reads what the step left in the record.
template <class L>
class NearUnitMoves : public AiHarness<L> {
 protected:
  static constexpr u32 lead_unit = 12;
  NearUnitMoves() {
    this->no_territories();
    this->territory(3, 0, 0, 20, 30);  // target tile at (320, 480)
    this->stub(L::ai_record_unit_on_side_one, {.body =
                                                   [this](CpuState& c) {
                                                     c.eax = this->unit(lead_unit);
                                                     // Carry clear means the unit qualifies, carry set
                                                     // means it does not. EAX receives the unit in both
                                                     // cases, so a step that ignored the carry would
                                                     // still send it and fail the test.
                                                     c.cf = !unit_on_side_one;
                                                   },
                                               .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::start_move_to_point, {.body = {}, .kept = kept_registers::none});
    set_group_at(3, 0);
    unit_at(320, 480);
  }
  void set_group_at(u32 region_index, u8 countdown) {
    this->set_byte(this->ai(0) + AiGroupRecord::active, 1);
    this->set_byte(this->ai(0) + AiGroupRecord::countdown, countdown);
    this->set_dword(this->ai(0) + AiGroupRecord::region, this->region(region_index));
  }
  void unit_at(u16 x, u16 y, u8 kind = 10, u8 mode = 0) {
    this->set_word(this->unit(lead_unit) + ObjectRecord::x, x);
    this->set_word(this->unit(lead_unit) + ObjectRecord::y, y);
    this->set_byte(this->unit(lead_unit) + ObjectRecord::kind, kind);
    this->set_byte(this->unit(lead_unit) + ObjectRecord::mode, mode);
  }
  u8 countdown() { return this->byte(this->ai(0) + AiGroupRecord::countdown); }
  // Runs the step; whether it sent the unit (to the tile's top-left pixel).
  bool step() {
    // Tests call step() many times over, and the checks below count orders, so calls recorded by
    // an earlier run have to go first.
    this->t.forget_calls();
    this->t.poison_registers();
    this->run(L::move_near_units_onto_region_targets);
    // The walk ends with its counter at zero and ESI at ai(240), whether or not record 0 was sent;
    // an early exit from the loop would show here.
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.esi, this->ai(240));
    const auto moves = this->calls_of(L::start_move_to_point);
    if (moves.empty()) return false;
    EXPECT_EQ(moves.size(), 1u);
    // Only the low words of the coordinates are compared; the upper halves of EAX and EBX are left
    // open.
    EXPECT_EQ(moves[0].eax & 0xFFFF, 320u);
    EXPECT_EQ(moves[0].ebx & 0xFFFF, 480u);
    EXPECT_EQ(moves[0].ebp, this->unit(lead_unit));
    return true;
  }
  bool unit_on_side_one = true;
};
TYPED_TEST_SUITE(NearUnitMoves, Releases);

TYPED_TEST(NearUnitMoves, WithinOneHundredAndTwentyEightPixels) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    bool moved;
  };
  // The limit is exclusive and taken from the tile's top-left pixel: x 192 is 128 away from 320
  // and stays, 193 is 127 away and moves. Taken from the stored point 328, x 448 would be only 120
  // away and would move. At (230, 400) the offsets are 90 and 80; their sum of 170 is past the
  // limit, yet the unit moves, so the offsets are not simply added.
  for (const Case k : {Case{320, 480, true}, Case{192, 480, false}, Case{193, 480, true}, Case{448, 480, false},
                       Case{447, 480, true}, Case{320, 352, false}, Case{230, 400, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y);
    this->set_group_at(3, 0);
    this->unit_at(k.x, k.y);
    EXPECT_EQ(this->step(), k.moved);
    // Only an order restarts the countdown at 100. A unit that is too far away leaves it at 0, so
    // the record is examined again in the next run.
    EXPECT_EQ(this->countdown(), k.moved ? 100 : 0);
    // The stored point is the middle of the tile, 320 + 8 and 480 + 8, and it is written even when
    // the unit is not sent.
    EXPECT_EQ(this->get(L::ai_target_point_x), 328);
    EXPECT_EQ(this->get(L::ai_target_point_y), 488);
  }
}

TYPED_TEST(NearUnitMoves, CountdownRunsOutBeforeTheRecordIsExamined) {
  // The run that takes the counter from 1 to 0 does nothing more; the order comes one run later.
  // After an order the counter needs 100 runs to reach 0, so the next order comes in the 101st.
  this->set_group_at(3, 1);
  EXPECT_FALSE(this->step());
  EXPECT_EQ(this->countdown(), 0);
  EXPECT_TRUE(this->step());
  EXPECT_EQ(this->countdown(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(this->step());
  EXPECT_TRUE(this->step());
  // A counter with bit 7 set counts as run out and keeps its value.
  this->set_group_at(3, 200);
  // Out of range, the unit gets no order, so the single recorded call is the unit lookup, which
  // proves that the record was examined. An order would have overwritten the 200 with 100.
  this->unit_at(0, 0);
  EXPECT_FALSE(this->step());
  EXPECT_EQ(this->countdown(), 200);
  EXPECT_EQ(this->calls().size(), 1u);  // examined
}

TYPED_TEST(NearUnitMoves, RecordsLeftAlone) {
  using L = TypeParam;
  this->territory(4, 1, 0, 20, 30);  // side one's own
  // Territories 5 and 6 are not side 1's and differ from territory 3 only in the third argument, 1
  // and 2; either value alone rules the record out.
  this->territory(5, 0, 1, 20, 30);
  this->territory(6, 0, 2, 20, 30);
  for (u32 r : {4u, 5u, 6u}) {
    SCOPED_TRACE(r);
    this->set_group_at(r, 0);
    EXPECT_FALSE(this->step());
    // These records are dropped before the unit lookup, not after it.
    EXPECT_TRUE(this->calls().empty());
    EXPECT_EQ(this->countdown(), 0);
  }
  // One setup serves the next three runs, because a run without an order leaves the countdown at
  // 0.
  this->set_group_at(3, 0);
  // The unit stands on the target tile throughout, so only its kind 4, and then its mode 2, can
  // hold it back. Each call of unit_at() puts the other values back to their defaults.
  this->unit_at(320, 480, 4);
  EXPECT_FALSE(this->step());
  this->unit_at(320, 480, 10, 2);
  EXPECT_FALSE(this->step());
  this->unit_at(320, 480);
  this->unit_on_side_one = false;
  EXPECT_FALSE(this->step());
  EXPECT_EQ(this->calls_of(L::ai_record_unit_on_side_one).size(), 1u);
  EXPECT_EQ(this->calls_of(L::ai_record_unit_on_side_one)[0].eax, this->ai(0));
  EXPECT_EQ(this->calls_of(L::ai_record_unit_on_side_one)[0].edi, this->region(3));
  // Inactive: not even counted down.
  this->unit_on_side_one = true;
  this->set_group_at(3, 7);
  this->set_byte(this->ai(0) + AiGroupRecord::active, 0);
  EXPECT_FALSE(this->step());
  EXPECT_EQ(this->countdown(), 7);
}

// Only the Windows instantiation has a body; for the DOS release this test passes without checking
// anything.
TYPED_TEST(NearUnitMoves, WindowsSkipsRecordsWithoutARegion) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    for (u32 none : {0u, 0xFFFFFFFFu, 0x80000000u}) {
      this->set_group_at(3, 0);
      this->set_dword(this->ai(0) + AiGroupRecord::region, none);
      EXPECT_FALSE(this->step());
      EXPECT_TRUE(this->calls().empty());
    }
  }
}

// All 35 structure slots start empty, with territory 0 belonging to side 1 and territory 1 to
// another side. A test fills a slot with structure(), runs the step through mark() and reads the
// result with marked(). The stubbed percentage in capacity sets the radius, 80 pixels for each
// unit.
template <class L>
class StructureMarks : public AiHarness<L> {
 protected:
  static constexpr u32 slot(u32 n) { return L::structure_table + 80 * n; }
  StructureMarks() {
    this->no_territories();
    this->territory(0, 1);  // where the structures stand
    this->territory(1, 0);  // another side's
    for (u32 n = 0; n < 35; ++n) this->set_word(slot(n), 0x8000);
    // Only AL is written, so the step has to take the percentage from the low byte and ignore the
    // rest of EAX.
    this->stub(L::percent_of_capacity, {.body = [this](CpuState& c) { recomp::set_al(c, capacity); },
                                        .kept = kept_registers::all & ~kept_registers::eax});
  }
  void structure(u32 n, u16 x, u16 y, u8 type = 8, u32 region_index = 0) {
    // Writing x over the 0x8000 is what puts the slot in use.
    this->set_word(slot(n), x);
    this->set_word(slot(n) + 2, y);
    this->set_byte(slot(n) + 4, type);
    this->set_dword(slot(n) + 30, this->region(region_index));
  }
  // Only bit 0 is the mark; the other bits of the byte have to survive both clearing and marking.
  bool marked(u32 r) { return (this->byte(this->region(r) + Region::mark) & 1) != 0; }
  void mark() {
    this->t.forget_calls();
    this->t.poison_registers();
    this->run(L::mark_regions_near_structures);
  }
  u32 rd32_view(u32 offset) { return this->dword(L::view_rect + offset); }
  u8 capacity = 1;
};
TYPED_TEST_SUITE(StructureMarks, Releases);

TYPED_TEST(StructureMarks, TerritoriesWithinTheRadius) {
  using L = TypeParam;
  this->territory(10, 0, 0, 15, 0);  // (240, 0)
  this->territory(11, 0, 0, 10, 5);  // (160, 80)
  this->territory(12, 0, 0, 16, 0);  // (256, 0)
  this->territory(13, 2, 2, 120, 120);  // flagged, far away
  this->structure(3, 160, 0);
  this->mark();
  // The view rectangle serves as scratch space: the structure's point in its first two fields and
  // the squared radius in the fourth. A capacity of 1 gives 80 pixels, and 80 * 80 = 6400.
  EXPECT_EQ(this->rd32_view(12), 6400u);
  EXPECT_EQ(this->rd32_view(0), 160u);
  EXPECT_EQ(this->rd32_view(4), 0u);
  EXPECT_TRUE(this->marked(10));  // exactly at the radius
  EXPECT_TRUE(this->marked(11));
  // Territory 12 is 96 pixels away, and 96 * 96 = 9216 exceeds 6400.
  EXPECT_FALSE(this->marked(12));
  EXPECT_TRUE(this->marked(13));
  EXPECT_FALSE(this->marked(0));   // tile (0, 0): 160 away
  this->structure(3, 159, 0);  // one pixel farther from territory 10
  this->mark();
  // The distance is now 81, squared 6561. Territory 10 was marked by the run before, so this also
  // shows that the step drops old marks.
  EXPECT_FALSE(this->marked(10));
  EXPECT_EQ(this->calls_of(L::percent_of_capacity).size(), 1u);
  EXPECT_EQ(this->calls_of(L::percent_of_capacity)[0].ebp, this->slot(3));
}

TYPED_TEST(StructureMarks, CapacityCutToTwentyFiveAndZeroRadius) {
  using L = TypeParam;
  this->territory(10, 0, 0, 10, 0);   // (160, 0): on the structure's point
  this->territory(11, 0, 0, 11, 0);   // 16 away
  this->territory(12, 0, 0, 20, 125);  // (320, 2000): 2000 - 0 away vertically with dx 160
  this->territory(13, 0, 1, 100, 100);  // flagged
  this->structure(0, 160, 0);
  this->capacity = 0;
  this->mark();
  // With a radius of 0 only a target tile exactly on the structure's point is marked; the flagged
  // territory is marked regardless of distance.
  EXPECT_EQ(this->rd32_view(12), 0u);
  EXPECT_TRUE(this->marked(10));
  EXPECT_FALSE(this->marked(11));
  EXPECT_TRUE(this->marked(13));
  this->capacity = 200;
  this->mark();
  // 200 is cut to 25, giving 25 * 80 = 2000 pixels and 4000000 squared. Uncut, the radius would be
  // 16000 and territory 12 would be marked below.
  EXPECT_EQ(this->rd32_view(12), 4000000u);
  EXPECT_TRUE(this->marked(11));
  EXPECT_FALSE(this->marked(12));  // 160^2 + 2000^2 is beyond 2000^2
  // Straight below the structure now, at (160, 2000), the tile is exactly 2000 away, and the
  // radius is inclusive.
  this->territory(12, 0, 0, 10, 125);
  this->mark();
  EXPECT_TRUE(this->marked(12));
  (void)sizeof(L);
}

TYPED_TEST(StructureMarks, OnlySomeSlotsAndSideOneStructuresCount) {
  using L = TypeParam;
  this->territory(10, 0, 0, 10, 0);
  this->territory(13, 0, 2, 100, 100);  // flagged
  struct Case {
    u32 slot;
    u8 type;
    u32 region;
    bool marks;
  };
  // Slots 6 and 9 each have one thing wrong: type 7 instead of 8, or a territory of another side.
  // The other rejected cases differ from the accepted ones in the slot number alone.
  for (const Case k : {Case{0, 8, 0, true}, Case{3, 8, 0, true}, Case{12, 8, 0, true}, Case{1, 8, 0, false},
                       Case{2, 8, 0, false}, Case{4, 8, 0, false}, Case{13, 8, 0, false}, Case{34, 8, 0, false},
                       Case{6, 7, 0, false}, Case{9, 8, 1, false}}) {
    SCOPED_TRACE(::testing::Message() << "slot " << k.slot << " type " << int{k.type});
    // A structure left from the previous case would go on marking, so each case starts with empty
    // slots.
    for (u32 n = 0; n < 35; ++n) this->set_word(this->slot(n), 0x8000);
    this->structure(k.slot, 160, 0, k.type, k.region);
    this->set_byte(this->region(10) + Region::mark, 0xF0);
    this->mark();
    EXPECT_EQ(this->marked(10), k.marks);
    // A flagged territory needs no nearness, but it still needs one structure that counts.
    EXPECT_EQ(this->marked(13), k.marks);
    EXPECT_EQ(this->byte(this->region(10) + Region::mark) & 0xFE, 0xF0);
    EXPECT_EQ(this->calls_of(L::percent_of_capacity).size(), k.marks ? 1u : 0u);
  }
}

TYPED_TEST(StructureMarks, ClearingReachesEveryRecord) {
  using L = TypeParam;
  // Bit 7 is set along with the mark to show that clearing touches bit 0 alone: 0x81 becomes 0x80.
  for (u32 r = 0; r < 64; ++r) this->set_byte(this->region(r) + Region::mark, 0x81);
  this->run(L::clear_region_marks);
  for (u32 r = 0; r < 64; ++r) EXPECT_EQ(this->byte(this->region(r) + Region::mark), 0x80) << r;
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esi, this->region(64));
  // The step clears first, and leaves every mark clear with no structure.
  for (u32 r = 0; r < 64; ++r) this->set_byte(this->region(r) + Region::mark, 1);
  this->mark();
  for (u32 r = 0; r < 64; ++r) EXPECT_FALSE(this->marked(r)) << r;
}

}  // namespace
}  // namespace kolv
