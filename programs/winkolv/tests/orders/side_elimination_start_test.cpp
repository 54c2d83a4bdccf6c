/*
 * Runs the routines that start a side's elimination on a simulated CPU and memory, with the
 * routines they call replaced by stubs. The fixture gives each side state 255 and a home point of
 * its own; a test then changes counters or flags, calls a start routine, and checks the words it
 * left and the calls it made. The last test turns to the elimination queue: clearing its slots,
 * finding a free one, and deciding whether an elimination may begin at all.
 */
#include <string>
#include <vector>

#include "orders/sides.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

template <class L>
class SideState : public OrdersHarness<L> {
 protected:
  SideState() {
    auto& c = this->t.c;
    for (const recomp::Routine r : {L::close_info_panel, L::add_region_marker, L::queue_side_elimination})
      this->stub(r);
    this->stub(L::convert_home_terrain, keeping(kept::none));
    this->stub(L::close_side_sequence_steps, keeping(kept::all & ~kept::eax));
    this->stub(L::remove_home_structure);
    // The carry flag reports the search: clear for a region found, set for none. ESI is left out
    // of the kept mask because the stub hands back a value in it. The lambda reads region_found at
    // call time, so a test can change the result between two runs.
    this->stub(L::find_region_at_point, keeping(kept::all & ~kept::esi, [this](CpuState& c) {
                 c.cf = !region_found;
                 c.esi = 0x00970000;
               }));
    // Each side gets distinct coordinates, side 2 for example (300, 3000), so reading another
    // side's home shows up in the checks. The index goes through home_point_entry because the
    // table isn't in side order.
    for (u32 s = 0; s < 4; ++s) {
      wr8(c, L::side_state + s, 255);
      wr8(c, L::side_reference_bytes + s, 7);
      wr16(c, L::side_home_points + 4 * home_point_entry(s), 100 * (s + 1));
      wr16(c, L::side_home_points + 4 * home_point_entry(s) + 2, 1000 * (s + 1));
    }
    put(c, L::local_player_side, 3);
  }
  // Runs one side's start routine with the heir in EAX and checks that EDX, EDI and EBP survive.
  // The call log is emptied first, so a test sees the calls of its last run alone. The registers
  // are poisoned before the snapshot, so a leftover value can't pass for a kept one. The side
  // indexes a table of four and must be 0 to 3.
  void start(u32 side, u32 heir = 2) {
    const recomp::Routine routines[] = {L::update_side_state_1, L::update_side_state_2, L::update_side_state_3,
                                        L::update_side_state_4};
    this->t.forget_calls();
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.eax = heir;
    this->run(routines[side]);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
  }
  bool region_found = true;
};

TYPED_TEST_SUITE(SideState, Releases);

TYPED_TEST(SideState, TheFourRoutinesAsOneTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (u32 side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    // A start leaves the counter at 1, and a running counter stops the next start, so it has to go
    // back to 0 for each side.
    put(c, L::elimination_counter, 0);
    wr8(c, L::side_state + side, 255);
    this->start(side, 5);
    EXPECT_EQ(get(c, L::elimination_counter), 1u);
    // The eliminated side is stored counting from 1, side 0 as 1, while the heir is stored as it
    // was passed.
    EXPECT_EQ(get(c, L::eliminated_side), side + 1);
    EXPECT_EQ(get(c, L::region_heir_side), 5u);
    EXPECT_EQ(rd8(c, L::side_state + side), 2);
    EXPECT_EQ(rd8(c, L::side_reference_bytes + side), 255);
    const u16 x = 100 * (side + 1), y = 1000 * (side + 1);
    const auto terrain = this->calls_of(L::convert_home_terrain);
    ASSERT_EQ(terrain.size(), 1u);
    EXPECT_EQ(terrain[0].eax & 0xFFFF, x);
    EXPECT_EQ(terrain[0].ebx & 0xFFFF, side == 1 ? y + 16 : y);  // one tile row lower for side 1
    EXPECT_EQ(this->calls_of(L::close_side_sequence_steps)[0].eax & 0xFF, side);
    EXPECT_EQ(this->calls_of(L::remove_home_structure)[0].eax & 0xFFFF, x);
    EXPECT_EQ(this->calls_of(L::remove_home_structure)[0].ebx & 0xFFFF, y);
    // The panel closes twice for the local player's side, and that side is
    // marked defeated.
    EXPECT_EQ(this->calls_of(L::close_info_panel).size(), side == 3 ? 2u : 1u);
    EXPECT_EQ(get(c, L::local_side_defeated), side == 3 ? 1 : 0);
    // Comparing the complete list fixes the order of the calls and also shows that no region
    // routine runs outside linked play.
    std::vector<u32> expected = this->addresses({L::close_info_panel});
    if (side == 3) expected.push_back(L::close_info_panel.address);
    for (const recomp::Routine r : {L::convert_home_terrain, L::close_side_sequence_steps, L::remove_home_structure,
                                    L::queue_side_elimination})
      expected.push_back(r.address);
    EXPECT_EQ(this->calls(), expected);
  }
}

TYPED_TEST(SideState, AStateOf0Or2OrARunningSequenceChangesNothing) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::region_heir_side, 9);
  for (const u8 state : {0, 2}) {
    wr8(c, L::side_state + 1, state);
    // The heir passed is 2, so the 9 checked below shows that the routine returned before storing
    // anything.
    this->start(1);
    EXPECT_TRUE(this->calls().empty());
    EXPECT_EQ(get(c, L::region_heir_side), 9u);
  }
  // State 255 would allow a start, so here it is the counter of 5 that prevents it.
  wr8(c, L::side_state + 1, 255);
  put(c, L::elimination_counter, 5);
  this->start(1);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(rd8(c, L::side_state + 1), 255);
}

TYPED_TEST(SideState, LinkedGamesKeepTheDefeatOrderAndMarkTheRegion) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::link_play_flag, 1);
  put(c, L::sides_in_play, 3);
  this->start(2, 1);
  EXPECT_EQ(get(c, L::elimination_counter), 0u);  // three sides still count
  EXPECT_EQ(get(c, L::defeat_order_count), 1u);
  EXPECT_EQ(rd8(c, L::defeat_order), 2);
  ASSERT_EQ(this->calls_of(L::add_region_marker).size(), 1u);
  EXPECT_EQ(this->calls_of(L::add_region_marker)[0].esi, 0x00970000u);
  EXPECT_EQ(this->calls_of(L::add_region_marker)[0].eax, 1u);
  EXPECT_EQ(this->calls_of(L::find_region_at_point)[0].eax & 0xFFFF, 300u);
  // No region at the home: no marker.
  this->region_found = false;
  this->start(3, 1);
  EXPECT_TRUE(this->calls_of(L::add_region_marker).empty());
  // Two sides in play: no region work, the counter back to 0 all the same.
  put(c, L::sides_in_play, 2);
  this->start(0);
  EXPECT_TRUE(this->calls_of(L::find_region_at_point).empty());
  EXPECT_EQ(get(c, L::elimination_counter), 0u);
  // The fifth defeat isn't written.
  put(c, L::defeat_order_count, 4);
  // Side 0 was already started above. Without state 255 the run would return early, and the check
  // on the full list would prove nothing.
  wr8(c, L::side_state + 0, 255);
  // The list has room for four one-byte entries, so a fifth would land at offset 4.
  const u32 after = rd32(c, L::defeat_order + 4);
  this->start(0);
  EXPECT_EQ(get(c, L::defeat_order_count), 4u);
  EXPECT_EQ(rd32(c, L::defeat_order + 4), after);
  // Fewer than two sides: nothing starts.
  put(c, L::sides_in_play, 1);
  wr8(c, L::side_state + 1, 255);
  this->start(1);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(SideState, TheQueueAndItsSlots) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The fill shows that clearing writes the first dword of each 20-byte slot and leaves the byte
  // after it alone.
  recomp::fill_guest(c, L::elimination_queue, 0x33, 80);
  this->run(L::clear_elimination_queue);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(rd32(c, L::elimination_queue + 20 * k), 0xFFFFFFFFu);
    EXPECT_EQ(rd8(c, L::elimination_queue + 20 * k + 4), 0x33);
  }
  wr32(c, L::elimination_queue, 1);
  wr32(c, L::elimination_queue + 20, 1);
  this->run(L::find_free_elimination_slot);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.esi, L::elimination_queue + 40);
  wr32(c, L::elimination_queue + 40, 1);
  wr32(c, L::elimination_queue + 60, 1);
  this->run(L::find_free_elimination_slot);
  EXPECT_EQ(c.cf, 1);
  // With no slot free, ESI ends one past the last, at 4 * 20 = 80, so a caller has to test the
  // carry before using it.
  EXPECT_EQ(c.esi, L::elimination_queue + 80);
  // The block test: by the counter alone, by the sides in play linked.
  struct Case {
    u8 link;
    u16 sides;
    u32 counter;
    bool blocked;
  };
  // Unlinked, a counter of 1 blocks whatever the sides. Linked, the counter of 9 is ignored and
  // fewer than two sides block; 0xFFFF blocks too, so the count is compared as signed, -1 being
  // below 2.
  for (const Case k : {Case{0, 0, 0, false}, Case{0, 4, 1, true}, Case{1, 2, 9, false}, Case{1, 1, 0, true},
                       Case{1, 0xFFFF, 0, true}}) {
    put(c, L::link_play_flag, k.link);
    put(c, L::sides_in_play, k.sides);
    put(c, L::elimination_counter, k.counter);
    this->t.poison_registers();
    const CpuState before = c;
    this->run(L::check_elimination_blocked);
    EXPECT_EQ(c.cf, k.blocked ? 1 : 0);
    EXPECT_EQ(c.eax, before.eax);
  }
}

}  // namespace
}  // namespace kolv
