// A new own path that starts on a structure, and the area check's
// announcement.
#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// Checks two routines that add a waypoint below a structure when a new path starts on one, and a
// third that announces a group event for a clear point. The structure searches, the push and the
// announcement are stubs, so the tests look at which of them is called, with what registers, and
// what comes back in carry. The fixture starts with every search missing and every push
// succeeding; a case then replaces the stubs it needs. The structure itself is only a fixed
// address whose type byte is filled in.
inline constexpr u32 structure = 0x22000000;

template <class L>
class StructureWaypoints : public Movement<L> {
 public:
  // The push clears carry for success and is declared to keep no registers, so the routines have
  // to restore their caller's registers themselves. The marker 0x5151 in the hit record shows
  // whether a search replaced it.
  StructureWaypoints() {
    this->stub(L::push_object_path_point, {.body = [](CpuState& c) { c.cf = false; }, .kept = none});
    this->stub_carry(L::find_structure_at_point, false);
    this->stub_carry(L::find_any_structure_at_point, false);
    this->stub_carry(L::find_flagged_area_at_point, false);
    this->stub(L::announce_group_event, keeping(none));
    put(this->t.c, L::structure_hit_record, 0x5151);
  }
  // A search that finds a structure of type `type_index` at (sx, sy).
  void structure_at(recomp::Routine search, u8 type_index, u16 sx, u16 sy) {
    // The type index is read from offset 4 of the record. A hit is reported in three places at
    // once: the record in a global, the structure's point in AX and BX, and carry set.
    this->set_byte(structure + 4, type_index);
    this->stub(search, {.body = [sx, sy](CpuState& c) {
                          put(c, L::structure_hit_record, structure);
                          recomp::set_ax(c, sx);
                          recomp::set_bx(c, sy);
                          c.cf = true;
                        },
                        .kept = ebp});
  }
};
TYPED_TEST_SUITE(StructureWaypoints, Releases);

// The typed routine uses its own search and accepts type index 0 for either kind tried; the other
// accepts any type but acts only for kind 36. Unlike the variants tested with the path's advance,
// neither compares the object's height with the new point.
TYPED_TEST(StructureWaypoints, AWaypointOnAStructureGetsOneBelowIt) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    bool typed_hit, any_hit;
    u8 type_index, kind;
    bool full_pool;
    bool pushed;
  };
  const Case cases[] = {
      {L::push_point_below_structure, false, true, 0, 36, false, false},  // on no structure
      {L::push_point_below_structure, true, true, 0, 12, false, true},
      {L::push_point_below_structure, true, true, 1, 36, false, false},  // only type index 0
      {L::push_point_below_structure, true, true, 0, 12, true, true},    // no free node
      {L::push_point_below_any_structure, true, true, 1, 36, false, true},
      {L::push_point_below_any_structure, true, false, 0, 36, false, false},
      {L::push_point_below_any_structure, true, true, 0, 35, false, false},  // kind 36 only
      {L::push_point_below_any_structure, false, true, 0, 36, true, true},
  };
  for (const Case& k : cases) {
    StructureWaypoints<L> h;
    // The object stands below the structure's point already: pushed all the same.
    h.place(700, 900);
    if (k.typed_hit) h.structure_at(L::find_structure_at_point, k.type_index, 700, 320);
    if (k.any_hit) h.structure_at(L::find_any_structure_at_point, k.type_index, 700, 320);
    // With no free node the push is still attempted; only its carry differs.
    if (k.full_pool) h.stub(L::push_object_path_point, {.body = [](CpuState& c) { c.cf = true; }, .kept = none});
    h.set_field(ObjectRecord::kind, k.kind);
    h.set_dword(h.object() + ObjectRecord::own_path, h.make_path({{40, {690, 250}}, {41, {10, 10}}}));
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(k.routine);
    h.expect_registers_kept(before);
    const auto pushes = h.calls_of(L::push_object_path_point);
    ASSERT_EQ(pushes.size(), k.pushed ? 1u : 0u) << std::hex << k.routine.address;
    if (k.pushed) {
      EXPECT_EQ(pushes[0].eax & 0xFFFF, 700u);
      // The new point keeps the structure's x and lies 64 below its y: 320 + 64 = 384.
      EXPECT_EQ(pushes[0].ebx & 0xFFFF, 384u);
      EXPECT_EQ(pushes[0].ebp, h.object());
      // Carry from the push is passed on to the caller, so a full pool can be told from success.
      EXPECT_EQ(h.t.c.cf, k.full_pool);
    }
    if (k.routine.address == L::push_point_below_structure.address) {
      const auto searches = h.calls_of(L::find_structure_at_point);
      ASSERT_EQ(searches.size(), 1u);
      // make_path takes (690, 250) and the node holds 8 more on each axis. The search uses the
      // first node's stored values as they are, not the object's position.
      EXPECT_EQ(searches[0].eax & 0xFFFF, 698u);  // the node's stored point
      EXPECT_EQ(searches[0].ebx & 0xFFFF, 258u);
      EXPECT_EQ(h.calls_of(L::find_any_structure_at_point).size(), 0u);
      // The hit record is left as the search set it.
      EXPECT_EQ(h.get(L::structure_hit_record), k.typed_hit ? structure : 0x5151u);
    } else {
      // The kind is checked before searching, so for another kind the search is not even called.
      EXPECT_EQ(h.calls_of(L::find_any_structure_at_point).size(), k.kind == 36 ? 1u : 0u);
      EXPECT_EQ(h.calls_of(L::find_structure_at_point).size(), 0u);
    }
  }
}

// Both searches must miss before the event is announced. The structure search runs first, and a
// hit there skips the area search.
TYPED_TEST(StructureWaypoints, OnlyAClearPointIsAnnounced) {
  using L = TypeParam;
  struct Case {
    bool structure, flagged_area, announced;
  };
  const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
  for (const Case& k : cases) {
    StructureWaypoints<L> h;
    if (k.structure) h.structure_at(L::find_any_structure_at_point, 3, 1, 2);
    h.stub_carry(L::find_flagged_area_at_point, k.flagged_area);
    // The point comes from two globals, not from the object, and is passed on in AX and BX.
    put(h.t.c, L::area_check_point_x, 0x345);
    put(h.t.c, L::area_check_point_y, 0x678);
    h.run(L::announce_if_point_clear);
    const auto searches = h.calls_of(L::find_any_structure_at_point);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].eax & 0xFFFF, 0x345u);
    EXPECT_EQ(searches[0].ebx & 0xFFFF, 0x678u);
    EXPECT_EQ(h.calls_of(L::find_flagged_area_at_point).size(), k.structure ? 0u : 1u);
    const auto announced = h.calls_of(L::announce_group_event);
    ASSERT_EQ(announced.size(), k.announced ? 1u : 0u);
    if (k.announced) {
      EXPECT_EQ(announced[0].ebp, h.object());
    }
  }
}

}  // namespace
}  // namespace kolv
