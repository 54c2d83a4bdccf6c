// Special terrain handlers on their less common ways: the modes that may
// pick a bonus up, the last member slot of the bonus sharing, and the
// Windows release's default record behind a missing queued record.
#include <vector>

#include "machine.h"
#include "object_actions/group_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

using testing::addresses;
namespace kept = recomp::testing::kept_registers;

inline constexpr u32 item_cell = 0x30000000;
inline constexpr u32 structure = 0x30002000;
inline constexpr u16 object_x = 700;
inline constexpr u16 object_y = 300;

// Carries the list of releases for the typed tests, which build their own machines instead of
// using the fixture's, so that no case sees the memory of another.
template <class L>
class StatePathsTerrain : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsTerrain, Releases);

// Object 1 in group 3 (no points yet) with a small bonus item on its spot.
template <class L>
struct Pickup : testing::Machine<L> {
  // The object's address is a constant of the type, so the constructor and the tests share it
  // without an instance.
  static constexpr u32 o = ReleaseHarness<L>::record(1);
  explicit Pickup(u8 mode) {
    this->set_word(o + ObjectRecord::x, object_x);
    this->set_word(o + ObjectRecord::y, object_y);
    this->set_byte(o + ObjectRecord::mode, mode);
    this->set_byte(o + ObjectRecord::group_index, 3);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map);
    this->t.c.ebp = o;
    // The sum is always 0, so the group never refuses the bonus and the mode alone decides.
    this->stub(L::sum_group_member_values, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0; }));
    this->stub(L::share_bonus_among_group, keeping(kept::all));
    this->stub(L::map_point_to_cell,
               keeping(kept::all & ~(kept::eax | kept::ebx | kept::esi), [](CpuState& c) { c.esi = item_cell; }));
    // At (703, 297) the item is 3 away on each axis, well within the reach of 15, so a refusal
    // can't come from the distance.
    this->set_word(item() + MapItem::x, object_x + 3);
    this->set_word(item() + MapItem::y, object_y - 3);
    this->set_dword(item() + MapItem::descriptor, L::bonus_item_descriptor_small);
    // The top bit must be set for an item to be picked up at all.
    this->set_byte(item() + MapItem::flags, 0x80);
    this->set_byte(item() + 20, 0x33);
  }
  static constexpr u32 item() { return map_item_record<L>(199); }  // the last slot
};

TYPED_TEST(StatePathsTerrain, OnlyModes0And15And16TakeTheBonusAndTheLastSlotIsWalked) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    bool taken;
  };
  // 14 and 17 lie right beside the accepted pair 15 and 16, so a range that is one too wide shows
  // up here.
  for (const Case& k : {Case{15, true}, Case{16, true}, Case{0, true}, Case{2, false}, Case{14, false},
                        Case{17, false}, Case{255, false}}) {
    Pickup<L> h(k.mode);
    // EAX and ESI are set as the tile update passes them: the terrain value, and that value less
    // 100.
    h.t.c.eax = 104;
    h.t.c.esi = 4;
    h.t.c.ebx = 0x4444;
    h.run(L::pick_up_bonus_item);
    EXPECT_EQ(h.word(Pickup<L>::item()) == free_map_item, k.taken) << int(k.mode);
    EXPECT_EQ(h.t.c.eax & 0xFF, 0u) << int(k.mode);
    EXPECT_FALSE(h.t.c.cf) << int(k.mode);
    // A refused mode returns before the group's points are summed, so its list of calls is empty.
    EXPECT_EQ(h.calls(), k.taken ? addresses({L::sum_group_member_values, L::share_bonus_among_group,
                                              L::map_point_to_cell})
                                 : std::vector<u32>{})
        << int(k.mode);
    // A taken item leaves its byte from + 20 here. For a refused one the memory still reads 0.
    EXPECT_EQ(h.byte(item_cell + 0x4000), k.taken ? 0x33 : 0) << int(k.mode);
  }
}

// The sharing walks exactly the 21 member slots: the last one gets its
// share, the byte after it is no member.
TYPED_TEST(StatePathsTerrain, BonusSharingEndsWithTheTwentyFirstSlot) {
  using L = TypeParam;
  testing::Machine<L> h;
  h.stub(L::announce_bonus_pickup, keeping(kept::all));
  const u32 g = h.group(3);
  for (u32 i = 0; i < 21; ++i) h.set_byte(g + GroupRecord::first_member + i, 255);
  // The count says 3 although only two slots are filled. The share comes from this field: 20 / 3
  // is 6 with a remainder of 2, where two members would have got 10 each.
  h.set_byte(g + GroupRecord::member_count, 3);
  h.set_byte(g + GroupRecord::first_member + 0, 10);
  h.set_byte(g + GroupRecord::first_member + 20, 11);
  // A valid object number right behind the slots: a walk that goes one step too far would give
  // object 12 points.
  h.set_byte(g + GroupRecord::first_member + 21, 12);  // the next field
  const u32 o = h.record(1);
  h.set_byte(o + ObjectRecord::group_index, 3);
  h.t.c.ebp = o;
  h.t.c.edi = L::bonus_item_descriptor_large;
  h.run(L::share_bonus_among_group);
  EXPECT_EQ(h.byte(object_record<L>(10) + ObjectRecord::group_value), 8);  // 6 and the remainder 2
  EXPECT_EQ(h.byte(object_record<L>(11) + ObjectRecord::group_value), 6);
  EXPECT_EQ(h.byte(object_record<L>(12) + ObjectRecord::group_value), 0);
  EXPECT_EQ(h.calls(), addresses({L::announce_bonus_pickup}));
}

// Windows: a queued record of 0 or -1 is read through the default record.
TEST(StatePathsTerrainWin, TheCornerTileReadsTheDefaultRecordForAMissingQueuedRecord) {
  using L = Win;
  struct Case {
    u32 queued_record;
    u16 from, to;
    bool tested;
  };
  // Both values that mean "no record" are tried with equal and with different words. 5 and 5 stop
  // the handler before the structure test; 5 and 6, or 0 and 9, let it go on.
  for (const Case& k : {Case{0, 5, 5, false}, Case{0xFFFFFFFF, 5, 5, false}, Case{0, 5, 6, true},
                        Case{0xFFFFFFFF, 0, 9, true}}) {
    testing::Machine<L> h;
    const u32 o = h.record(1);
    h.set_word(o + ObjectRecord::x, object_x);
    h.set_word(o + ObjectRecord::y, object_y);
    h.set_byte(o + ObjectRecord::mode, 1);
    h.set_dword(o + ObjectRecord::queued_record, k.queued_record);
    h.set_word(L::default_queued_record + 8, k.from);
    h.set_word(L::default_queued_record + 10, k.to);
    // 0 means that the structure is idle, so it can be entered once the words differ.
    h.set_dword(structure + 34, 0);
    put(h.t.c, L::found_record, structure);
    // The carry always reports a structure, so the queued words alone decide, and the test and the
    // entry are expected together.
    h.stub(L::is_type_zero_structure_at_point, keeping(kept::none, [](CpuState& c) { c.cf = 1; }));
    h.stub(L::enter_structure_at_object_cell, keeping(kept::none));
    h.t.c.ebp = o;
    h.t.c.eax = 110;
    h.t.c.esi = 10;
    h.run(L::enter_structure_corner_tile);
    EXPECT_EQ(h.calls_of(L::is_type_zero_structure_at_point).size(), k.tested ? 1u : 0u)
        << std::hex << k.queued_record << " " << k.from << "/" << k.to;
    EXPECT_EQ(h.calls_of(L::enter_structure_at_object_cell).size(), k.tested ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kolv
