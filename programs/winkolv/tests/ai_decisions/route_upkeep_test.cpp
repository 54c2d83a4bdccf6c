// Staffing the ranked regions, ending the computer player's routes in
// territories of side 1 and sending a unit back to its group's point.
#include <vector>

#include "../object_state/machine.h"
#include "upkeep_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using testing::regions_base;

using testing::addresses;
using testing::Upkeep;

// Checks three upkeep routines by the calls they make and the registers and flags they leave.
// Staffing hands each ranked region to a stubbed helper, ending routes walks the unit table and
// reroutes units standing in side 1's territories, and the last group follows one such reroute
// through its callees. Each stub records the registers it was called with, so the tests read order
// and arguments from the call list, which has to be cleared between runs.
template <class L>
class StaffScoredRegions : public Upkeep<L> {};
TYPED_TEST_SUITE(StaffScoredRegions, Releases);

TYPED_TEST(StaffScoredRegions, EveryEntryBestFirst) {
  using L = TypeParam;
  // Carry set on every call shows that the helper's answer does not end the loop.
  this->stub(L::computer_player_order_helper, {.body = [](CpuState& c) { c.cf = 1; }, .kept = kept::none});
  this->run(L::staff_scored_regions);
  EXPECT_TRUE(this->calls().empty()) << "an empty table";

  for (u32 i = 0; i < 3; ++i) this->set_dword(L::region_score_table + 8 * i, this->region(7 - i));
  put(this->t.c, L::region_score_count, 3);
  this->run(L::staff_scored_regions);
  const auto calls = this->calls_of(L::computer_player_order_helper);
  ASSERT_EQ(calls.size(), 3u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(calls[i].esi, this->region(7 - i));
  // Entries are 8 bytes, so three of them leave esi 24 bytes into the table, with the count in ecx
  // used up.
  EXPECT_EQ(this->t.c.esi, L::region_score_table + 24);
  EXPECT_EQ(this->t.c.ecx, 0u);

  // A count beyond the table's 64 entries stops at its end.
  this->t.forget_calls();
  put(this->t.c, L::region_score_count, 1000);
  // Only three entries were filled, yet all 64 are handed to the helper: the count and the table's
  // end bound the loop, not the contents of an entry.
  this->run(L::staff_scored_regions);
  EXPECT_EQ(this->calls_of(L::computer_player_order_helper).size(), 64u);
}

// Region s belongs to side s and covers column s. Of the positions used below, x = 100 falls in
// column 0, 260 and 300 in column 1, 800 in column 3, and 2000 in a column without a region.
template <class L>
struct Routes : Upkeep<L> {
  static constexpr u32 unit(u32 i) { return L::object_table + i * 184; }
  Routes() {
    for (u8 s = 0; s < 4; ++s) this->make_region(s, s);
    this->region_of_column = {{0, this->region(0)}, {1, this->region(1)}, {2, this->region(2)}, {3, this->region(3)}};
    this->stub_region_lookup();
    this->stub(L::reroute_unit_to_group_point, keeping(kept::none));
  }
  void on_route(u32 i, u16 x, bool live = true) {
    // Bit 0x04 of this byte is the route mark that the routine clears; 0x08 is set as well to show
    // that the other bits survive, so 0x0C becomes 0x08.
    this->set_byte(unit(i) + 135, 0x0C);
    // Bit 0x04 makes the unit live. The low bits give side 1 either way, so only the territory's
    // side can make the difference between units.
    this->set_byte(unit(i) + ObjectRecord::side_flags, live ? 0x05 : 0x01);
    this->set_word(unit(i) + ObjectRecord::x, x);
    this->set_word(unit(i) + ObjectRecord::y, 40);
  }
  void TestBody() override {}
};

template <class L>
class EndAiMoves : public Routes<L> {};
TYPED_TEST_SUITE(EndAiMoves, Releases);

TYPED_TEST(EndAiMoves, OnlyUnitsInSideOneTerritoriesAreRerouted) {
  using L = TypeParam;
  this->on_route(3, 100);        // side 0's territory
  this->on_route(10, 300);       // side 1's: rerouted
  this->on_route(11, 300, false);  // not live
  this->on_route(12, 2000);      // outside every territory
  this->on_route(13, 800);       // side 3's
  this->on_route(239, 260);      // side 1's, the last record
  this->set_byte(this->unit(20) + ObjectRecord::side_flags, 0x05);
  this->set_word(this->unit(20) + ObjectRecord::x, 300);  // not on a route
  this->run(L::end_ai_moves_in_side_one_regions);
  const auto calls = this->calls_of(L::reroute_unit_to_group_point);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ebp, this->unit(10));
  EXPECT_EQ(calls[1].ebp, this->unit(239));
  EXPECT_EQ(this->byte(this->unit(10) + 135), 0x08);
  EXPECT_EQ(this->byte(this->unit(239) + 135), 0x08);
  for (const u32 kept_bit : {3u, 11u, 12u, 13u}) EXPECT_EQ(this->byte(this->unit(kept_bit) + 135), 0x0C) << kept_bit;
  // Units 3, 10, 12, 13 and 239 are looked up. Unit 11, not live, and unit 20, not on a route, are
  // dropped before the lookup.
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 5u);
}

// Entering at the reroute skips the tests for the first record: unit 4 is rerouted although it was
// never put on a route. Units 5 and 6 then pass the normal tests, and 236 = 240 - 4 covers the
// rest of the table.
TEST(EndAiMovesWindows, EntryAtTheRerouteGoesOnWithTheLoop) {
  Routes<Win> m;
  m.on_route(5, 300);
  m.on_route(6, 300);
  m.t.c.ebp = m.unit(4);
  m.t.c.ecx = 236;  // records 4 to 239
  m.run(Win::end_ai_moves_reroute_entry);
  const auto calls = m.calls_of(Win::reroute_unit_to_group_point);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].ebp, m.unit(4));
  EXPECT_EQ(calls[1].ebp, m.unit(5));
  EXPECT_EQ(calls[2].ebp, m.unit(6));
  EXPECT_EQ(calls[0].return_address, Win::end_ai_moves_in_side_one_regions.address + 2);

  // A count of the caller's that runs past the table stops at its end.
  m.t.forget_calls();
  m.t.c.ebp = m.unit(238);
  // A count of 0 taken down by one would wrap around, so here the table's end has to stop the
  // walk, after records 238 and 239.
  m.t.c.ecx = 0;
  m.run(Win::end_ai_moves_reroute_entry);
  EXPECT_EQ(m.t.c.ebp, Win::object_table + 240 * 184);
}

// Unit 9 belongs to group 6. The stubs read `blocked` and `no_point` when they are called, so a
// test can switch a refusal on or off between runs without stubbing again.
template <class L>
struct Reroute : Upkeep<L> {
  static constexpr u32 unit = L::object_table + 9 * 184;
  static constexpr u32 group = L::group_table + 6 * 72;
  bool blocked = false, no_point = false;
  u8 flags_during = 0;
  Reroute() {
    this->set_byte(unit + ObjectRecord::group_link, 2);
    this->set_byte(unit + ObjectRecord::group_index, 6);
    this->set_byte(group + 9, 0x42);
    this->stub(L::unit_order_blocked, {.body = [this](CpuState& c) { c.cf = blocked; }, .kept = kept::all});
    this->stub(L::release_object_paths, keeping(kept::ebp));
    this->stub(L::check_current_object_handlers, {.body =
                                                      [this](CpuState& c) {
                                                        // The group's flag byte is sampled inside the call,
                                                        // because the routine changes it only for that time
                                                        // and puts it back.
                                                        flags_during = this->byte(group + 9);
                                                        c.cf = no_point;
                                                        // The upper halves are filler: only the low 16 bits
                                                        // of eax and ebx may go on as the path's point.
                                                        c.eax = 0x77770123;
                                                        c.ebx = 0x88880456;
                                                      },
                                                  .kept = kept::none});
    this->stub(L::set_object_path_point, keeping(kept::ebp));
    this->stub(L::start_object_path, keeping(kept::ebp));
  }
  void reroute() {
    this->t.forget_calls();
    this->t.c.ebp = unit;
    this->run(L::reroute_unit_to_group_point);
    EXPECT_EQ(this->t.c.ebp, unit);
  }
  void TestBody() override {}
};

template <class L>
class RerouteToGroupPoint : public Reroute<L> {};
TYPED_TEST_SUITE(RerouteToGroupPoint, Releases);

TYPED_TEST(RerouteToGroupPoint, NewPathToTheGroupsPoint) {
  using L = TypeParam;
  this->reroute();
  EXPECT_EQ(this->calls(), addresses({L::unit_order_blocked, L::release_object_paths, L::check_current_object_handlers,
                                      L::set_object_path_point, L::start_object_path}));
  const auto point = this->calls_of(L::set_object_path_point);
  EXPECT_EQ(point[0].eax, 0x123u);
  EXPECT_EQ(point[0].ebx, 0x456u);
  // The callee before this one does not keep ebp, so the routine has to save the unit's address
  // itself.
  EXPECT_EQ(point[0].ebp, this->unit);
  EXPECT_EQ(this->get(L::current_group_record), this->group);
  // Bit 0 is raised during the point search only: 0x42, then 0x43, then 0x42 again.
  EXPECT_EQ(this->flags_during, 0x43);
  EXPECT_EQ(this->byte(this->group + 9), 0x42);
}

TYPED_TEST(RerouteToGroupPoint, RefusalsStopAtTheirStep) {
  using L = TypeParam;
  this->blocked = true;
  this->reroute();
  EXPECT_EQ(this->calls(), addresses({L::unit_order_blocked}));
  this->blocked = false;
  // The old path is already released when the link is checked. Links 1 and 2 are accepted while 0,
  // 128 and 255 are refused, as with a signed byte that has to be above zero.
  for (const u8 link : {0, 255, 128}) {
    this->set_byte(this->unit + ObjectRecord::group_link, link);
    this->reroute();
    EXPECT_EQ(this->calls(), addresses({L::unit_order_blocked, L::release_object_paths})) << int{link};
  }
  this->set_byte(this->unit + ObjectRecord::group_link, 1);
  this->no_point = true;
  this->reroute();
  EXPECT_EQ(this->calls(), addresses({L::unit_order_blocked, L::release_object_paths, L::check_current_object_handlers}));
  // The raised bit is taken back on the failing way out too.
  EXPECT_EQ(this->byte(this->group + 9), 0x42);
}

}  // namespace
}  // namespace kolv
