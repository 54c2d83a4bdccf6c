// The service points that the walks over the level's tables pass: the
// coverage pulses over the structure table and the pulse ring's one pass,
// the maxima of the object-type data, the side-1 structure queues, the slot
// rectangles of the four-slot placement test and the offset tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "display_driver/driver.h"
#include "object_geometry/structure_record.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::expect_back_edges;
namespace kept = recomp::testing::kept_registers;

// A loop of `passes` passes that checks at its back-edge passes one service
// point fewer than a loop that checks once per pass.
template <class L>
class TableWalkServicePoints : public ReleaseHarness<L> {
 public:
  static constexpr u32 regions = L::is_dos ? 0x1300000 : 0x700000;
  static u32 region(u8 side) { return regions + 32 * side; }
  static u32 structure(u32 i) { return structure_record<L>(i); }
  TableWalkServicePoints() {
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i) this->set_byte(structure(i) + StructureRecord::type_index, free_structure);
    for (u8 s = 0; s < 4; ++s) this->set_byte(region(s) + Region::owner, s);
  }
  // The x positions are 40 apart, so structure 0 stands at 100 and structure 34 at 1460, both with
  // y 200.
  void place(u32 i, u8 side, u8 type) {
    this->set_byte(structure(i) + StructureRecord::type_index, type);
    this->set_dword(structure(i) + StructureRecord::region, region(side));
    this->set_word(structure(i) + StructureRecord::x, 100 + 40 * i);
    this->set_word(structure(i) + StructureRecord::y, 200);
  }
  // Drops the points gathered so far, including those of earlier cases, so the next check sees
  // only the run that follows.
  void restart_count() {
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
    this->t.count_service_points();
  }
};
TYPED_TEST_SUITE(TableWalkServicePoints, Releases);

TYPED_TEST(TableWalkServicePoints, TheCoveragePulsesWalkAllThirtyFiveStructures) {
  using L = TypeParam;
  this->put(L::local_player_side, 1);
  this->put(L::frame_phase_byte, 0xFF);
  // A fixed result of 3 takes the real percentage calculation, and any service points of its own,
  // out of the measured run.
  this->stub(L::percent_of_capacity, keeping(kept::none, [](CpuState& c) { c.eax = 3; }));
  this->stub(L::draw_pulse_ring);
  struct Case {
    const char* name;
    std::vector<u32> own, others;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"one of the side", {4}, {}},
      {"the side's and another side's", {0, 9, 34}, {5, 6}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Records placed by the previous case would otherwise still be in the table and add rings.
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i)
      this->set_byte(TestFixture::structure(i) + StructureRecord::type_index, free_structure);
    for (const u32 i : k.own) this->place(i, 1, 8);
    for (const u32 i : k.others) this->place(i, 2, 8);
    this->t.forget_calls();
    this->restart_count();
    this->run(L::draw_coverage_pulses);
    EXPECT_EQ(this->calls_of(L::draw_pulse_ring).size(), k.own.size());
    // The expected number is the same in all three cases, because it follows the records walked
    // and not the rings drawn.
    expect_back_edges(this->t.service_points(), STRUCTURE_COUNT);
  }
}

TYPED_TEST(TableWalkServicePoints, ThePulseRingMakesOnePass) {
  using L = TypeParam;
  constexpr u32 shape = L::is_dos ? 0x1fff000 : 0x4fff00;
  // The ring routine finds the shape drawer through the driver's table of 4-byte addresses, so the
  // test enters an address there and stubs that address.
  this->set_dword(L::render_driver_table + 4 * slot::draw_pulse_shape, shape);
  this->t.stub(shape, {.kept = kept::none});
  this->put(L::working_point_x, 40);
  for (const u16 size : {u16{1}, u16{10}}) {  // drawn or not
    SCOPED_TRACE(size);
    this->t.c.eax = 300;
    this->t.c.ebx = 160;
    this->t.c.ebp = size;
    this->restart_count();
    this->run(L::draw_pulse_ring);
    expect_back_edges(this->t.service_points(), 1);
  }
}

TYPED_TEST(TableWalkServicePoints, TheMaximaVisitEveryEntry) {
  using L = TypeParam;
  constexpr u32 type_block = 0x200000;
  this->put(L::object_type_data, type_block);
  // Entry 7 of the 44-byte entries gets a non-zero first byte and the value 9 at byte 32, which
  // must come out as the maximum.
  this->set_byte(type_block + 44 * 7, 1);
  this->set_byte(type_block + 44 * 7 + 32, 9);
  // The 42-byte entries begin 22000 bytes into the same block. Entry 3 holds 2 at byte 5, and the
  // result is kept multiplied by 25, hence the 50 below.
  this->set_byte(type_block + 22000 + 42 * 3, 1);
  this->set_byte(type_block + 22000 + 42 * 3 + 5, 2);
  this->restart_count();
  this->run(L::find_largest_entry44_value);
  EXPECT_EQ(this->get(L::largest_entry44_byte32), 9);
  expect_back_edges(this->t.service_points(), 256);
  this->restart_count();
  this->run(L::find_largest_entry42_value);
  EXPECT_EQ(this->get(L::largest_entry42_byte5_x25), 50);
  expect_back_edges(this->t.service_points(), 64);
}

TYPED_TEST(TableWalkServicePoints, TheQueueDrainWalksAllStructures) {
  using L = TypeParam;
  this->put(L::game_mode_byte, 0);
  // With the queue routine stubbed, its own loop adds nothing and the count belongs to the table
  // walk alone.
  this->stub(L::drain_structure_queue, keeping(kept::none));
  for (const u32 i : {0u, 20u}) {
    this->place(i, 1, 3);
    this->set_byte(TestFixture::structure(i) + 75, 6);
  }
  // Side 2's structure is passed by the walk but not drained, so two calls are expected from three
  // placed structures.
  this->place(21, 2, 3);
  this->restart_count();
  this->run(L::drain_side1_structure_queues);
  EXPECT_EQ(this->calls_of(L::drain_structure_queue).size(), 2u);
  expect_back_edges(this->t.service_points(), STRUCTURE_COUNT);
  // In a linked game nothing is walked.
  this->put(L::game_mode_byte, 1);
  this->restart_count();
  this->run(L::drain_side1_structure_queues);
  // The check is for exactly zero, since the routine returns before its loop and no back edge is
  // in question.
  EXPECT_EQ(this->t.service_points(), 0u);
}

TYPED_TEST(TableWalkServicePoints, EachItemTakenGoesBackThroughOne) {
  using L = TypeParam;
  u32 refuse_at = 0;  // the item (1, 2, ...) that is refused; 0 = none
  u32 handed = 0;
  // The counter rises before the comparison, so the first item is number 1 and a refuse_at of 0
  // matches none. Both variables are captured by reference because every case sets them anew.
  this->stub(L::handle_structure_queue_item, keeping(kept::none, [&](CpuState& c) { c.cf = ++handed == refuse_at; }));
  struct Case {
    std::vector<u8> queue;
    u32 refuse_at;
    u32 taken;  // items handed on that come back with CF clear
  };
  // For {5, 7, 9} refused at 2, the first pass takes 5 and the second ends on 7, giving 1 + 1 = 2
  // passes. The full queue needs five, the last one finding it empty.
  const Case cases[] = {
      {{}, 0, 0},
      {{5}, 0, 1},
      {{5, 7, 9, 11}, 0, 4},
      {{5, 7, 9}, 2, 1},
      {{5, 7}, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.queue.size()) + " items, refused at " + std::to_string(k.refuse_at));
    const u32 s = TestFixture::structure(3);
    for (u32 i = 0; i < 4; ++i) this->set_byte(s + 75 + i, i < k.queue.size() ? k.queue[i] : 255);
    handed = 0;
    refuse_at = k.refuse_at;
    this->t.c.ebp = s;
    this->restart_count();
    this->run(L::drain_structure_queue);
    // The pass that finds the queue empty, or whose item is refused, ends
    // the walk.
    expect_back_edges(this->t.service_points(), k.taken + 1);
  }
}

class SlotRectangleServicePoints : public ReleaseHarness<Dos> {};

TEST_F(SlotRectangleServicePoints, EachRectangleThatMissesGoesOnThroughOne) {
  using L = Dos;
  // Each row is left, top, right and bottom, stored as four words, so a rectangle takes 8 bytes.
  // The gaps between them mean that a point lies in one rectangle at most.
  const u16 rectangles[4][4] = {{0, 0, 9, 9}, {20, 0, 29, 9}, {40, 0, 49, 9}, {60, 0, 69, 9}};
  for (u32 k = 0; k < 4; ++k)
    for (u32 w = 0; w < 4; ++w) set_word(L::slot_rectangles + 8 * k + 2 * w, rectangles[k][w]);
  stub(L::point_in_rectangle, keeping(kept::all, [](CpuState& c) {
         const u16 x = static_cast<u16>(c.esi), y = static_cast<u16>(c.edi);
         c.cf = x >= static_cast<u16>(c.eax) && x <= static_cast<u16>(c.ecx) && y >= static_cast<u16>(c.ebx) &&
                y <= static_cast<u16>(c.edx);
       }));
  struct Case {
    u32 x;
    u16 slot;
    u32 passes;
  };
  // x = 25 misses 0 to 9 and lies in 20 to 29, so slot 1 is found on the second pass. x = 100
  // misses all four and yields 0xFFFF after as many passes as a hit in slot 3.
  for (const Case k : {Case{5, 0, 1}, Case{25, 1, 2}, Case{65, 3, 4}, Case{100, 0xFFFF, 4}}) {
    SCOPED_TRACE(k.x);
    t.c.eax = t.c.ebx = t.c.ecx = t.c.edx = 0;
    t.c.esi = k.x;
    t.c.edi = 5;
    t.stop_counting_service_points();
    t.forget_service_points();
    t.count_service_points();
    run(L::find_slot_rectangle);
    EXPECT_EQ(t.c.ecx & 0xFFFF, k.slot);
    // The pass that finds its rectangle, or the fourth, ends the search.
    expect_back_edges(t.service_points(), k.passes);
  }
}

class OffsetTableServicePoints : public ReleaseHarness<Win> {};

TEST_F(OffsetTableServicePoints, BothFillsPassOnePerEntry) {
  t.count_service_points();
  run(Win::fill_offset_tables);
  // 320 column entries and 200 row entries.
  EXPECT_GE(t.service_points(), 319u + 199u);
  // Each of the two loops may check once less than it has entries, so the count may lie anywhere
  // from 518 to 520.
  EXPECT_LE(t.service_points(), 320u + 200u);
}

}  // namespace
}  // namespace kolv
