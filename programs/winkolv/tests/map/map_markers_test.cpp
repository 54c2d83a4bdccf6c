/*
 * Checks the entries that add_map_markers_to_draw_list appends to the sprite draw list for
 * territory markers and for side markers. The fixture frees the 64 marker records, empties the
 * list and moves the start points out of view; a test then places what it needs and compares the
 * decoded entries. A marker that shows adds a pair of entries, lower sprite first. The same call
 * also steps marker animations and recomputes the side marker points, so the tests check that
 * state too.
 */
#include "map/map_markers.h"

#include <vector>

#include "map_fixture.h"

namespace kolv::testing {
namespace {

// One entry of the sprite draw list.
struct Entry {
  // Signed, because a sprite may start above or left of the view, as the -6 in the first test
  // does.
  i16 x, y;
  u16 image;
  u8 flags, shading;
  bool operator==(const Entry&) const = default;
};

template <class L>
class MapMarkers : public MapHarness<L> {
 public:
  // A marker takes 6 bytes: x at +0, y at +2, its code at +4 and its animation phase at +5.
  static constexpr u32 marker(u32 i) { return L::region_markers + 6 * i; }
  // The still and sequence sprites of a territory marker and the side
  // markers' bases, by release.
  static constexpr u16 still = L::is_dos ? 480 : 481;
  static constexpr u16 sequence = L::is_dos ? 3176 : 3187;
  static constexpr u16 side_base[4] = {L::is_dos ? 1234 : 1243, L::is_dos ? 1238 : 1247, L::is_dos ? 1246 : 1255,
                                       L::is_dos ? 1250 : 1259};
  static constexpr u16 side_top = L::is_dos ? 1242 : 1251;

  MapMarkers() {
    for (u32 i = 0; i < 64; ++i) this->set_word(marker(i), 0xFFFF);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 592);
    this->put(L::view_height, 384);
    // This value reappears as the + 2 in the expected still and side marker images.
    this->put(L::anim_phase, 2);
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
    this->put(L::side_count, 2);
    // Start points far from the view, so that side markers show only where
    // a test puts them.
    for (u32 i = 0; i < 4; ++i) set_start_point(i, 100, 100);
  }
  void set_marker(u32 i, u16 x, u16 y, u8 code, u8 phase) {
    this->set_word(marker(i), x);
    this->set_word(marker(i) + 2, y);
    this->set_byte(marker(i) + 4, code);
    this->set_byte(marker(i) + 5, phase);
  }
  u8 phase(u32 i) { return this->byte(marker(i) + 5); }
  void set_start_point(u32 i, u16 x, u16 y) {
    this->set_word(L::side_start_points + 4 * i, x);
    this->set_word(L::side_start_points + 4 * i + 2, y);
  }
  // Decodes the 8-byte entries from the list's start to the end pointer the routine left. The end
  // pointer is reset in the constructor, not here, so a second call on the same machine would
  // return the earlier entries as well.
  std::vector<Entry> add() {
    this->t.poison_registers();
    this->run(L::add_map_markers_to_draw_list);
    std::vector<Entry> out;
    for (u32 e = L::sprite_draw_list; e < this->get(L::sprite_draw_list_end); e += 8)
      out.push_back({static_cast<i16>(this->word(e)), static_cast<i16>(this->word(e + 2)), this->word(e + 4),
                     this->byte(e + 6), this->byte(e + 7)});
    return out;
  }
};
TYPED_TEST_SUITE(MapMarkers, Releases);

// The lower sprite stands 32 pixels below the marker's point and the upper one 16 above it, 4
// images further on. Marker 9 is at (10, 10) in the view, giving y 42 and -6. Code 2 becomes flags
// 2, code 4 becomes 8, and 0x85 goes through unchanged.
TYPED_TEST(MapMarkers, TerritoryMarkersComeAsPairsWithTheirCodesFlags) {
  using F = MapMarkers<TypeParam>;
  this->set_marker(3, 1100, 2100, 2, 0);
  this->set_marker(7, 1200, 2050, 4, 255);
  this->set_marker(9, 1010, 2010, 0x85, 0);
  const std::vector<Entry> expected = {
      {100, 132, F::still + 2, 2, 0xE0},   {100, 84, F::still + 6, 2, 0x10},
      {200, 82, F::still + 2, 8, 0xE0},    {200, 34, F::still + 6, 8, 0x10},
      {10, 42, F::still + 2, 0x85, 0xE0},  {10, -6, F::still + 6, 0x85, 0x10},
  };
  EXPECT_EQ(this->add(), expected);
}

// The phase is stepped first and the stepped value picks the image: phase 1 becomes 2 and shows
// sequence + 2. Phases 10 and 17 jump to 255 instead of running on into 11 and 18, where other
// sequences begin. 0 and 255 are resting phases that show the still image and do not change.
TYPED_TEST(MapMarkers, AnimationSequencesStepOncePerCallAndEndStill) {
  using F = MapMarkers<TypeParam>;
  struct Case {
    u8 phase, after;
    u16 image;
  };
  for (const Case& k : {Case{1, 2, F::sequence + 2}, Case{10, 255, F::still + 2}, Case{11, 12, F::sequence + 12},
                        Case{17, 255, F::still + 2}, Case{18, 19, F::sequence + 19}, Case{254, 255, F::still + 2},
                        Case{0, 0, F::still + 2}, Case{255, 255, F::still + 2}}) {
    FreshMachine<F> f;
    f.set_marker(0, 1100, 2100, 1, k.phase);
    // A marker far outside the view is stepped all the same.
    f.set_marker(1, 5000, 5000, 1, k.phase);
    const std::vector<Entry> entries = f.add();
    EXPECT_EQ(f.phase(0), k.after) << int{k.phase};
    EXPECT_EQ(f.phase(1), k.after) << int{k.phase};
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].image, k.image) << int{k.phase};
    EXPECT_EQ(entries[1].image, k.image + 4) << int{k.phase};
  }
}

// Both limits are inclusive, so a point exactly at 592 or 384, just past the last visible pixel,
// still adds its pair.
TYPED_TEST(MapMarkers, ATerritoryMarkerIsShownWithinSixteenPixelsLeftAndAboveTheView) {
  struct Case {
    i32 dx, dy;
    bool shown;
  };
  for (const Case& k : {Case{-16, 0, true}, Case{-17, 0, false}, Case{592, 0, true}, Case{593, 0, false},
                        Case{0, -16, true}, Case{0, -17, false}, Case{0, 384, true}, Case{0, 385, false}}) {
    FreshMachine<MapMarkers<TypeParam>> f;
    f.set_marker(5, static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy), 1, 0);
    EXPECT_EQ(f.add().size(), k.shown ? 2u : 0u) << k.dx << "," << k.dy;
  }
}

TYPED_TEST(MapMarkers, SideMarkersStandBesideTheStartPointsOfTheSidesInPlay) {
  using L = TypeParam;
  using F = MapMarkers<L>;
  // Every state byte is set, so the side count alone decides who shows. For side 0, start point 1
  // lies at (50, 10) in the view; adding (83, 27) gives (133, 37), and the top sprite stands at y
  // 37 - 35 = 2.
  for (const u16 sides : {u16{2}, u16{3}, u16{4}}) {
    FreshMachine<F> f;
    f.put(L::side_count, sides);
    for (u32 i = 0; i < 4; ++i) {
      f.set_start_point(i, static_cast<u16>(1000 + 50 * i), static_cast<u16>(2000 + 10 * i));
      f.set_byte(L::side_state + i, 1);
    }
    std::vector<Entry> expected;
    // Side 0 by start point 1, side 1 by start point 0.
    for (const u32 side : {0u, 1u, 2u, 3u}) {
      if (side >= sides) continue;
      const u32 start = side == 0 ? 1 : side == 1 ? 0 : side;
      const i16 x = static_cast<i16>(50 * start + 83), y = static_cast<i16>(10 * start + 27);
      expected.push_back({x, y, static_cast<u16>(F::side_base[side] + 2), 0, 0});
      expected.push_back({x, static_cast<i16>(y - 35), static_cast<u16>(F::side_top + 2), 0, 0x30});
    }
    EXPECT_EQ(f.add(), expected) << sides;
    // Sides 0 and 1 are in play in all three cases, so only 2 and 3 can be left out; a side left
    // out gets 0xFFFF as its point's x.
    for (u32 side = 2; side < 4; ++side)
      EXPECT_EQ(f.word(L::side_marker_points + 4 * side), side < sides ? 1000 + 50 * side + 83 : 0xFFFF);
  }
}

// Start point 0 belongs to side 1, hence the state byte at offset 1. Taking 83 and 27 off
// beforehand makes dx and dy the position of the marker point itself. The margin is 32 pixels on
// the left but 16 at the top, and state 0x80 counts as set.
TYPED_TEST(MapMarkers, ASideMarkerNeedsItsStateAndAPlaceWithinTheViewsMargins) {
  using L = TypeParam;
  struct Case {
    u8 state;
    i32 dx, dy;  // the marker point's view position
    bool shown;
  };
  for (const Case& k : {Case{1, 0, 0, true}, Case{0, 0, 0, false}, Case{0x80, -32, 0, true}, Case{1, -33, 0, false},
                        Case{1, 0, -16, true}, Case{1, 0, -17, false}, Case{1, 592, 384, true},
                        Case{1, 593, 0, false}}) {
    FreshMachine<MapMarkers<L>> f;
    f.set_start_point(0, static_cast<u16>(1000 + k.dx - 83), static_cast<u16>(2000 + k.dy - 27));
    f.set_byte(L::side_state + 1, k.state);
    EXPECT_EQ(f.add().size(), k.shown ? 2u : 0u) << int{k.state} << " " << k.dx << "," << k.dy;
  }
}

// With a nonzero counter the territory marker is neither shown nor stepped, and its phase stays 5.
// From 16 on the side marker goes too. The comparison is signed: 0xFFFFFFFF acts as -1 and keeps
// the side marker, while 0x7FFFFFFF hides it.
TYPED_TEST(MapMarkers, TheSideChangeCounterHidesTerritoryMarkersThenEverything) {
  using L = TypeParam;
  struct Case {
    u32 counter;
    u32 entries;
    u8 phase;
  };
  for (const Case& k : {Case{0, 4, 6}, Case{1, 2, 5}, Case{0xFFFFFFFF, 2, 5}, Case{15, 2, 5}, Case{16, 0, 5},
                        Case{0x7FFFFFFF, 0, 5}}) {
    FreshMachine<MapMarkers<L>> f;
    f.put(L::side_change_counter, k.counter);
    f.set_marker(0, 1100, 2100, 1, 5);
    f.set_start_point(1, 1100, 2100);
    f.set_byte(L::side_state + 0, 1);
    EXPECT_EQ(f.add().size(), k.entries) << k.counter;
    EXPECT_EQ(f.phase(0), k.phase) << k.counter;
    // Past the threshold the marker points are not recomputed either.
    EXPECT_EQ(f.word(L::side_marker_points), k.counter == 16 || k.counter == 0x7FFFFFFF ? 0 : 1183) << k.counter;
  }
}

// One territory pair and one pair for side 0 want four entries. A single free entry takes nothing,
// since a pair is not split. With four free both pairs fit, but the flag still goes up, because
// room is tested again for side 1 before it is known whether its marker shows; with six free that
// test passes.
TYPED_TEST(MapMarkers, AFullListDropsThePairAndRaisesTheFlagForTheRestOfTheCall) {
  using L = TypeParam;
  struct Case {
    u32 free_entries;
    bool parts_full;
    u8 flag_before;
    u32 added;
    u8 flag_after;
  };
  for (const Case& k : {Case{1, false, 0, 0, 1}, Case{2, false, 0, 2, 1}, Case{4, false, 0, 4, 1},
                        Case{6, false, 0, 4, 0},
                        Case{4, true, 0, 0, 1}, Case{4, false, 1, 0, 1}}) {
    FreshMachine<MapMarkers<L>> f;
    const u32 start = L::sprite_draw_list_limit - 8 * k.free_entries;
    f.put(L::sprite_draw_list_end, start);
    if (k.parts_full) f.put(L::sprite_part_area_end, L::sprite_part_area_limit);
    f.put(L::draw_list_full_flag, k.flag_before);
    f.set_marker(0, 1100, 2100, 1, 3);
    f.set_start_point(1, 1100, 2100);
    f.set_byte(L::side_state + 0, 1);
    f.t.poison_registers();
    f.run(L::add_map_markers_to_draw_list);
    EXPECT_EQ(f.get(L::sprite_draw_list_end), start + 8 * k.added) << k.free_entries;
    EXPECT_EQ(f.get(L::draw_list_full_flag), k.flag_after) << k.free_entries;
    // The animation steps whatever the list holds.
    EXPECT_EQ(f.phase(0), 4);
  }
}

TYPED_TEST(MapMarkers, AFullListRaisesTheFlagEvenWhenNoSideMarkerWouldShow) {
  using L = TypeParam;
  // No marker is in view here, so the flag can come only from the test for room, which is made
  // ahead of the visibility test.
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit);
  this->run(L::add_map_markers_to_draw_list);
  EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit);
}

}  // namespace
}  // namespace kolv::testing
