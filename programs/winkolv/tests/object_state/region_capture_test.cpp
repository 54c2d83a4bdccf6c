// An object on a region's marker taking the region for its side.
#include <vector>

#include "machine.h"
#include "object_geometry/map_item_record.h"

namespace kolv {

namespace {

using testing::addresses;
namespace kept = recomp::testing::kept_registers;

// Guest address of the region record under test. Its owner is the byte at offset 8, where 4 means
// nobody, and its cooling timer is the signed word at offset 22.
inline constexpr u32 region = 0x30000000;
// Offset in the object record of the byte that reads 5 while the object holds a map item.
inline constexpr u32 ITEM_CLAIM = 91;
inline constexpr u8 local_side = 1;

// Holds the whole scene for one capture: object 1, its region, and stubs for the routines the
// capture calls. It is separate from the typed fixture so that a test can build a fresh one for
// each case and change the region, object or stub answers before calling `capture()`.
template <class L>
struct Capture : ReleaseHarness<L> {
  // Object 1 of side 2 stands in a region of nobody's that has cooled off;
  // the owner the region gets is the capturing side.
  Capture() {
    this->set_byte(object() + ObjectRecord::side_flags, present_on_map | 2);
    this->set_word(object() + ObjectRecord::x, 300);
    this->set_word(object() + ObjectRecord::y, 400);
    this->set_byte(region + 8, 4);
    this->set_word(region + 22, 0);
    put(this->t.c, L::local_player_side, local_side);
    this->t.c.ebp = object();
    this->stub(L::release_side_objects_in_region, keeping(kept::all));
    this->stub(L::find_region_at_point, {.body =
                                             [this](CpuState& c) {
                                               // Carry clear means a region was found, with its
                                               // record in ESI.
                                               c.cf = !in_region;
                                               c.esi = region;
                                             },
                                         .kept = kept::all & ~kept::esi});
    this->stub(L::change_region_owner, {.body =
                                            [this](CpuState& c) {
                                              // The owner written to the region is what this call
                                              // returns in AL, not the object's side, so tests can
                                              // choose the outcome through `new_owner`.
                                              recomp::set_al(c, new_owner);
                                            },
                                        .kept = kept::all & ~kept::eax});
    this->stub(L::announce_region_gained, keeping(kept::all));
    // A stub keeping no registers means the capture cannot rely on the region or object still
    // being in ESI or EBP after the call.
    this->stub(L::announce_region_lost, keeping(kept::none));
    for (const recomp::Routine r : {L::ai_repeat_step, L::refresh_ai_unit_records, L::build_region_markers,
                                    L::trace_region_borders, L::request_territory_redraw, L::update_region_map_items})
      this->stub(r, keeping(kept::none));
    this->stub(L::update_object_state_marker, keeping(kept::ebp));
    this->stub(L::release_map_item_hold, keeping(kept::all));
    this->stub(L::release_object_paths, keeping(kept::ebp));
  }
  // GoogleTest leaves this pure virtual, so it needs a body before a `Capture` can be created
  // directly inside a test.
  void TestBody() override {}
  static constexpr u32 object() { return ReleaseHarness<L>::record(1); }
  void capture() {
    // Drops earlier calls, so the counts and the order checked belong to this run.
    this->t.forget_calls();
    // A nonzero start value shows that the routine itself clears EAX.
    this->t.c.eax = 0xAAAAAAAA;
    this->run(L::capture_region_under_object);
    EXPECT_EQ(this->t.c.eax, 0u);
    EXPECT_EQ(this->t.c.ebp, object());
  }

  bool in_region = true;
  u8 new_owner = 2;  // the capturing side
};

template <class L>
class RegionCapture : public Capture<L> {};

TYPED_TEST_SUITE(RegionCapture, Releases);

TYPED_TEST(RegionCapture, OnlyACooledOffRegionOfAnotherSideChangesHands) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    i16 timer;
    bool captured;
  };
  // A timer of up to 467 lets the region go; 468 does not. The value is signed, so -5 passes as
  // well. The side's own region stays as it is even at 0.
  const Case cases[] = {{4, 467, true}, {4, 468, false}, {4, -5, true}, {2, 0, false}, {0, 0, true}, {4, 510, false}};
  for (const Case& k : cases) {
    Capture<L> h;
    h.set_byte(region + 8, k.owner);
    h.set_word(region + 22, static_cast<u16>(k.timer));
    h.capture();
    // The flag is set on the object even when the region does not change hands.
    EXPECT_EQ(h.byte(Capture<L>::object() + ObjectRecord::flags103), 0x04);
    // The previous owner is noted once the timer allows a capture and before the owners are
    // compared, so the row with owner 2 records it too.
    if (k.timer <= 467) {
      EXPECT_EQ(get(h.t.c, L::previous_region_owner), k.owner);
    }
    EXPECT_EQ(h.byte(region + 8), k.captured ? 2 : k.owner) << k.timer;
    // A capture restarts the timer at 510, which blocks the next one until it has dropped by 43 to
    // 467.
    EXPECT_EQ(h.word(region + 22), k.captured ? 510 : static_cast<u16>(k.timer)) << k.timer;
    EXPECT_EQ(get(h.t.c, L::region_capture_flag), k.captured ? 1 : 0) << k.timer;
    EXPECT_EQ(h.calls_of(L::change_region_owner).size(), k.captured ? 1u : 0u) << k.timer;
  }
}

TYPED_TEST(RegionCapture, TheCaptureRunsEveryUpdateInOrder) {
  using L = TypeParam;
  // A junk ESI shows that the region passed on comes from the lookup and not from the caller.
  this->t.c.esi = 0x5;
  this->capture();
  EXPECT_EQ(this->calls(),
            addresses({L::release_side_objects_in_region, L::find_region_at_point, L::change_region_owner,
                       L::ai_repeat_step, L::refresh_ai_unit_records, L::build_region_markers,
                       L::trace_region_borders, L::request_territory_redraw, L::update_region_map_items,
                       L::update_object_state_marker}));
  const auto change = this->calls_of(L::change_region_owner)[0];
  // All 32 bits are compared, so the capturing side must arrive with the rest of EAX cleared.
  EXPECT_EQ(change.eax, 2u);
  EXPECT_EQ(change.esi, region);
  const auto find = this->calls_of(L::find_region_at_point)[0];
  EXPECT_EQ(find.eax & 0xFFFF, 300u);
  EXPECT_EQ(find.ebx & 0xFFFF, 400u);
  EXPECT_EQ(this->calls_of(L::update_region_map_items)[0].esi, region);
  EXPECT_EQ(this->calls_of(L::update_object_state_marker)[0].ebp, this->object());
  // The new owner, side 2, is not the local player, which is the case that raises this flag.
  EXPECT_EQ(get(this->t.c, L::region_owner_change_flag), 1);

  // Outside every region only the flag and the side's release happen.
  Capture<L> h;
  h.in_region = false;
  h.capture();
  EXPECT_EQ(h.calls(), addresses({L::release_side_objects_in_region, L::find_region_at_point}));
  EXPECT_EQ(h.byte(Capture<L>::object() + ObjectRecord::flags103), 0x04);
}

TYPED_TEST(RegionCapture, TheLocalPlayerHearsOfGainsAndLosses) {
  using L = TypeParam;
  struct Case {
    u8 previous;
    u8 new_owner;
    bool gained, lost, changed;
  };
  // A gain is announced when the new owner is the local player, a loss when the previous one was.
  // The change flag follows the new owner alone: it stays 0 for the local player's own gain and is
  // 1 in the other rows.
  const Case cases[] = {
      {4, local_side, true, false, false},  // nobody's, to the local player
      {4, 3, false, false, true},           // nobody's, to another side
      {local_side, 3, false, true, true},   // the local player's, lost
      {0, 3, false, false, true},           // from one other side to another
  };
  for (const Case& k : cases) {
    Capture<L> h;
    h.set_byte(region + 8, k.previous);
    h.new_owner = k.new_owner;
    h.capture();
    EXPECT_EQ(h.calls_of(L::announce_region_gained).size(), k.gained ? 1u : 0u) << int(k.previous);
    EXPECT_EQ(h.calls_of(L::announce_region_lost).size(), k.lost ? 1u : 0u) << int(k.previous);
    EXPECT_EQ(get(h.t.c, L::region_owner_change_flag), k.changed ? 1 : 0) << int(k.previous);
    EXPECT_EQ(h.byte(region + 8), k.new_owner);
  }
}

TYPED_TEST(RegionCapture, AHeldMapItemIsLetGo) {
  using L = TypeParam;
  struct Case {
    u8 claim;
    u16 slot;
    u8 group_link;
    bool released, paths;
  };
  // Letting go needs a claim of 5 and a slot other than 0xFFFF. The paths are released as well
  // unless the group link is 255, so the second row frees the item but leaves the paths.
  const Case cases[] = {
      {5, 7, 3, true, true}, {5, 7, 255, true, false}, {5, 0xFFFF, 3, false, false}, {4, 7, 3, false, false},
  };
  for (const Case& k : cases) {
    Capture<L> h;
    const u32 o = Capture<L>::object();
    h.set_byte(o + ITEM_CLAIM, k.claim);
    h.set_word(o + ObjectRecord::slot_index, k.slot);
    h.set_byte(o + ObjectRecord::group_link, k.group_link);
    h.capture();
    const auto released = h.calls_of(L::release_map_item_hold);
    ASSERT_EQ(released.size(), k.released ? 1u : 0u);
    EXPECT_EQ(h.calls_of(L::release_object_paths).size(), k.paths ? 1u : 0u);
    if (k.released) {
      // ESI has to point at the item's record, worked out from slot 7 before the slot is cleared.
      EXPECT_EQ(released[0].esi, map_item_record<L>(7));
      EXPECT_EQ(released[0].ebp, o);
      EXPECT_EQ(h.byte(o + ITEM_CLAIM), 0);
      // The slot is reset to 0, not to the 0xFFFF that stands for no item, so the cleared claim is
      // what shows that nothing is held.
      EXPECT_EQ(h.word(o + ObjectRecord::slot_index), 0);
    } else {
      EXPECT_EQ(h.byte(o + ITEM_CLAIM), k.claim);
      EXPECT_EQ(h.word(o + ObjectRecord::slot_index), k.slot);
    }
  }
}

TYPED_TEST(RegionCapture, TheSpareRecordChangesNothing) {
  using L = TypeParam;
  // The record just past the last object, the same address a failed point search leaves in EBP. A
  // capture run on it must return without touching it.
  const u32 spare = L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
  this->set_byte(spare + ObjectRecord::flags103, 0);
  this->t.c.ebp = spare;
  this->t.c.eax = 0xAAAA;
  this->run(L::capture_region_under_object);
  // EAX is cleared on this early return too, as after a full capture.
  EXPECT_EQ(this->t.c.eax, 0u);
  EXPECT_EQ(this->byte(spare + ObjectRecord::flags103), 0);
  EXPECT_TRUE(this->calls().empty());
}

}  // namespace
}  // namespace kolv
