// Further paths of the hold routines, the halt, the waypoint drop and the
// group member step: the register results the callers see, the second axis
// of each distance test, and the fallback record of the Windows release.
#include <tuple>
#include <vector>

#include "holds_fixture.h"

namespace kolv {
namespace {

using testing::Holds;
using testing::UpdateFixture;

constexpr u32 HOLDS = 109, HELD_BY = 110, FLAGS111 = 111, HOLD_TIMER = 112;
constexpr u32 GROUP_ACTION = 58;
constexpr u32 SAVED_DIRECTION = 158, RESTORE_DELAY = 159;
constexpr u32 ALT_GRADE = 96;

// The waypoint nodes, 8 bytes apiece.
template <class L>
class UpdatePathsHolds : public Holds<L> {
 public:
  static constexpr u32 node(u32 n) { return 0x02030000 + 8 * n; }
};

TYPED_TEST_SUITE(UpdatePathsHolds, Releases);

// The group search stops at the first targetable member near on both axes
// and leaves its working registers; 48 is near on x but not on y.
TYPED_TEST(UpdatePathsHolds, GroupMemberSearchResultsAndTheStrictYLimit) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  using H = UpdatePathsHolds<L>;
  struct Member {
    u8 index;
    u8 side_flags;
    i16 dx, dy;
  };
  struct Case {
    const char* name;
    std::vector<Member> members;  // slots from the first; the rest are 255
    int found;                    // slot of the member found, -1 = none
    u16 last_distance;
  };
  const Case cases[] = {
      {"far on x, untargetable, then near", {{40, present_on_map, -49, 0}, {41, 0, 0, 0}, {42, present_on_map, 48, -47}},
       2, 47},
      {"48 below on y is not near", {{40, present_on_map, 0, -48}}, -1, 48},
      {"48 above on y is not near", {{40, present_on_map, -48, 48}}, -1, 48},
      {"47 on y is near", {{40, present_on_map, 0, 47}}, 0, 47},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    H f;
    f.set_word(F::object + ObjectRecord::x, 1000);
    f.set_word(F::object + ObjectRecord::y, 2000);
    f.set_byte(H::holder + ObjectRecord::group_index, 6);
    const u32 slots = f.group(6) + 19;
    for (u32 slot = 0; slot < 21; ++slot) f.set_byte(slots + slot, 255);
    for (u32 n = 0; n < k.members.size(); ++n) {
      const Member& m = k.members[n];
      const u32 r = ReleaseHarness<L>::record(m.index + 1);
      f.set_byte(slots + n, m.index);
      f.set_byte(r + ObjectRecord::side_flags, m.side_flags);
      f.set_word(r + ObjectRecord::x, static_cast<u16>(1000 + m.dx));
      f.set_word(r + ObjectRecord::y, static_cast<u16>(2000 + m.dy));
    }
    f.t.c.esi = H::holder;
    f.run(L::find_group_member_near_object);
    EXPECT_EQ(f.t.c.cf, k.found >= 0 ? 1 : 0);
    EXPECT_EQ(f.t.c.ebx & 0xFFFF, 1000u);
    EXPECT_EQ(f.t.c.edx & 0xFFFF, 2000u);
    EXPECT_EQ(f.t.c.edi & 0xFFFF, k.last_distance);
    if (k.found >= 0) {
      const u8 index = k.members[k.found].index;
      EXPECT_EQ(f.t.c.eax, ReleaseHarness<L>::record(index + 1));
      EXPECT_EQ(f.t.c.esi, slots + k.found + 1);
    } else {
      EXPECT_EQ(f.t.c.esi, slots + 21);
      EXPECT_EQ(f.t.c.ecx, 0u);
    }
  }
}

// A held object's check leaves the holder's record in ESI.
TYPED_TEST(UpdatePathsHolds, HeldObjectCheckFindsTheHolderByItsIndex) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  using H = UpdatePathsHolds<L>;
  this->stub(L::release_held_object);
  this->set_byte(F::object + FLAGS111, 1);
  this->set_byte(F::object + HELD_BY, 20);
  this->set_byte(F::object + HOLD_TIMER, 3);
  this->set_byte(H::holder + ObjectRecord::mode, 1);
  this->set_byte(H::holder + ObjectRecord::side_flags, present_on_map);
  this->t.c.esi = 0x5555;
  this->run(L::check_held_object);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.esi, H::holder);
  EXPECT_EQ(this->byte(F::object + HOLD_TIMER), 2);
  EXPECT_TRUE(this->calls().empty());
}

// The link entries turn the target's address into its index by a 16-by-8
// division: quotient into the holder's +109, remainder in AH.
TYPED_TEST(UpdatePathsHolds, LinkEntriesStoreTheTargetsIndex) {
  using L = TypeParam;
  using H = UpdatePathsHolds<L>;
  struct Case {
    u32 esi;
    u8 index, remainder;
  };
  const Case cases[] = {{H::target, 30, 0}, {ReleaseHarness<L>::record(1), 0, 0},
                        {ReleaseHarness<L>::record(240), 239, 0}, {H::target + 5, 30, 5}};
  for (const recomp::Routine entry : {L::link_held_target, L::link_forced_target}) {
    for (const Case& k : cases) {
      H f;
      f.set_byte(H::holder + HOLDS, 255);
      f.t.c.ebp = H::holder;
      f.t.c.esi = k.esi;
      f.t.c.cf = true;
      f.run(entry);
      SCOPED_TRACE(::testing::Message() << std::hex << entry.address << " " << k.esi);
      EXPECT_EQ(f.byte(H::holder + HOLDS), k.index);
      EXPECT_EQ(f.t.c.esi, k.esi - L::object_table);
      EXPECT_EQ(f.t.c.eax & 0xFF, k.index);
      EXPECT_EQ(f.t.c.eax >> 8 & 0xFF, k.remainder);
      EXPECT_EQ(f.t.c.ebx & 0xFF, 184u);
      EXPECT_FALSE(f.t.c.cf);
      EXPECT_EQ(f.t.c.ebp, H::holder);
    }
  }
}

// Off the grid, the corner on y follows the holder's y the way the corner on
// x follows its x: the next multiple of 16 when the rounded one is greater.
TYPED_TEST(UpdatePathsHolds, TargetOffTheGridOnYWalksToTheSpotOnTheHoldersSide) {
  using L = TypeParam;
  using H = UpdatePathsHolds<L>;
  struct Case {
    u16 holder_y;
    u16 waypoint_y;
    u32 first_row;
  };
  // Target at (71, 58): x - 7 = 64, y - 4 = 54, off the grid by 6.
  for (const Case& k : {Case{30, 76, 4}, Case{47, 76, 4}, Case{48, 60, 3}, Case{60, 60, 3}}) {
    H f;
    f.hold_scene(71, 58, 100, k.holder_y);
    // The rows just outside the block are ruled out but not tested.
    for (const u32 column : {4u, 5u}) {
      f.set_byte(H::cell(column, k.first_row - 1), 7);
      f.set_byte(H::cell(column, k.first_row + 2), 7);
    }
    f.set_byte(H::terrain_table + 7, 255);
    f.run(L::force_hold_target_object);
    SCOPED_TRACE(k.holder_y);
    EXPECT_EQ(f.t.c.cf, 0);
    ASSERT_EQ(f.calls(), f.addresses({L::claim_cell_entry_clearing_mode, L::start_object_path}));
    const auto claim = f.calls_of(L::claim_cell_entry_clearing_mode)[0];
    EXPECT_EQ(claim.eax & 0xFFFF, 79u);
    EXPECT_EQ(claim.ebx & 0xFFFF, k.waypoint_y);
    EXPECT_EQ(f.get(L::scratch_word), 6);
    EXPECT_EQ(f.byte(H::holder + HOLDS), 30);
  }
}

// The main entry of the hold starts the target's path under the caller's
// group record; only the forced hold swaps it.
TYPED_TEST(UpdatePathsHolds, HoldOfAMarkedTargetKeepsTheGroupRecordWhileTheTargetStarts) {
  using L = TypeParam;
  using H = UpdatePathsHolds<L>;
  this->hold_scene(75, 52, 30, 60);
  const u32 marker = L::marker_list + 20;
  this->set_dword(marker, H::target);
  this->put(L::hold_target_slot, marker);
  this->put(L::link_session_flag, 1);  // no null-target test
  this->set_byte(H::target_queued + QueuedRecord::path_flags, 2);
  put(this->t.c, L::current_group_record, 0x2222u);
  u32 seen = 0;
  this->stub(L::claim_cell_entry_clearing_mode,
             {.body = [&seen](CpuState& c) { seen = get(c, L::current_group_record); }});
  this->stub_carry(L::drop_waypoints_near_object, false);
  this->run(L::hold_target_object);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(seen, 0x2222u);
  EXPECT_EQ(this->get(L::current_group_record), 0x2222u);
  EXPECT_EQ(this->calls_of(L::claim_cell_entry_clearing_mode)[0].eax & 0xFFFF, 95u);
  EXPECT_EQ(this->byte(H::target_queued + QueuedRecord::path_flags), 1);
  EXPECT_EQ(this->byte(H::target + FLAGS111), 1);
  EXPECT_EQ(this->byte(H::target + HELD_BY), 20);
  EXPECT_EQ(this->byte(H::holder + HOLDS), 30);
}

// Outside link play a null target ends the hold at the pointer test: no
// placement, nothing linked.
TYPED_TEST(UpdatePathsHolds, NullMarkedTargetIsNotHeld) {
  using L = TypeParam;
  using H = UpdatePathsHolds<L>;
  this->hold_scene(75, 52, 30, 60);
  const u32 marker = L::marker_list + 20;
  this->set_dword(marker, 0);
  this->put(L::hold_target_slot, marker);
  this->put(L::link_session_flag, 0);
  this->stub_carry(L::drop_waypoints_near_object, false);
  this->set_byte(H::holder + HOLDS, 255);
  this->put(L::scratch_word, 0x7777);
  this->t.c.cf = true;
  this->run(L::hold_target_object);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->calls(), this->addresses({L::drop_waypoints_near_object}));
  EXPECT_EQ(this->byte(H::holder + HOLDS), 255);
  EXPECT_EQ(this->get(L::scratch_word), 0x7777);
}

// Settling a mode-1 object leaves the base cell in ESI and the queued
// record in EDI.
TYPED_TEST(UpdatePathsHolds, SettleLeavesTheBaseCellAndTheRecord) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  using H = UpdatePathsHolds<L>;
  this->set_word(F::object + ObjectRecord::x, 100);
  this->set_word(F::object + ObjectRecord::y, 60);
  this->set_byte(F::object + ObjectRecord::mode, 1);
  this->t.c.esi = 0x5555;
  this->run(L::settle_held_object);
  EXPECT_EQ(this->t.c.esi, H::cell(6, 3));
  EXPECT_EQ(this->t.c.edi, F::queued);
  EXPECT_EQ(this->byte(H::cell(6, 3)), 0x13);
  EXPECT_EQ(this->byte(H::cell(7, 4)), 0x13);
  EXPECT_EQ(this->byte(H::cell(8, 3)), 0);
}

// An unusable spot links nothing and leaves the grid remainder behind.
TYPED_TEST(UpdatePathsHolds, UnusableSpotKeepsTheGridRemainder) {
  using L = TypeParam;
  using H = UpdatePathsHolds<L>;
  this->hold_scene(75, 52, 30, 60);
  this->set_byte(H::cell(6, 4), 0x80 | 9);  // the last cell of the block at column 5, row 3
  this->set_byte(H::terrain_table + 9, 255);
  this->put(L::scratch_word, 0x7777);
  this->set_byte(H::holder + HOLDS, 255);
  this->run(L::force_hold_target_object);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::scratch_word), 4);
  EXPECT_EQ(this->byte(H::target + FLAGS111), 0);
  EXPECT_EQ(this->byte(H::holder + HOLDS), 255);
}

// Waypoints: the y test is the second test and measures the same way; a
// node below the second object on x counts by its absolute difference.
TYPED_TEST(UpdatePathsHolds, WaypointDropMeasuresBothAxesBothWays) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  using H = UpdatePathsHolds<L>;
  struct Case {
    const char* name;
    u16 x, y;  // the node, position + 8 form; the second object at (70, 70)
    bool near;
  };
  const Case cases[] = {
      {"x near, 33 below on y", 78, 45, false},
      {"x near, 33 above on y", 78, 111, false},
      {"32 below on x", 46, 78, true},
      {"33 below on x", 45, 78, false},
      {"32 below on both", 46, 46, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    H f;
    f.stub_all({L::release_object_paths, L::halt_object_if_group_moving});
    f.stub(L::advance_path_waypoint, {.body = [](CpuState& c) {
             recomp::wr32(c, F::object + ObjectRecord::own_path, 0);
             recomp::set_al(c, 0);
           }});
    f.set_word(H::target + ObjectRecord::x, 70);
    f.set_word(H::target + ObjectRecord::y, 70);
    f.set_byte(H::target + ObjectRecord::mode, 2);
    f.set_word(H::node(0), k.x);
    f.set_word(H::node(0) + 2, k.y);
    f.set_dword(F::object + ObjectRecord::own_path, H::node(0));
    f.t.c.esi = H::target;
    f.run(L::drop_waypoints_near_object);
    EXPECT_EQ(f.t.c.cf, k.near ? 1 : 0);
    EXPECT_EQ(f.calls_of(L::advance_path_waypoint).size(), k.near ? 1u : 0u);
    EXPECT_EQ(f.word(H::node(0)), k.near ? 8 : k.x);
  }
}

// The group halt takes its record from an 8-by-8 multiply: nothing of the
// caller's EAX stays in it.
TYPED_TEST(UpdatePathsHolds, GroupHaltRecordIgnoresTheCallersEax) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  for (const u8 index : {0, 239}) {
    UpdatePathsHolds<L> f;
    f.stub(L::halt_object_in_place);
    f.set_byte(F::object + ObjectRecord::group_index, index);
    f.set_byte(f.group(index) + GROUP_ACTION, 1);
    f.t.c.eax = 0xDEADBEEFu;
    f.run(L::halt_object_if_group_moving);
    EXPECT_EQ(f.t.c.eax, f.group(index)) << int(index);
    const auto halts = f.calls_of(L::halt_object_in_place);
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].eax, f.group(index));
  }
}

// Unlinking a held object gives EAX = 184 x the holder's index and the
// holder's record in ESI.
TYPED_TEST(UpdatePathsHolds, UnlinkWithAHolderReturnsItsRecordAndOffset) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  using H = UpdatePathsHolds<L>;
  this->set_byte(F::object + HELD_BY, 20);
  this->set_byte(F::object + HOLDS, 7);
  this->t.c.eax = 0xFFFFFFFFu;
  this->run(L::unlink_object);
  EXPECT_EQ(this->t.c.eax, 184u * 20);
  EXPECT_EQ(this->t.c.esi, H::holder);
  EXPECT_EQ(this->byte(F::object + HELD_BY), 255);
  EXPECT_EQ(this->byte(F::object + HOLDS), 255);
}

// Releasing a mode-1 object: cells go back only when the record says they
// are held, and the path restarts only for an object on the map.
TYPED_TEST(UpdatePathsHolds, ReleaseOfAModeOneObjectByItsFlags) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 path_flags, side_flags;
    bool restored, restarted;
  };
  const Case cases[] = {
      {"cells not held", 0, present_on_map, false, true},
      {"off the map", 4, 0, true, false},
      {"neither", 0, 0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UpdatePathsHolds<L> f;
    const u32 o = F::object;
    f.stub_carry(L::start_object_path, false);
    f.set_word(o + ObjectRecord::x, 40);
    f.set_word(o + ObjectRecord::y, 40);
    f.set_byte(o + ObjectRecord::mode, 1);
    f.set_byte(o + ObjectRecord::side_flags, k.side_flags);
    f.set_byte(o + FLAGS111, 3);
    f.set_byte(o + HELD_BY, 255);
    f.set_queued_byte(QueuedRecord::path_flags, k.path_flags | 2);
    f.set_word(F::queued + 28, 0x0201);
    f.set_word(F::queued + 30, 0x0403);
    const u32 cells[] = {UpdatePathsHolds<L>::cell(2, 2), UpdatePathsHolds<L>::cell(2, 3)};
    f.set_word(cells[0], 0x9393);
    f.set_word(cells[1], 0x1313);
    f.run(L::release_held_object);
    EXPECT_EQ(f.byte(o + FLAGS111), 0);
    EXPECT_EQ(f.word(cells[0]), k.restored ? 0x8281 : 0x9393);
    EXPECT_EQ(f.word(cells[1]), k.restored ? 0x0403 : 0x1313);
    EXPECT_EQ(f.calls_of(L::start_object_path).size(), k.restarted ? 1u : 0u);
    // Bit 2 is cleared with the restore; bits 0 and 1 change with a started move.
    EXPECT_EQ(f.queued_byte(QueuedRecord::path_flags), k.restarted ? 1 : 2);
  }
}

// A direction delay of 0x81 drops to 0x80, which is negative: clipped to 0
// with nothing restored; 0x80 drops to 0x7F and waits.
TYPED_TEST(UpdatePathsHolds, DirectionDelayFromTheNegativeEdge) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  for (const auto& [before, after] : {std::pair<u8, u8>{0x81, 0}, {0x80, 0x7F}, {0xFF, 0}}) {
    UpdatePathsHolds<L> f;
    f.put(L::direction_hold_flag, 0);
    f.set_byte(F::object + ObjectRecord::direction, 2);
    f.set_byte(F::object + SAVED_DIRECTION, 5);
    f.set_byte(F::object + RESTORE_DELAY, before);
    f.t.c.eax = 0x24681357u;
    f.run(L::count_down_direction_restore);
    EXPECT_EQ(f.byte(F::object + RESTORE_DELAY), after) << int(before);
    EXPECT_EQ(f.byte(F::object + ObjectRecord::direction), 2) << int(before);
    EXPECT_EQ(f.byte(F::object + SAVED_DIRECTION), 5) << int(before);
    EXPECT_EQ(f.t.c.eax, 0x24681357u);
  }
}

// The first part of the extra handler call on its own.
TYPED_TEST(UpdatePathsHolds, GradeLoadKeepsTheOwnGradeAside) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  this->set_object_byte(ObjectField::grade_flags, 0xC3);
  this->set_queued_byte(ALT_GRADE, 0x47);
  this->t.c.eax = 0x11223300u;
  this->run(L::load_grade_from_queued_record);
  EXPECT_EQ(this->get(L::saved_grade_byte), 0xC3);
  EXPECT_EQ(this->object_byte(ObjectField::grade_flags), 0x47);
  EXPECT_EQ(this->t.c.eax & 0xFF, 0x47u);
  EXPECT_EQ(this->t.c.edi, F::queued);
}

// The Windows copies work on the fallback record for a queued-record
// pointer of 0 or -1.
TEST(UpdatePathsHoldsWin, MissingQueuedRecordsAreTheFallbackRecord) {
  using L = Win;
  using F = UpdateFixture<L>;
  using H = UpdatePathsHolds<L>;
  const u32 fallback = L::fallback_queued_record;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pointer);
    {  // The grade load.
      H f;
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.set_byte(fallback + ALT_GRADE, 0x35);
      f.run(L::load_grade_from_queued_record);
      EXPECT_EQ(f.t.c.edi, fallback);
      EXPECT_EQ(f.object_byte(ObjectField::grade_flags), 0x35);
    }
    {  // Settling and releasing a mode-1 object.
      H f;
      const u32 o = F::object;
      f.stub_carry(L::start_object_path, false);
      f.set_dword(o + ObjectRecord::queued_record, pointer);
      f.set_word(o + ObjectRecord::x, 40);
      f.set_word(o + ObjectRecord::y, 40);
      f.set_byte(o + ObjectRecord::mode, 1);
      f.set_byte(o + ObjectRecord::side_flags, present_on_map);
      f.set_byte(o + FLAGS111, 1);
      f.set_byte(o + HELD_BY, 255);
      f.set_byte(H::cell(2, 2), 0x85);
      f.run(L::settle_held_object);
      EXPECT_EQ(f.t.c.edi, fallback);
      EXPECT_EQ(f.byte(fallback + 28), 0x05);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::path_flags), 4);
      EXPECT_EQ(f.byte(H::cell(2, 2)), 0x93);
      f.set_byte(fallback + QueuedRecord::path_flags, 4 | 2);
      f.run(L::release_held_object);
      EXPECT_EQ(f.byte(H::cell(2, 2)), 0x85);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::path_flags), 1);
    }
    {  // Waypoints dropped against a mode-1 object.
      H f;
      f.stub_all({L::release_object_paths, L::halt_object_if_group_moving});
      f.stub(L::advance_path_waypoint, {.body = [](CpuState& c) { recomp::set_al(c, 0); }});
      f.set_dword(F::object + ObjectRecord::queued_record, pointer);
      f.set_byte(fallback + QueuedRecord::path_flags, 3);
      f.set_word(H::target + ObjectRecord::x, 70);
      f.set_word(H::target + ObjectRecord::y, 70);
      f.set_byte(H::target + ObjectRecord::mode, 1);
      f.set_word(H::node(0), 78);
      f.set_word(H::node(0) + 2, 78);
      f.set_dword(F::object + ObjectRecord::own_path, H::node(0));
      f.t.c.esi = H::target;
      f.run(L::drop_waypoints_near_object);
      EXPECT_EQ(f.t.c.cf, 1);
      EXPECT_EQ(f.t.c.edi, fallback);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::path_flags), 2);
      EXPECT_EQ(f.get(L::arrival_flag), 1);
    }
    {  // A target walking to its spot.
      H f;
      f.hold_scene(75, 52, 30, 60);
      f.set_dword(H::target + ObjectRecord::queued_record, pointer);
      f.set_byte(fallback + QueuedRecord::path_flags, 2 | 4);
      f.run(L::force_hold_target_object);
      EXPECT_EQ(f.byte(fallback + QueuedRecord::path_flags), 1 | 4);
      EXPECT_EQ(f.byte(H::target + FLAGS111), 1);
    }
  }
}

// The contest compares the queued grades signed and leaves its operands:
// a lower grade returns with the unsigned comparison in the carry.
TEST(UpdatePathsHoldsDos, ContestResultsWhenTheHolderGivesWay) {
  using H = UpdatePathsHolds<Dos>;
  struct Case {
    u8 own, other;
    bool forced;
    u8 cf;
  };
  const Case cases[] = {{4, 5, false, 1}, {0x80, 5, false, 0}, {5, 0x80, true, 0}, {0x10, 0xF0, true, 0}};
  for (const Case& k : cases) {
    H f;
    f.hold_scene(71, 52, 30, 60);
    f.stub(Dos::settle_held_object, {.body = [](CpuState& c) { c.cf = false; }});
    f.set_dword(H::holder + ObjectRecord::queued_record, UpdateFixture<Dos>::queued);
    f.set_queued_byte(7, k.own);
    f.set_byte(H::target_queued + 7, k.other);
    f.t.c.cf = !k.cf;
    f.run(Dos::contest_target_hold);
    SCOPED_TRACE(::testing::Message() << int(k.own) << " against " << int(k.other));
    EXPECT_EQ(f.calls_of(Dos::settle_held_object).size(), k.forced ? 1u : 0u);
    EXPECT_EQ(f.byte(H::holder + HOLDS), k.forced ? 30 : 0);
    if (!k.forced) {
      EXPECT_EQ(f.t.c.cf, k.cf);
      EXPECT_EQ(f.t.c.ebx & 0xFF, k.own);
      EXPECT_EQ(f.t.c.eax, H::target_queued);
    }
  }
}

// The cleared item's registers: its code in AL, its row in EBX, its cell in
// ESI; the item below the object on x counts by the absolute difference,
// and a second call finds the next marked item.
TEST(UpdatePathsMarkedItemDos, ClearedItemRegistersAndASecondCall) {
  UpdateFixture<Dos> f;
  const u32 base = Dos::map_item_records;
  for (u32 n = 0; n < 200; ++n) f.set_word(base + 40 * n, 0xFFFF);
  f.set_word(UpdateFixture<Dos>::object + ObjectRecord::x, 100);
  f.set_word(UpdateFixture<Dos>::object + ObjectRecord::y, 50);
  struct Item {
    u16 x, y;
    u8 code;
  };
  const Item items[] = {{75, 58, 0x41}, {76, 70, 0x42}, {90, 40, 0x43}};  // 25 below: not near; 24 below: near
  for (u32 n = 0; n < 3; ++n) {
    f.set_word(base + 40 * n, items[n].x);
    f.set_word(base + 40 * n + 2, items[n].y);
    f.set_byte(base + 40 * n + 13, 0x80);
    f.set_byte(base + 40 * n + 20, items[n].code);
  }
  for (const u32 n : {1u, 2u}) {
    SCOPED_TRACE(n);
    f.run(Dos::clear_marked_map_item_near_object);
    const u32 cell = Dos::tile_map + (items[n].y >> 4) * 128 + (items[n].x >> 4);
    EXPECT_EQ(f.word(base + 40 * n), 0xFFFF);
    EXPECT_EQ(f.byte(cell + 0x4000), items[n].code);
    EXPECT_EQ(f.t.c.eax & 0xFF, items[n].code);
    EXPECT_EQ(f.t.c.ebx, items[n].y & 0xFFF0u);
    EXPECT_EQ(f.t.c.esi, cell);
    EXPECT_EQ(f.t.c.edi, base + 40 * n);
    EXPECT_EQ(f.t.c.ecx, 200 - n);
  }
  EXPECT_EQ(f.word(base), 75);  // never near
  // Nothing left: AX, BX and EDI as the search set them up.
  f.run(Dos::clear_marked_map_item_near_object);
  EXPECT_EQ(f.t.c.eax & 0xFFFF, 100u);
  EXPECT_EQ(f.t.c.ebx & 0xFFFF, 58u);
  EXPECT_EQ(f.t.c.edi, 24u);
  EXPECT_EQ(f.t.c.ecx, 0u);
}

}  // namespace
}  // namespace kolv
