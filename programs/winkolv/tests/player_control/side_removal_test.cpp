// Side turns, side removal and the hand-over of a side's regions, over both
// releases, with the Windows copy's dissolving of friendly pairings.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Sizes in bytes of one table entry. In a region the tests use byte 8 for the owner and byte 24
// for flags. In a structure they use byte 4 for the type, the word at 28 for the active state, the
// dword at 30 for the address of its region and the dword at 69, which a release fills with ones.
constexpr u32 REGION_SIZE = 30;
constexpr u32 STRUCTURE_SIZE = 80;

// Helpers that lay out the side, region and structure tables directly in emulated memory, for
// either release. SidePairings builds on the same helpers with the release fixed to Windows.
template <class L>
class SideRemoval : public ReleaseHarness<L> {
 public:
  // The index is not checked. The region table has 64 entries, and region(64) is used on purpose
  // as the address just past the last one.
  static constexpr u32 region(u32 i) { return L::region_table + i * REGION_SIZE; }
  static constexpr u32 structure(u32 i) { return L::structure_table + i * STRUCTURE_SIZE; }
  // Only the flag bytes are written, from side 0 upwards. sides_in_play_count is a separate global
  // that the caller must set to match, since the removal counts it down on its own.
  void sides_in_play(std::initializer_list<u8> present) {
    u32 i = 0;
    for (const u8 p : present) this->set_byte(L::side_in_play + i++, p);
  }
  void live_groups(std::initializer_list<u8> counts) {
    u32 i = 0;
    for (const u8 n : counts) this->set_byte(L::live_group_counts + i++, n);
  }
  // Type 255 marks a free slot. Zeroed slots would not do, because 0 is a type the release routine
  // handles like a used slot.
  void free_all_structures() {
    for (u32 i = 0; i < 35; ++i) this->set_byte(structure(i) + 4, 255);
  }
  // A structure of `type` in `region`, active or not.
  void put_structure(u32 i, u8 type, u32 in_region, u16 active) {
    this->set_byte(structure(i) + 4, type);
    this->set_word(structure(i) + 28, active);
    this->set_dword(structure(i) + 30, in_region);
    // The dword is zeroed so that the 0xFFFFFFFF written by a release stands out, also when a test
    // fills the same slot a second time.
    this->set_dword(structure(i) + 69, 0);
  }
};
TYPED_TEST_SUITE(SideRemoval, Releases);

TYPED_TEST(SideRemoval, OneSideATurnLowerSidesFirstAndLinkedSidesByPlayerCount) {
  using L = TypeParam;
  const recomp::Routine steps[] = {L::update_side_state_1, L::update_side_state_2, L::update_side_state_3,
                                   L::update_side_state_4};
  for (const recomp::Routine r : steps) this->stub(r);
  struct Case {
    const char* what;
    u32 end_flag;
    u8 link;
    u16 players;
    std::vector<u8> present, groups;
    int stepped;  // index into steps, -1 = none
  };
  // A side is stepped when it is in play and has no live groups, and the lowest such side ends the
  // pass. Sides 2 and 3 also need link play and a player count above their own number, so side 2
  // needs three players and side 3 needs four. The count is compared as a signed word: 0xFFFF is
  // -1 and admits neither.
  const Case cases[] = {
      {"two sides without units: the lower", 0, 0, 2, {1, 1, 1, 1}, {0, 0, 0, 0}, 0},
      {"side 0 still has units", 0, 0, 2, {1, 1, 1, 1}, {3, 0, 0, 0}, 1},
      {"side 0 out of play", 0, 0, 2, {0, 1, 1, 1}, {0, 0, 0, 0}, 1},
      {"the game has ended", 1, 1, 4, {1, 1, 1, 1}, {0, 0, 0, 0}, -1},
      {"side 2 outside link play", 0, 0, 4, {1, 1, 1, 1}, {1, 1, 0, 0}, -1},
      {"side 2 in a two-player link", 0, 1, 2, {1, 1, 1, 1}, {1, 1, 0, 0}, -1},
      {"side 2 in a three-player link", 0, 1, 3, {1, 1, 1, 1}, {1, 1, 0, 0}, 2},
      {"side 3 in a three-player link", 0, 1, 3, {1, 1, 1, 1}, {1, 1, 1, 0}, -1},
      {"side 3 in a four-player link", 0, 1, 4, {1, 1, 1, 1}, {1, 1, 1, 0}, 3},
      {"a negative player count", 0, 1, 0xFFFF, {1, 1, 1, 1}, {1, 1, 0, 0}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->t.forget_calls();
    this->put(L::game_end_flag, k.end_flag);
    this->put(L::link_play_on, k.link);
    this->put(L::player_count_word, k.players);
    for (u32 s = 0; s < 4; ++s) {
      this->set_byte(L::side_in_play + s, k.present[s]);
      this->set_byte(L::live_group_counts + s, k.groups[s]);
    }
    this->run(L::check_sides_for_defeat);
    const std::vector<u32> expected =
        k.stepped < 0 ? std::vector<u32>{} : std::vector<u32>{steps[k.stepped].address};
    // The whole call list is compared, so the first row also proves that the three other sides
    // without units are not stepped in the same pass.
    EXPECT_EQ(this->calls(), expected);
  }
}

TYPED_TEST(SideRemoval, TheSidesLiveObjectsAreSteppedWhileTheFlagIsUp) {
  using L = TypeParam;
  std::vector<int> flag_seen;
  // The stub samples the removal flag during each call. It must be up while an object is stepped
  // and down once the routine has returned, which a check at the end alone could not show.
  this->stub(L::step_object_orders_saving_registers,
             {.body = [&](CpuState& c) { flag_seen.push_back(recomp::get(c, L::side_removal_flag)); }});
  this->sides_in_play({1, 1, 0, 0});
  this->put(L::sides_in_play_count, 2);
  // Objects 3, 9 and 240 are live and belong to side 1, and they must be stepped in that order.
  // Object 7 belongs to side 0 and must be passed over. 240 shows that the walk reaches the high
  // slots.
  this->place_object(3, 1, 10, 10);
  this->place_object(7, 0, 10, 10);
  this->place_object(9, 1, 10, 10);
  this->set_byte(this->record(12) + ObjectRecord::side_flags, 1);  // of side 1, not live
  this->place_object(240, 1, 10, 10);
  this->t.c.eax = 1;
  this->t.c.ebp = 0x1234;
  this->t.c.ecx = 0x5678;
  this->run(L::remove_side);
  const auto steps = this->calls_of(L::step_object_orders_saving_registers);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].ebp, this->record(3));
  EXPECT_EQ(steps[1].ebp, this->record(9));
  EXPECT_EQ(steps[2].ebp, this->record(240));
  for (const StubCall& s : steps) EXPECT_EQ(s.eax, 1u);
  EXPECT_EQ(flag_seen, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(this->get(L::side_removal_flag), 0);
  EXPECT_EQ(this->byte(L::side_in_play + 1), 0);
  EXPECT_EQ(this->get(L::sides_in_play_count), 1);
  // One side left: every side's focus marker (view point) is cleared.
  EXPECT_EQ(this->dword(L::side_focus_marker), 0xFFFFFFFFu);

  // A second removal of the same side changes nothing.
  this->t.forget_calls();
  // The flag is raised by hand to tell the two early exits apart. The objects of side 1 are still
  // in place, so the empty call list comes from the side being out of play already, and the count
  // must not drop a second time.
  this->put(L::side_removal_flag, 1);
  this->t.c.eax = 1;
  this->run(L::remove_side);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::sides_in_play_count), 1);
  // The DOS copy clears the flag on the way out; the Windows copy returns at once.
  EXPECT_EQ(this->get(L::side_removal_flag), L::is_dos ? 0 : 1);
}

TYPED_TEST(SideRemoval, RegionsChangeHandsAndReleaseWhatCannotStay) {
  using L = TypeParam;
  this->stub(L::release_region_structures);
  this->stub(L::release_region_type2_structures);
  const recomp::Routine rebuild[] = {L::ai_repeat_step, L::refresh_ai_unit_records, L::build_region_markers,
                                     L::trace_region_borders, L::reset_render_state};
  for (const recomp::Routine r : rebuild) this->stub(r);
  // Regions 0, 5 and 63 belong to side 1 and the other 61 to side 2. The first and last entries
  // are included so that a walk starting late or stopping early fails.
  for (u32 i = 0; i < 64; ++i) this->set_byte(this->region(i) + 8, 2);
  this->set_byte(this->region(0) + 8, 1);
  this->set_byte(this->region(0) + 24, 0x03);
  this->set_byte(this->region(5) + 8, 1);
  this->set_byte(this->region(5) + 24, 0xF0);  // no low bits: its structures stay
  this->set_byte(this->region(63) + 8, 1);
  this->set_byte(this->region(63) + 24, 0x08);
  const u32 table_end = this->region(64);

  // Only AL and BL count: side 1 gives its regions to 4, which is no side's number. The upper
  // bytes hold values that must be ignored. With such a receiver, a region's structures are
  // released only if the low four bits of its flags are not all clear.
  this->t.c.eax = 0xAB01;
  this->t.c.ebx = 0xCD04;
  this->run(L::transfer_side_regions);
  std::vector<u32> expected{L::release_region_structures.address, L::release_region_structures.address};
  for (const recomp::Routine r : rebuild) expected.push_back(r.address);
  EXPECT_EQ(this->calls(), expected);
  const auto releases = this->calls_of(L::release_region_structures);
  EXPECT_EQ(releases[0].esi, this->region(0));
  EXPECT_EQ(releases[1].esi, this->region(63));
  // The walk over the regions leaves ESI just past the last entry, and the first rebuild step is
  // called with that value.
  EXPECT_EQ(this->calls_of(L::ai_repeat_step)[0].esi, table_end);
  for (const u32 i : {0u, 5u, 63u}) EXPECT_EQ(this->byte(this->region(i) + 8), 4) << i;
  EXPECT_EQ(this->byte(this->region(1) + 8), 2);

  // Handed to a side: only the type-2 structures go, whatever the flags.
  this->t.forget_calls();
  this->t.c.eax = 2;
  this->t.c.ebx = 3;
  // Region 1 is taken away from side 2 first. Of the 64 regions, 0, 5 and 63 went to 4 earlier, so
  // 60 remain to be handed over and 60 releases are expected.
  this->set_byte(this->region(1) + 8, 0);
  this->run(L::transfer_side_regions);
  EXPECT_EQ(this->calls_of(L::release_region_type2_structures).size(), 60u);
  EXPECT_TRUE(this->calls_of(L::release_region_structures).empty());
  EXPECT_EQ(this->byte(this->region(2) + 8), 3);
  EXPECT_EQ(this->byte(this->region(1) + 8), 0);

  // A side handed to itself: no owner changes, but the releases and the rebuild run.
  this->t.forget_calls();
  this->t.c.eax = 3;
  this->t.c.ebx = 3;
  this->run(L::transfer_side_regions);
  EXPECT_EQ(this->calls_of(L::release_region_type2_structures).size(), 60u);
  EXPECT_EQ(this->calls_of(L::reset_render_state).size(), 1u);
  EXPECT_EQ(this->byte(this->region(2) + 8), 3);
}

TYPED_TEST(SideRemoval, ARegionsStructuresAreReleasedAndTheActiveOnesRemoved) {
  using L = TypeParam;
  std::vector<int> flag_seen;
  // The stub overwrites seven registers and declares none as kept, so the routine has to protect
  // its slot pointer, its counter and the region address around each removal.
  this->stub(L::remove_structure, {.body = [&](CpuState& c) {
                                     flag_seen.push_back(recomp::get(c, L::structure_is_type2));
                                     c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0xDEAD;
                                   },
                                   .kept = 0});
  const u32 r = this->region(4), other = this->region(9);
  this->free_all_structures();
  // The free slot carries the right region address, so only its type 255 can keep it from being
  // released.
  this->set_dword(this->structure(0) + 30, r);  // free: left alone
  this->set_dword(this->structure(0) + 69, 0);
  this->put_structure(1, 2, r, 1);      // removed, flag 1 during the call
  this->put_structure(2, 1, r, 0);      // inactive: released only
  this->put_structure(3, 0, r, 5);      // removed, flag 0 during the call
  this->put_structure(4, 2, other, 1);  // another region: the flag is left at 1
  this->t.poison_registers();
  this->t.c.esi = r;
  const CpuState before = this->t.c;
  // The flag is set from the type of each used slot before the region is compared: 1 for type 2,
  // otherwise 0. Slots 1 to 4 give 1, 0, 0, 1. Slot 4 lies in another region but still sets the
  // final value, and the free slots after it do not touch the flag.
  this->run(L::release_region_structures);
  this->expect_registers_kept(before);
  const auto removed = this->calls_of(L::remove_structure);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].ebp, this->structure(1));
  EXPECT_EQ(removed[1].ebp, this->structure(3));
  EXPECT_EQ(flag_seen, (std::vector<int>{1, 0}));
  EXPECT_EQ(this->get(L::structure_is_type2), 1);
  // Slot 2 was inactive and was not passed to remove_structure, yet it must be marked as released
  // like the two others.
  for (const u32 i : {1u, 2u, 3u}) {
    EXPECT_EQ(this->dword(this->structure(i) + 69), 0xFFFFFFFFu) << i;
    EXPECT_EQ(this->word(this->structure(i) + 28), 0u) << i;
  }
  EXPECT_EQ(this->dword(this->structure(0) + 69), 0u);
  EXPECT_EQ(this->dword(this->structure(4) + 69), 0u);
  EXPECT_EQ(this->word(this->structure(4) + 28), 1u);

  // The type-2 release takes every type-2 structure of the region, active or
  // not, and leaves the flag alone.
  this->t.forget_calls();
  flag_seen.clear();
  // 7 is a value the other release routine does not write, so a stray store to the flag shows up
  // here.
  this->put(L::structure_is_type2, 7);
  this->put_structure(1, 2, r, 0);
  this->put_structure(2, 1, r, 1);
  this->put_structure(3, 2, r, 3);
  // ESI is not loaded again. The first routine kept its registers, so ESI still holds the address
  // of region 4.
  const CpuState again = this->t.c;
  this->run(L::release_region_type2_structures);
  this->expect_registers_kept(again);
  const auto type2 = this->calls_of(L::remove_structure);
  ASSERT_EQ(type2.size(), 2u);
  EXPECT_EQ(type2[0].ebp, this->structure(1));
  EXPECT_EQ(type2[1].ebp, this->structure(3));
  EXPECT_EQ(this->get(L::structure_is_type2), 7);
  EXPECT_EQ(this->word(this->structure(3) + 28), 0u);
  EXPECT_EQ(this->dword(this->structure(3) + 69), 0xFFFFFFFFu);
  EXPECT_EQ(this->word(this->structure(2) + 28), 1u);
}

// The Windows copy's pairings.
class SidePairings : public SideRemoval<Win> {
 public:
  using L = Win;
  // Row a, column b is the byte at 4 * a + b. It holds the number of the paired side, or 255 for
  // no pairing, so a mutual pairing needs an entry in both rows.
  void pairs(const std::array<std::array<u8, 4>, 4>& rows) {
    for (u32 a = 0; a < 4; ++a)
      for (u32 b = 0; b < 4; ++b) set_byte(L::side_pair_table + 4 * a + b, rows[a][b]);
  }
  std::vector<u8> table() {
    std::vector<u8> out;
    for (u32 i = 0; i < 16; ++i) out.push_back(byte(L::side_pair_table + i));
    return out;
  }
  // Each call of process_id_list takes one pair of sides, the first in EAX and the second in ECX.
  // The order of the calls is kept.
  std::vector<std::pair<u32, u32>> pair_calls() {
    std::vector<std::pair<u32, u32>> out;
    for (const StubCall& s : calls_of(L::process_id_list)) out.emplace_back(s.eax, s.ecx);
    return out;
  }
  // clear_side_marker_table is left to run for real, since its count decides how much is
  // dissolved. Only one section below replaces it.
  void SetUp() override {
    stub(L::process_id_list);
    stub(L::set_side_colour_entries, {.kept = 0});
    stub(L::step_object_orders_saving_registers);
  }
};

TEST_F(SidePairings, TwoSidesLeftDissolveEveryPairing) {
  sides_in_play({1, 1, 1, 0});
  put(L::sides_in_play_count, 3);
  pairs({{{255, 1, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}});
  t.poison_registers();
  t.c.eax = 2;
  const CpuState before = t.c;
  // Removing side 2 leaves two sides, which is enough to dissolve everything. The routine then
  // goes through the twelve ordered pairs of different sides row by row, whether or not the table
  // pairs them, and refreshes the colours last.
  run(L::eliminate_side);
  std::vector<std::pair<u32, u32>> expected;
  for (u32 a = 0; a < 4; ++a)
    for (u32 b = 0; b < 4; ++b)
      if (a != b) expected.emplace_back(a, b);
  EXPECT_EQ(pair_calls(), expected);
  EXPECT_EQ(table(), std::vector<u8>(16, 255));
  EXPECT_EQ(calls().back(), L::set_side_colour_entries.address);
  EXPECT_EQ(get(L::sides_in_play_count), 2);
  // The table work keeps the registers; the object pass changes AH, ECX and EBP.
  expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::ebp);
  // EAX is excused above as a whole, so this narrows it down: only AH may differ.
  EXPECT_EQ(t.c.eax & 0xFFFF00FFu, before.eax & 0xFFFF00FFu);
  EXPECT_EQ(get(L::eliminating_side), 0);
}

TEST_F(SidePairings, TheSidesOwnPairingsGoWhenMoreSidesRemain) {
  sides_in_play({1, 1, 1, 1});
  put(L::sides_in_play_count, 4);
  pairs({{{255, 1, 255, 255}, {0, 255, 255, 255}, {255, 255, 2, 255}, {255, 255, 255, 255}}});
  t.c.eax = 0;
  run(L::eliminate_side);
  // One call covers the pairing of sides 0 and 1, but both of its entries, bytes 1 and 4, are
  // cleared. Three sides remain in play, so the unrelated entry in row 2 survives.
  EXPECT_EQ(pair_calls(), (std::vector<std::pair<u32, u32>>{{0, 1}}));
  EXPECT_EQ(table(), (std::vector<u8>{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 2, 255, 255, 255, 255, 255}));
  EXPECT_EQ(calls_of(L::set_side_colour_entries).size(), 1u);
  EXPECT_EQ(get(L::sides_in_play_count), 3);

  // A row that names the side itself.
  t.forget_calls();
  put(L::sides_in_play_count, 4);
  t.c.eax = 2;
  run(L::eliminate_side);
  // The self-reference 2 at byte 10 is treated like any pairing: one call with the side on both
  // ends, then the entry is cleared.
  EXPECT_EQ(pair_calls(), (std::vector<std::pair<u32, u32>>{{2, 2}}));
  EXPECT_EQ(byte(L::side_pair_table + 10), 255);
}

TEST_F(SidePairings, AnUnpairedSideAsksTheMarkerTable) {
  // Only side 3 occurs in the table: the count (DH) is 1, nothing more is
  // dissolved.
  sides_in_play({1, 1, 1, 1});
  put(L::sides_in_play_count, 4);
  pairs({{{255, 255, 255, 255}, {255, 255, 3, 255}, {255, 3, 255, 255}, {255, 255, 255, 255}}});
  // Side 0 has no partner in its own row, so the decision falls to the number of different sides
  // named in the table. Here that is one, side 3 twice, and the entries must stay as they are.
  t.c.eax = 0;
  run(L::eliminate_side);
  EXPECT_TRUE(pair_calls().empty());
  EXPECT_TRUE(calls_of(L::set_side_colour_entries).empty());
  EXPECT_EQ(byte(L::side_pair_table + 6), 3);

  // Three sides occur (1, 2 and 3 allied with each other): every pairing is
  // dissolved.
  t.forget_calls();
  sides_in_play({1, 1, 1, 1});
  put(L::sides_in_play_count, 4);
  pairs({{{255, 255, 255, 255}, {255, 255, 2, 3}, {255, 1, 255, 3}, {255, 1, 2, 255}}});
  t.c.eax = 0;
  run(L::eliminate_side);
  std::vector<std::pair<u32, u32>> every_pair;
  for (u32 a = 0; a < 4; ++a)
    for (u32 b = 0; b < 4; ++b)
      if (a != b) every_pair.emplace_back(a, b);
  EXPECT_EQ(pair_calls(), every_pair);
  EXPECT_EQ(table(), std::vector<u8>(16, 255));
  EXPECT_EQ(calls_of(L::set_side_colour_entries).size(), 1u);
  EXPECT_EQ(get(L::sides_in_play_count), 3);

  // The count is read from DH alone: DL = 3 with DH = 2 dissolves nothing,
  // DH = 3 with DL = 0 dissolves everything.
  for (const auto& [dh, dl, dissolved] : {std::tuple{2, 3, false}, std::tuple{3, 0, true}}) {
    t.forget_calls();
    const u8 count = static_cast<u8>(dh), last = static_cast<u8>(dl);
    // This stub replaces the real count for the rest of the test. The table names just sides 0 and
    // 1, so a real count would be 2 in both turns; the twelve calls in the second turn can only
    // come from the 3 placed in DH.
    stub(L::clear_side_marker_table, {.body = [count, last](CpuState& c) {
                                        recomp::set_dh(c, count);
                                        recomp::set_dl(c, last);
                                      }});
    sides_in_play({1, 1, 1, 1});
    put(L::sides_in_play_count, 4);
    pairs({{{255, 1, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}});
    t.c.eax = 3;
    run(L::eliminate_side);
    EXPECT_EQ(pair_calls().size(), dissolved ? 12u : 0u) << dh << " " << dl;
  }
}

TEST_F(SidePairings, TheMarkerTableCountsTheTablesValues) {
  pairs({{{255, 1, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 3}, {255, 255, 2, 255}}});
  // The counters start at 9 to prove that they are cleared first. The counter for a value is at
  // value + 1 in byte arithmetic, so 255 wraps to slot 0. The table has twelve entries of 255 and
  // one each of sides 0 to 3.
  for (u32 i = 0; i < 5; ++i) set_byte(L::side_value_counts + i, 9);
  t.c.edx = 0x1234FFFF;
  run(L::clear_side_marker_table);
  std::vector<u8> counts;
  for (u32 i = 0; i < 5; ++i) counts.push_back(byte(L::side_value_counts + i));
  EXPECT_EQ(counts, (std::vector<u8>{12, 1, 1, 1, 1}));
  // DH counts the sides that occur; DL is the last entry + 1 (0 for 255).
  EXPECT_EQ(t.c.edx, 0x12340400u);
  EXPECT_EQ(t.c.ecx, 4u);
  EXPECT_EQ(t.c.edi, L::side_value_counts + 1);
  EXPECT_EQ(t.c.esi, L::side_pair_table);
  // A last entry of side 1 leaves 2 in DL and does not change the count.
  set_byte(L::side_pair_table + 15, 1);
  run(L::clear_side_marker_table);
  // Side 1 now occurs twice but is counted once, so DH stays 4, and DL becomes 1 + 1 = 2.
  EXPECT_EQ(t.c.edx & 0xFFFF, 0x0402u);
  // Two sides in the table.
  pairs({{{255, 1, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}});
  run(L::clear_side_marker_table);
  // Only sides 0 and 1 occur, so DH is 2, one short of the three at which eliminate_side dissolves
  // everything for an unpaired side.
  EXPECT_EQ(t.c.edx & 0xFFFF, 0x0200u);
}

}  // namespace
}  // namespace kolv
