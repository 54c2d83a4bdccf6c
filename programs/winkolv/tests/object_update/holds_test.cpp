// Holds: the check that keeps or ends a hold, the marker search, taking hold
// of a target, settling and releasing a held object.
#include <tuple>
#include <vector>

#include "holds_fixture.h"

namespace kolv {
namespace {

using testing::Holds;
using testing::UpdateFixture;

// FLAGS111 bit 0 means held and bit 1 means settled: taking hold sets 1, settling makes it 3,
// release makes it 0. The two link bytes store a record index, with 255 for none. The timer starts
// at 175 when the object settles.
constexpr u32 HOLDS = 109, HELD_BY = 110, FLAGS111 = 111, HOLD_TIMER = 112;

TYPED_TEST_SUITE(Holds, Releases);

// Carry set is the routine's answer that the hold has ended, and release must have been called in
// exactly those cases. Each case builds its own machine, so no flag or timer carries over from the
// one before.
TYPED_TEST(Holds, HoldStandsWhileTheHolderOrAGroupMemberIsNear) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 flags111, mode, side_flags, timer;
    u16 dx, dy;
    u8 cf, timer_after;
  };
  // Mode 1 allows 48 on each axis. The group test of mode 2 is tighter at the corner: 48, 47
  // stands but 48, 48 ends the hold. Only mode 1 with a targetable holder moves the timer, and it
  // does so even when the range test then fails. The timer is decremented before it is compared
  // with zero, so 1 ends the hold while 0 becomes 255 and the hold stands.
  const Case cases[] = {
      {"not held", 0, 1, present_on_map, 10, 100, 100, 0, 10},
      {"mode 1 at 48, 48", 1, 1, present_on_map, 10, 48, 48, 0, 9},
      {"mode 1 at 49 on x", 1, 1, present_on_map, 10, 49, 0, 1, 9},
      {"mode 1 at -49 on y", 1, 1, present_on_map, 10, 0, static_cast<u16>(-49), 1, 9},
      {"mode 1 not targetable", 1, 1, 0, 10, 0, 0, 1, 10},
      {"mode 1, timer runs out", 1, 1, present_on_map, 1, 0, 0, 1, 0},
      {"mode 1, timer 0 wraps", 1, 1, present_on_map, 0, 0, 0, 0, 255},
      {"mode 2, member at 48, 47", 1, 2, present_on_map, 10, 48, 47, 0, 10},
      {"mode 2, member at 48, 48", 1, 2, present_on_map, 10, 48, 48, 1, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Holds<L> f;
    const u32 o = F::object, holder = Holds<L>::holder;
    // The stub records the call without running release, so the timer and links read afterwards
    // are what the check itself left.
    f.stub(L::release_held_object);
    f.set_byte(o + FLAGS111, k.flags111);
    f.set_byte(o + HELD_BY, 20);
    f.set_byte(o + HOLD_TIMER, k.timer);
    f.set_word(o + ObjectRecord::x, 1000);
    f.set_word(o + ObjectRecord::y, 2000);
    f.set_byte(holder + ObjectRecord::mode, k.mode);
    f.set_byte(holder + ObjectRecord::side_flags, k.side_flags);
    f.set_word(holder + ObjectRecord::x, 1000 + k.dx);
    // A negative offset relies on 16-bit wrapping: with dy = -49, stored as 65487, the sum 67487
    // becomes 1951 in the word.
    f.set_word(holder + ObjectRecord::y, 2000 + k.dy);
    // The holder's group: empty slots, then a member (index 40) at the
    // same offset as the holder would be; the holder itself is not listed.
    f.set_byte(holder + ObjectRecord::group_index, 6);
    for (u32 slot = 0; slot < 21; ++slot) f.set_byte(f.group(6) + 19 + slot, 255);
    // The member sits in the last of the 21 slots, so a search that stops at an empty slot or one
    // slot early would miss it and end the hold.
    f.set_byte(f.group(6) + 19 + 20, 40);
    const u32 member = ReleaseHarness<L>::record(41);
    f.set_byte(member + ObjectRecord::side_flags, present_on_map);
    // The member is mirrored to the other side of the object: for 48, 47 it stands at 952, 1953.
    // The differences therefore have the opposite sign from the holder's, and the group test has
    // to work on magnitudes.
    f.set_word(member + ObjectRecord::x, 1000 - k.dx);
    f.set_word(member + ObjectRecord::y, 2000 - k.dy);
    f.run(L::check_held_object);
    EXPECT_EQ(f.t.c.cf, k.cf);
    EXPECT_EQ(f.byte(o + HOLD_TIMER), k.timer_after);
    EXPECT_EQ(f.calls_of(L::release_held_object).size(), k.cf ? 1u : 0u);
  }
}

TYPED_TEST(Holds, GroupWithEmptyOrUntargetableSlotsEndsTheHold) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  const u32 holder = Holds<L>::holder;
  this->stub(L::release_held_object);
  this->set_byte(F::object + FLAGS111, 1);
  this->set_byte(F::object + HELD_BY, 20);
  this->set_byte(holder + ObjectRecord::mode, 2);
  this->set_byte(holder + ObjectRecord::group_index, 2);
  // Both ways of passing over a slot are covered: 20 slots are empty and slot 3 names the holder,
  // whose side flags were not set. Being listed is not enough to keep the hold.
  for (u32 slot = 0; slot < 21; ++slot) this->set_byte(this->group(2) + 19 + slot, slot == 3 ? 20 : 255);
  // The holder is listed but not targetable.
  this->run(L::check_held_object);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->calls_of(L::release_held_object).size(), 1u);
}

// List order decides, not distance. The result is returned twice, in carry and as a marker address
// in hold_target_slot, and the slot may be written only on success.
TYPED_TEST(Holds, MarkerSearchTakesTheFirstForeignMarkerInRange) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Marker {
    u16 id;
    u8 side;
    i32 dx, dy;
  };
  struct Case {
    const char* name;
    std::vector<Marker> markers;
    int found;  // index in the list, -1 = none
  };
  // The range is below 32 on each axis: 31, -31 is found, 32 and -32 are not. With two in range
  // the marker at 1, 1 wins over the closer one at 0, 0 because it comes first.
  const Case cases[] = {
      {"empty list", {}, -1},
      {"own side near, other side at 31", {{40, 1, 5, 5}, {41, 2, 31, -31}}, 1},
      {"32 on x", {{41, 2, 32, 0}}, -1},
      {"32 on y", {{41, 2, 0, -32}}, -1},
      {"two in range: the first", {{41, 2, 1, 1}, {42, 3, 0, 0}}, 0},
      {"the searching object itself", {{12, 2, 0, 0}}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Holds<L> f;
    f.stub(L::refresh_marker_positions);
    f.set_byte(F::object + ObjectRecord::side_flags, present_on_map | 1);
    f.put(L::saved_object_point_x, 500);
    f.put(L::saved_object_point_y, 600);
    // A recognisable old value, so that a failed search which clears or overwrites the slot is
    // noticed.
    f.put(L::hold_target_slot, 0x1234);
    f.put(L::marker_count, static_cast<u8>(k.markers.size()));
    for (size_t n = 0; n < k.markers.size(); ++n) {
      const Marker& m = k.markers[n];
      // A marker entry takes 20 bytes: the object's address, then x and y as dwords. The search
      // compares these stored positions, so the records' own x and y are left unset.
      const u32 marker = L::marker_list + 20 * n;
      const u32 object = ReleaseHarness<L>::record(m.id);
      // Id 12 stands for the searching object, whose side flags were set to side 1 above. Writing
      // the marker's side here would turn the searcher into side 2 and change what the case tests.
      if (m.id != 12) f.set_byte(object + ObjectRecord::side_flags, present_on_map | m.side);
      f.set_dword(marker, object);
      f.set_dword(marker + 4, static_cast<u32>(500 + m.dx));
      f.set_dword(marker + 8, static_cast<u32>(600 + m.dy));
    }
    // EBP has to be set after the poisoning, and the snapshot taken after both, or the register
    // comparisons below would use the wrong values.
    f.t.poison_registers();
    f.t.c.ebp = F::object;
    const CpuState before = f.t.c;
    f.run(L::find_foreign_marker_near_point);
    EXPECT_EQ(f.t.c.cf, k.found >= 0 ? 1 : 0);
    EXPECT_EQ(f.get(L::hold_target_slot), k.found >= 0 ? L::marker_list + 20 * k.found : 0x1234u);
    // The positions are refreshed once per search, even for an empty list.
    EXPECT_EQ(f.calls_of(L::refresh_marker_positions).size(), 1u);
    EXPECT_EQ(f.t.c.eax, before.eax);
    EXPECT_EQ(f.t.c.ecx, before.ecx);
    EXPECT_EQ(f.t.c.esi, before.esi);
  }
  Holds<L> spare;
  spare.stub(L::refresh_marker_positions);
  // The spare record is turned away before any work: carry is clear and not even the position
  // refresh is called.
  spare.t.c.ebp = L::spare_object_record;
  spare.run(L::find_foreign_marker_near_point);
  EXPECT_EQ(spare.t.c.cf, 0);
  EXPECT_TRUE(spare.calls().empty());
}

// Taking hold.


TYPED_TEST(Holds, TargetOnTheGridIsSettledInPlace) {
  using L = TypeParam;
  using H = Holds<L>;
  // The next test differs in the first argument, 75 instead of 71. That alone moves the target off
  // the grid and changes settling in place into a walk.
  this->hold_scene(71, 52, 30, 60);
  // Codes of the four cells (columns 4-5, rows 3-4) and one outside.
  for (const auto& [column, row] : {std::pair{4u, 3u}, {5u, 3u}, {4u, 4u}, {5u, 4u}})
    this->set_byte(H::cell(column, row), 0x80 | (column * 10 + row));
  this->set_byte(H::cell(6, 3), 7);
  this->set_byte(H::terrain_table + 7, 255);
  this->run(L::force_hold_target_object);
  EXPECT_EQ(this->calls(), this->addresses({L::settle_held_object}));
  EXPECT_EQ(this->calls_of(L::settle_held_object)[0].ebp, H::target);
  EXPECT_EQ(this->byte(H::target + FLAGS111), 1);
  EXPECT_EQ(this->byte(H::target + HELD_BY), 20);
  EXPECT_EQ(this->byte(H::holder + HOLDS), 30);
  // Settling runs with EBP on the target, yet the caller gets EBP back on the holder.
  EXPECT_EQ(this->t.c.ebp, H::holder);
  EXPECT_EQ(this->get(L::scratch_word), 0);
}

TYPED_TEST(Holds, TargetOffTheGridWalksToItsSpot) {
  using L = TypeParam;
  using H = Holds<L>;
  struct Case {
    u16 holder_x;
    u16 waypoint_x;
    u32 first_column;
  };
  // The spot chosen lies on the side away from the holder: a holder at 30 sends the target to 95,
  // one at 100 sends it to 79. The block to test starts at that waypoint's column, 95 / 16 = 5 or
  // 79 / 16 = 4.
  for (const Case& k : {Case{30, 95, 5}, Case{100, 79, 4}}) {
    Holds<L> f;
    f.hold_scene(75, 52, k.holder_x, 60);
    const u32 own_group = 0x1111;
    // The claim has to run with group 9 as the current group and the caller's value must be back
    // afterwards. The stub body checks the first half, since the swap can't be seen once the
    // routine has returned.
    put(f.t.c, L::current_group_record, own_group);
    f.set_byte(H::target_queued + QueuedRecord::path_flags, 2 | 4);
    // The column beyond the block is ruled out but not tested.
    f.set_byte(H::cell(k.first_column + 2, 3), 7);
    f.set_byte(H::cell(k.first_column - 1, 3), 7);
    f.set_byte(H::terrain_table + 7, 255);
    f.stub(L::claim_cell_entry_clearing_mode, {.body = [&f](CpuState& c) {
             EXPECT_EQ(get(c, L::current_group_record), f.group(9));
           }});
    f.run(L::force_hold_target_object);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(f.calls(), f.addresses({L::claim_cell_entry_clearing_mode, L::start_object_path}));
    const auto claim = f.calls_of(L::claim_cell_entry_clearing_mode)[0];
    EXPECT_EQ(claim.eax & 0xFFFF, k.waypoint_x) << k.holder_x;
    EXPECT_EQ(claim.ebx & 0xFFFF, 60u);
    EXPECT_EQ(claim.ebp, H::target);
    EXPECT_EQ(f.calls_of(L::start_object_path)[0].ebp, H::target);
    EXPECT_EQ(f.get(L::current_group_record), own_group);
    // From 2 | 4 to 1 | 4: bit 1 is cleared, bit 0 is set and bit 2 survives, so the flags are
    // changed bit by bit and not overwritten.
    EXPECT_EQ(f.byte(H::target_queued + QueuedRecord::path_flags), 1 | 4);
    EXPECT_EQ(f.byte(H::target + FLAGS111), 1);
    EXPECT_EQ(f.byte(H::target + HELD_BY), 20);
    EXPECT_EQ(f.byte(H::holder + HOLDS), 30);
    EXPECT_EQ(f.get(L::scratch_word), 4);
  }
}

// All four cells must pass before either side of the link is written. Each cell in turn is the
// only bad one, so leaving out a single test makes one round fail.
TYPED_TEST(Holds, AnUnusableCellOfTheSpotLinksNothing) {
  using L = TypeParam;
  using H = Holds<L>;
  for (const auto& [column, row] : {std::pair{4u, 3u}, {5u, 3u}, {4u, 4u}, {5u, 4u}}) {
    Holds<L> f;
    f.hold_scene(71, 52, 30, 60);
    // The terrain entry is found from the low seven bits: 0x87 must lead to entry 7, which is
    // unusable.
    f.set_byte(H::cell(column, row), 0x80 | 7);
    f.set_byte(H::terrain_table + 7, 255);
    f.set_byte(H::holder + HOLDS, 255);
    f.run(L::force_hold_target_object);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_TRUE(f.calls().empty());
    EXPECT_EQ(f.byte(H::target + FLAGS111), 0);
    EXPECT_EQ(f.byte(H::holder + HOLDS), 255);
  }
}

TYPED_TEST(Holds, HoldingAMarkedTargetTestsItsStateFirst) {
  using L = TypeParam;
  using H = Holds<L>;
  struct Case {
    const char* name;
    bool path_ran_out;
    u8 flags111, path_flags, holder_grade, target_grade;
    bool held;
    u8 cf;
  };
  // Carry alone doesn't say whether the hold was taken: a spent path and a lower grade also return
  // 1 without one, so HOLDS is checked beside it. A moving target (path flag bit 0) needs a holder
  // of at least its grade, 0x30 against 0x30. The holder's 0x90 is negative as a signed byte and
  // gives carry 0.
  const Case cases[] = {
      {"path ran out beside it", true, 0, 0, 0, 0, false, 1},
      {"already held", false, 1, 0, 0, 0, false, 0},
      {"standing target", false, 0, 0, 0, 0, true, 1},
      {"moving, lower grade", false, 0, 1, 0x20, 0x30, false, 1},
      {"moving, equal grade", false, 0, 1, 0x30, 0x30, true, 1},
      {"moving, negative grade", false, 0, 1, 0x90, 0x10, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Holds<L> f;
    f.hold_scene(71, 52, 30, 60);
    f.stub_carry(L::drop_waypoints_near_object, k.path_ran_out);
    f.stub(L::settle_held_object, {.body = [](CpuState& c) { c.cf = true; }});
    const u32 marker = L::marker_list + 40;
    // The target is reached in two steps, from hold_target_slot to the marker and from its first
    // dword to the object. This is the slot that the marker search fills.
    f.set_dword(marker, H::target);
    f.put(L::hold_target_slot, marker);
    f.set_byte(H::target + FLAGS111, k.flags111);
    f.set_byte(H::target_queued + QueuedRecord::path_flags, k.path_flags);
    f.set_byte(H::holder + ObjectField::grade_flags, k.holder_grade);
    f.set_byte(H::target + ObjectField::grade_flags, k.target_grade);
    f.set_byte(H::holder + HOLDS, 255);
    f.run(L::hold_target_object);
    EXPECT_EQ(f.t.c.cf, k.cf);
    EXPECT_EQ(f.byte(H::holder + HOLDS), k.held ? 30 : 255);
    const auto drop = f.calls_of(L::drop_waypoints_near_object);
    // Waypoints are dropped once in every case, including those where the hold is then refused.
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop[0].esi, H::target);
  }
}

TEST(HoldsDos, ContestedHoldGoesToTheHigherOrEqualQueuedGrade) {
  using H = Holds<Dos>;
  // The comparison is signed: 0x80 counts as -128 and loses to 5, though it would win as an
  // unsigned 128.
  for (const auto& [own, other, forced] : {std::tuple<u8, u8, bool>{5, 5, true}, {4, 5, false}, {0x80, 5, false}}) {
    H f;
    f.hold_scene(71, 52, 30, 60);
    // Points the holder at the fixture's queued record, so that set_queued_byte below writes the
    // holder's grade.
    f.set_dword(H::holder + ObjectRecord::queued_record, UpdateFixture<Dos>::queued);
    f.set_queued_byte(7, own);
    f.set_byte(H::target_queued + 7, other);
    f.run(Dos::contest_target_hold);
    EXPECT_EQ(f.calls_of(Dos::settle_held_object).size(), forced ? 1u : 0u) << int(own);
    EXPECT_EQ(f.byte(H::target + FLAGS111), forced ? 1 : 0);
  }
}

// Settling and release.

TYPED_TEST(Holds, SettleAndReleaseRoundTripOfTheCellCodes) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  const u32 o = F::object;
  this->stub_carry(L::start_object_path, false);
  this->set_word(o + ObjectRecord::x, 40);
  this->set_word(o + ObjectRecord::y, 40);
  this->set_byte(o + ObjectRecord::mode, 1);
  this->set_byte(o + ObjectRecord::side_flags, present_on_map);
  this->set_byte(o + FLAGS111, 1);
  this->set_byte(o + HELD_BY, 20);
  this->set_byte(Holds<L>::holder + HOLDS, 12);
  // Settling keeps bit 7 of each cell and replaces the rest with 0x13, so 0x85 becomes 0x93 and
  // 0x07 becomes 0x13. The old low seven bits go to bytes 28 to 31 of the queued record. Release
  // joins them with the cell's bit 7 again: 0x80 | 0x05 = 0x85.
  const u8 codes[] = {0x85, 0x07, 0x7F, 0x80};
  const std::pair<u32, u32> block[] = {{2, 2}, {3, 2}, {2, 3}, {3, 3}};
  for (int n = 0; n < 4; ++n) this->set_byte(Holds<L>::cell(block[n].first, block[n].second), codes[n]);
  this->set_byte(Holds<L>::cell(4, 2), 0x33);
  this->run(L::settle_held_object);
  const u8 blocked[] = {0x93, 0x13, 0x13, 0x93};
  for (int n = 0; n < 4; ++n) EXPECT_EQ(this->byte(Holds<L>::cell(block[n].first, block[n].second)), blocked[n]);
  EXPECT_EQ(this->byte(Holds<L>::cell(4, 2)), 0x33);
  // Read as little-endian words: 05 and 07 give 0x0705, 7F and 00 give 0x007F. The last cell's
  // 0x80 is saved as 00 because bit 7 stays in the map.
  EXPECT_EQ(this->word(F::queued + 28), 0x0705);
  EXPECT_EQ(this->word(F::queued + 30), 0x007F);
  EXPECT_EQ(this->queued_byte(QueuedRecord::path_flags), 4);
  EXPECT_EQ(this->byte(o + FLAGS111), 3);
  EXPECT_EQ(this->byte(o + HOLD_TIMER), 175);
  EXPECT_EQ(this->t.c.edi, F::queued);

  this->set_queued_byte(QueuedRecord::path_flags, 4 | 2);
  this->run(L::release_held_object);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(this->byte(Holds<L>::cell(block[n].first, block[n].second)), codes[n]);
  EXPECT_EQ(this->byte(o + FLAGS111), 0);
  EXPECT_EQ(this->byte(o + HELD_BY), 255);
  EXPECT_EQ(this->byte(o + HOLDS), 255);
  EXPECT_EQ(this->queued_byte(QueuedRecord::path_flags), 1);
  EXPECT_EQ(this->calls(), this->addresses({L::start_object_path}));
}

TYPED_TEST(Holds, ABlockAtTheMapsLastRowKeepsToTheLayer) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* what;
    u16 x, y;
    u32 on_layer;  // how many of the four cells lie on layer 2
  };
  // The cells are base, +1, +128 and +129 in a layer of 16384 bytes. For row 126, last column,
  // base is 126 * 128 + 127 = 16255: base + 1 runs on into row 127 and still counts, base + 128 =
  // 16383 is the last byte, and base + 129 falls outside, leaving 3.
  const Case cases[] = {
      {"row 126", 80, 2016, 4},
      {"row 126, last column", 2032, 2016, 3},
      {"row 127", 80, 2032, 2},
      {"row 127, last column", 2032, 2032, 1},
      {"below the map", 80, 2100, 0},
  };
  constexpr u32 layer_2 = L::tile_map + 0x4000, layer_end = layer_2 + 0x4000;
  constexpr u32 guard_bytes = 0x800;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Holds<L> m;
    const u32 o = F::object;
    m.stub_carry(L::start_object_path, false);
    m.set_word(o + ObjectRecord::x, k.x);
    m.set_word(o + ObjectRecord::y, k.y);
    m.set_byte(o + ObjectRecord::mode, 1);
    m.set_byte(o + ObjectRecord::side_flags, present_on_map);
    m.set_byte(o + FLAGS111, 1);
    // The pattern changes from byte to byte, so a shifted copy is caught as well as a plain
    // overwrite. The furthest cell of any case lies 518 bytes past the layer's end, well inside
    // the guard.
    for (u32 n = 0; n < guard_bytes; ++n) m.set_byte(layer_end + n, 0x5A ^ n);
    const u32 base = layer_2 + (k.y & 0xFFF0u) * 8 + (k.x >> 4);
    const u32 block[] = {base, base + 1, base + 128, base + 129};
    const u8 codes[] = {0x85, 0x07, 0x7F, 0x80};
    u32 inside = 0;
    for (int n = 0; n < 4; ++n) {
      // Cells past the end keep the guard pattern; writing a code there would make guard_kept fail
      // before the routine had done anything.
      if (block[n] >= layer_end) continue;
      m.set_byte(block[n], codes[n]);
      ++inside;
    }
    ASSERT_EQ(inside, k.on_layer);
    const auto guard_kept = [&] {
      for (u32 n = 0; n < guard_bytes; ++n)
        if (m.byte(layer_end + n) != static_cast<u8>(0x5A ^ n)) return false;
      return true;
    };
    m.run(L::settle_held_object);
    EXPECT_TRUE(guard_kept());
    for (int n = 0; n < 4; ++n) {
      if (block[n] < layer_end) {
        EXPECT_EQ(m.byte(block[n]), (codes[n] & 0x80) | 0x13) << n;
      }
    }
    // The state changes don't depend on the map: even with no cell on the layer the object counts
    // as settled and its timer starts.
    EXPECT_EQ(m.byte(o + FLAGS111), 3);
    EXPECT_EQ(m.byte(o + HOLD_TIMER), 175);

    m.run(L::release_held_object);
    EXPECT_TRUE(guard_kept());
    for (int n = 0; n < 4; ++n) {
      if (block[n] < layer_end) {
        EXPECT_EQ(m.byte(block[n]), codes[n]) << n;
      }
    }
    EXPECT_EQ(m.queued_byte(QueuedRecord::path_flags), 1);
  }
}

TYPED_TEST(Holds, OtherModesSettleInState22AndReleaseWithoutAPathRestart) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  const u32 o = F::object;
  // Stubbing both routines makes a call to either show up in calls(), which has to stay empty
  // through settling and release.
  this->stub_all({L::start_object_path, L::tile_cell_address});
  this->set_byte(o + ObjectRecord::mode, 2);
  this->set_byte(o + ObjectRecord::side_flags, present_on_map);
  this->t.poison_registers();
  this->t.c.ebp = o;
  const CpuState before = this->t.c;
  this->run(L::settle_held_object);
  EXPECT_EQ(this->byte(o + ObjectRecord::state), 22);
  EXPECT_EQ(this->byte(o + HOLD_TIMER), 175);
  EXPECT_EQ(this->t.c.esi, before.esi);
  EXPECT_EQ(this->t.c.edi, before.edi);

  this->set_byte(o + FLAGS111, 1);
  this->set_byte(o + HELD_BY, 20);
  this->run(L::release_held_object);
  EXPECT_EQ(this->t.c.esi, Holds<L>::holder);
  EXPECT_EQ(this->byte(o + HELD_BY), 255);
  EXPECT_TRUE(this->calls().empty());

  // Not held (bit 1 alone): nothing changes.
  this->set_byte(o + FLAGS111, 2);
  // Release looks at bit 0 only, so an object with just the settled bit is left as it is.
  this->run(L::release_held_object);
  EXPECT_EQ(this->byte(o + FLAGS111), 2);
}

TYPED_TEST(Holds, ReleaseSkipsWaypointsTheObjectStandsOn) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  const u32 o = F::object;
  int starts = 0;
  // Carry set means the object already stands on the waypoint. The first two starts return it and
  // the third does not, which gives start, advance, start, advance, start.
  this->stub(L::start_object_path, {.body = [&starts](CpuState& c) { c.cf = ++starts < 3; }});
  this->stub(L::advance_path_waypoint, {.body = [](CpuState& c) { recomp::set_al(c, 1); }});
  this->set_byte(o + ObjectRecord::mode, 1);
  this->set_byte(o + ObjectRecord::side_flags, present_on_map);
  this->set_byte(o + FLAGS111, 1);
  this->set_byte(o + HELD_BY, 255);
  this->run(L::release_held_object);
  EXPECT_EQ(this->calls(), this->addresses({L::start_object_path, L::advance_path_waypoint, L::start_object_path,
                                            L::advance_path_waypoint, L::start_object_path}));
  EXPECT_EQ(this->queued_byte(QueuedRecord::path_flags), 1);

  // A path that ends (AL = 0) stops the restart.
  Holds<L> f;
  f.stub_carry(L::start_object_path, true);
  // The start stub returns carry every time, so AL = 0 is the only way out of the loop. Path flag
  // bit 0 stays clear because no start succeeded.
  f.stub(L::advance_path_waypoint, {.body = [](CpuState& c) { recomp::set_al(c, 0); }});
  f.set_byte(o + ObjectRecord::mode, 1);
  f.set_byte(o + ObjectRecord::side_flags, present_on_map);
  f.set_byte(o + FLAGS111, 1);
  f.set_byte(o + HELD_BY, 255);
  f.run(L::release_held_object);
  EXPECT_EQ(f.calls().size(), 2u);
  EXPECT_EQ(f.queued_byte(QueuedRecord::path_flags), 0);
}

// With 255 in HELD_BY there is no holder record to go to, so ESI keeps its value; a release with a
// holder leaves ESI on that holder.
TYPED_TEST(Holds, UnlinkWithoutAHolderChangesOnlyEax) {
  using L = TypeParam;
  const u32 o = UpdateFixture<L>::object;
  this->set_byte(o + HELD_BY, 255);
  this->set_byte(o + HOLDS, 7);
  this->t.c.esi = 0x5555;
  this->run(L::unlink_object);
  EXPECT_EQ(this->t.c.eax, 184u);
  EXPECT_EQ(this->t.c.esi, 0x5555u);
  EXPECT_EQ(this->byte(o + HOLDS), 7);
}

}  // namespace
}  // namespace kolv
