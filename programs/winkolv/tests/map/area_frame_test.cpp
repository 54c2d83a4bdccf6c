/*
 * Checks the per-frame pass over the map's areas: the rebuild countdown of destroyed ones, the
 * list of areas kept for side one, and the tiles drawn over destroyed or damaged spans. The
 * fixture puts stubs into the render driver's table and records slot, image and view position of
 * each drawing. It also answers the territory lookup, so a test chooses the owner under an area's
 * corner. A test places areas, runs one or more frames and reads back countdowns, list and
 * drawings. The damage drawing, tile count and countdown text are also run directly, with the
 * area's record in esi.
 */
#include "map/area_frame.h"

#include <utility>
#include <vector>

#include "map/region_record.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

// One drawing through the render driver's table: slot, image and view
// position.
struct Drawn {
  u32 slot;
  u16 image;
  // Signed, because a tile partly outside the left or top of the view has a negative position.
  i32 x, y;
  bool operator==(const Drawn&) const = default;
};

template <class L>
class AreaFrame : public MapHarness<L> {
 public:
  // An address range for the driver's stubbed routines. The table entries at offsets 0 and 4 point
  // into it, since the drawing code calls through the table.
  static constexpr u32 driver_slots = 0x00F00000;

  AreaFrame() {
    for (u32 slot : {0u, 4u}) {
      this->set_dword(L::render_driver_table + slot, driver_slots + slot);
      this->t.stub(driver_slots + slot, {.body =
                                             [this, slot](CpuState&) {
                                               const StubCall& in = this->t.calls().back();
                                               drawn.push_back({slot, static_cast<u16>(in.ecx),
                                                                static_cast<i32>(in.eax), static_cast<i32>(in.ebx)});
                                             },
                                         .kept = kept_registers::none});
    }
    // The territory under a corner: region 0, whose owner the test chooses,
    // or none.
    this->stub(L::find_region_at_point, {.body =
                                             [this](CpuState& c) {
                                               // Carry set means no region was found. esi then
                                               // points at record 30, so code that ignores carry
                                               // would read an owner from there instead of region
                                               // 0.
                                               c.cf = !in_region;
                                               c.esi = in_region ? L::region_table : L::region_table + 64 * 30;
                                             },
                                         .kept = kept_registers::all & ~kept_registers::esi});
    // The stub leaves the countdown alone, so a test sees the value that the frame itself stored.
    this->stub(L::start_area_rebuild);
    this->stub(L::format_decimal_32,
               {.body = {}, .kept = kept_registers::all & ~kept_registers::edx & ~kept_registers::edi});
    // With the camera at (1000, 2000), the map point (1100, 2100) has the view position (100,
    // 100).
    this->set_dword(L::camera_x.address, 1000);
    this->set_dword(L::camera_y.address, 2000);
    this->set_dword(L::view_width.address, 592);
    this->set_dword(L::view_height.address, 384);
    // The three image numbers lie far apart, so a recorded image shows which setting it came from.
    this->put(L::destroyed_span_image, 700);
    this->put(L::damage_image_x, 800);
    this->put(L::damage_image_y, 900);
    // The Windows copy at the speed setting that takes 100 points a frame.
    if constexpr (!L::is_dos) this->put(L::rate_setting_single, 1);
    set_owner(1);
  }
  void set_owner(u8 owner) { this->set_byte(L::region_table + Region::owner, owner); }
  // Area `index` destroyed, along x or y, `cells` span cells, countdown
  // `countdown`, at (x, y).
  u32 set_destroyed(u32 index, u16 x, u16 y, u16 axis, u8 cells, u8 flags, u32 countdown) {
    // A span is its cells plus 16 pixels at either end: 3 cells make 16 * 3 + 32 = 80 pixels.
    const u16 length = static_cast<u16>(16 * cells + 32);
    this->set_area(index, x, y, axis ? 48 : length, axis ? length : 48, axis);
    this->set_area_word(index, MapArea::strength, 0xFFFF);
    this->set_area_word(index, MapArea::full_strength, 600);
    // The stored tile count is one more than the number of cells drawn.
    this->set_area_byte(index, MapArea::span_tiles, cells + 1);
    this->set_area_byte(index, MapArea::flags, area_destroyed | flags);
    this->set_countdown(index, countdown);
    return area_record<L>(index);
  }
  void frame() {
    // Only the drawings are reset here. The log of stubbed calls grows over the frames, so call
    // counts are totals since the machine was made.
    drawn.clear();
    this->t.poison_registers();
    this->run(L::area_frame_step);
  }
  std::vector<u32> listed() {
    std::vector<u32> out;
    // The end pointer, not a marker entry, bounds the list.
    for (u32 e = L::ai_area_list; e < this->get(L::ai_area_list_end); e += 4) out.push_back(this->dword(e));
    return out;
  }

  bool in_region = true;
  std::vector<Drawn> drawn;
};
TYPED_TEST_SUITE(AreaFrame, Releases);

TYPED_TEST(AreaFrame, TheCountdownRunsOutAndStartsTheRebuildInTheFrameItTurnsNegative) {
  using L = TypeParam;
  const u32 area = this->set_destroyed(3, 1100, 2100, 0, 2, area_rebuild_armed, 150);
  this->frame();
  EXPECT_EQ(this->countdown(3), 50u);
  EXPECT_TRUE(this->calls_of(L::start_area_rebuild).empty());
  this->frame();
  // 50 - 100 = -50. The rebuild starts in the frame that crosses zero, and the negative value then
  // keeps it from starting again.
  EXPECT_EQ(static_cast<i32>(this->countdown(3)), -50);
  const auto rebuilt = this->calls_of(L::start_area_rebuild);
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_EQ(rebuilt[0].esi, area);
  // A countdown that is negative runs no more.
  this->frame();
  EXPECT_EQ(static_cast<i32>(this->countdown(3)), -50);
  EXPECT_EQ(this->calls_of(L::start_area_rebuild).size(), 1u);
}

TYPED_TEST(AreaFrame, TheWindowsCopyTakesItsStepFromTheSettingInForce) {
  using L = TypeParam;
  // The branch not taken is never instantiated, so the DOS release need not have the rate settings
  // named in the other one.
  if constexpr (L::is_dos) {
    GTEST_SKIP() << "the DOS copy always takes 100";
  } else {
    struct Case {
      u8 linked, single_setting, link_setting;
      u32 step;
    };
    // Setting 1 takes 100 points, 2 takes 150, and the other values tried, 0, 3 and 7, take 50.
    // The linked flag chooses which setting counts: with it on, a single setting of 2 and a link
    // setting of 1 give 100.
    for (const Case& k : {Case{0, 1, 2, 100}, Case{0, 2, 1, 150}, Case{0, 0, 1, 50}, Case{0, 3, 1, 50},
                          Case{1, 2, 1, 100}, Case{1, 1, 2, 150}, Case{1, 1, 7, 50}}) {
      FreshMachine<AreaFrame<L>> f;
      f.put(L::linked_game_flag, k.linked);
      f.put(L::rate_setting_single, k.single_setting);
      f.put(L::production_rate_link, k.link_setting);
      f.set_destroyed(0, 0, 0, 0, 2, area_rebuild_armed, 10000);
      f.frame();
      EXPECT_EQ(f.countdown(0), 10000 - k.step) << int{k.linked} << " " << int{k.single_setting};
    }
  }
}

TYPED_TEST(AreaFrame, AHeldUnarmedOrStoppedCountdownStaysWhileTheAreaIsStillListedAndDrawn) {
  using L = TypeParam;
  struct Case {
    u8 flags;
    u32 countdown, after;
  };
  // The countdown moves only when it is armed, not held and not negative. Zero still counts as
  // running: 0 - 100 is 0xFFFFFF9C, and the rebuild starts in that frame. 0x80000000 is negative
  // and stays, so the test is on the sign and not on -1 alone.
  for (const Case& k : {Case{area_rebuild_held | area_rebuild_armed, 500, 500}, Case{0, 500, 500},
                        Case{area_rebuild_armed, 0xFFFFFFFF, 0xFFFFFFFF},
                        Case{area_rebuild_armed, 0x80000000, 0x80000000},
                        Case{area_rebuild_armed, 0, 0xFFFFFF9C}, Case{area_rebuild_armed, 500, 400}}) {
    FreshMachine<AreaFrame<L>> f;
    const u32 area = f.set_destroyed(5, 1100, 2100, 0, 2, area_listed | k.flags, k.countdown);
    f.frame();
    EXPECT_EQ(f.countdown(5), k.after) << int{k.flags} << " " << k.countdown;
    EXPECT_EQ(f.calls_of(L::start_area_rebuild).size(), k.after == 0xFFFFFF9C ? 1u : 0u);
    EXPECT_EQ(f.listed(), std::vector<u32>{area});
    EXPECT_EQ(f.drawn.size(), 2u);
  }
}

TYPED_TEST(AreaFrame, OnlyListedAreasOfSideOneAreListedOutsideALinkedGame) {
  using L = TypeParam;
  struct Case {
    bool in_region;
    u8 owner, linked, flags;
    u8 side;
    bool listed;
  };
  // Owners 1 and 5 give side 1, owners 0 and 4 give side 0, and so does a corner outside any
  // region. The linked game changes the listing but not the side, which is still reported as 1.
  for (const Case& k : {Case{true, 1, 0, area_listed, 1, true}, Case{true, 5, 0, area_listed, 1, true},
                        Case{true, 0, 0, area_listed, 0, false}, Case{true, 4, 0, area_listed, 0, false},
                        Case{false, 1, 0, area_listed, 0, false}, Case{true, 1, 1, area_listed, 1, false},
                        Case{true, 1, 0, 0, 1, false}}) {
    FreshMachine<AreaFrame<L>> f;
    f.in_region = k.in_region;
    f.set_owner(k.owner);
    f.put(L::linked_game_flag, k.linked);
    // A countdown of -1 stands still, so no rebuild mixes into the listing.
    const u32 area = f.set_destroyed(2, 1100, 2100, 0, 2, k.flags, 0xFFFFFFFF);
    f.set_destroyed(4, 1200, 2100, 0, 2, k.flags, 0xFFFFFFFF);
    f.frame();
    EXPECT_EQ(f.get(L::current_area_side), k.side) << int{k.owner};
    const std::vector<u32> expected = k.listed ? std::vector<u32>{area, area_record<L>(4)} : std::vector<u32>{};
    EXPECT_EQ(f.listed(), expected) << int{k.owner} << " " << int{k.linked};
    // The rest of the list is emptied every frame.
    EXPECT_EQ(f.dword(L::ai_area_list + 4 * (L::map_area_count - 1)), 0xFFFFFFFFu);
  }
}

TYPED_TEST(AreaFrame, ADestroyedSpanDrawsOneTilePerCellAlongItsAxis) {
  this->set_destroyed(0, 1100, 2100, 0, 3, 0, 0xFFFFFFFF);
  this->set_destroyed(1, 1400, 2200, 16, 2, 0, 0xFFFFFFFF);
  this->frame();
  // The first tile lies 16 pixels past the corner, along the axis: the corner at view (100, 100)
  // gives 116, 132 and 148. Spans along x use driver slot 4 and the image after the base, those
  // along y use slot 0 and the base image itself.
  const std::vector<Drawn> expected = {{4, 701, 116, 100}, {4, 701, 132, 100}, {4, 701, 148, 100},
                                       {0, 700, 400, 216}, {0, 700, 400, 232}};
  EXPECT_EQ(this->drawn, expected);
  EXPECT_EQ(this->countdown(0), 0xFFFFFFFFu);
}

TYPED_TEST(AreaFrame, TilesAreDrawnOnlyInsideTheViewAndItsMargin) {
  struct Case {
    i32 x, y;
    bool drawn;
  };
  // A tile is drawn while its position is above -64 and below the view's size, 592 by 384. -63 and
  // 591 are the last x values inside.
  for (const Case& k : {Case{-64, 0, false}, Case{-63, 0, true}, Case{0, -64, false}, Case{0, -63, true},
                        Case{591, 383, true}, Case{592, 0, false}, Case{0, 384, false}}) {
    FreshMachine<AreaFrame<TypeParam>> f;
    // A one-cell span along x: its tile lies 16 pixels right of the corner.
    f.set_destroyed(0, static_cast<u16>(1000 + k.x - 16), static_cast<u16>(2000 + k.y), 0, 1, 0, 0xFFFFFFFF);
    f.frame();
    EXPECT_EQ(f.drawn.size(), k.drawn ? 1u : 0u) << k.x << " " << k.y;
  }
}

TYPED_TEST(AreaFrame, ASpanTileCountOfOneOrZeroWrapsInEightBits) {
  using L = TypeParam;
  // The loop counts the stored number less one in a byte and tests it after drawing: 2 draws one
  // tile, 1 becomes 0 and runs 256 times, and 0 becomes 255.
  for (const auto& [tiles, count] : {std::pair<u8, u32>{1, 256}, {0, 255}, {2, 1}}) {
    FreshMachine<AreaFrame<L>> f;
    // The view is widened so that all 256 tiles fall inside it; the last one lies at 116 + 255 *
    // 16 = 4196.
    f.set_dword(L::view_width.address, 0x10000);
    f.set_destroyed(0, 1100, 2100, 0, 1, 0, 0xFFFFFFFF);
    f.set_area_byte(0, MapArea::span_tiles, tiles);
    f.frame();
    EXPECT_EQ(f.drawn.size(), count) << int{tiles};
  }
}

TYPED_TEST(AreaFrame, StandingAreasDrawDamageAtHalfStrengthOrLess) {
  using L = TypeParam;
  struct Case {
    u16 strength, full;
    bool damaged;
  };
  // Half is rounded down, so 300 of 601 shows damage and 301 does not. The comparison is signed:
  // 0xFFFE is -2 and counts as damaged, while 0xFFFF, the strength of a destroyed area, is left
  // out.
  for (const Case& k : {Case{300, 600, true}, Case{301, 600, false}, Case{300, 601, true}, Case{301, 601, false},
                        Case{0xFFFF, 600, false}, Case{0xFFFE, 600, true}, Case{0, 0, true}}) {
    FreshMachine<AreaFrame<L>> f;
    // With the drawing stubbed, the test sees just the decision to call it and the record passed
    // in esi.
    f.stub(L::draw_area_damage);
    f.set_area(6, 1100, 2100, 80, 48);
    f.set_area_word(6, MapArea::strength, k.strength);
    f.set_area_word(6, MapArea::full_strength, k.full);
    f.frame();
    const auto calls = f.calls_of(L::draw_area_damage);
    ASSERT_EQ(calls.size(), k.damaged ? 1u : 0u) << k.strength << " " << k.full;
    if (k.damaged) {
      EXPECT_EQ(calls[0].esi, area_record<L>(6));
    }
  }
}

TYPED_TEST(AreaFrame, EveryRecordHasItsCountdownFormattedFreeOrNot) {
  using L = TypeParam;
  this->stub(L::format_area_countdown);
  this->set_destroyed(1, 1100, 2100, 0, 2, 0, 0xFFFFFFFF);
  this->frame();
  const auto calls = this->calls_of(L::format_area_countdown);
  // One record is in use, yet the formatting runs for the full table, in table order.
  ASSERT_EQ(calls.size(), L::map_area_count);
  for (u32 i = 0; i < L::map_area_count; ++i) EXPECT_EQ(calls[i].esi, area_record<L>(i));
  // Free records look for no territory.
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 1u);
}

TYPED_TEST(AreaFrame, DamageImagesAlternateAlongTheSpanFromItsFirstCell) {
  using L = TypeParam;
  for (const u16 axis : {u16{0}, u16{16}}) {
    FreshMachine<AreaFrame<L>> f;
    // Four span cells; the third tile lies left of the view's margin.
    f.set_area(0, axis ? 1100 : 900, axis ? 1900 : 2100, axis ? 48 : 96, axis ? 96 : 48, axis);
    // The phase starts at 1, yet the first image drawn is the base one, so a phase left by an
    // earlier area has no effect.
    f.put(L::damage_image_phase, 1);
    f.t.poison_registers();
    f.t.c.esi = area_record<L>(0);
    f.t.c.ecx = 0xABCDEF00u;
    f.run(L::draw_area_damage);
    EXPECT_EQ(f.t.c.esi, area_record<L>(0));
    // Spans along y take their images from the second setting, 900, and those along x from the
    // first, 800.
    const u16 first = axis ? 900 : 800;
    // Along x: tiles at 916, 932, 948, 964 map pixels, view x -84, -68,
    // -52, -36; along y the same in y.
    const std::vector<Drawn> expected =
        axis ? std::vector<Drawn>{{0, first, 116, -52}, {0, static_cast<u16>(first + 1), 116, -36}}
             : std::vector<Drawn>{{0, first, -52, 116}, {0, static_cast<u16>(first + 1), -36, 116}};
    EXPECT_EQ(f.drawn, expected) << axis;
    // The phase has flipped an even number of times and is back at 0.
    EXPECT_EQ(f.get(L::damage_image_phase), 0);
    EXPECT_EQ(recomp::cl(f.t.c), 0);
    // The coordinate along the axis is left in map pixels, one step past the last tile: 900 + 16 +
    // 64 = 980.
    EXPECT_EQ(axis ? f.t.c.ebx : f.t.c.eax, (axis ? 1900u : 900u) + 16 + 4 * 16);
  }
}

TYPED_TEST(AreaFrame, TheTileCountIsTheSpansLengthInCellsAlongItsAxis) {
  using L = TypeParam;
  struct Case {
    u16 width, height, axis;
    u32 count;
  };
  // The count is length / 16 - 2, with the width used for axis 0 and the height otherwise: 96
  // gives 4, 48 gives 1 and 32 gives 0. It is not clamped, so 16 gives -1.
  for (const Case& k : {Case{96, 48, 0, 4}, Case{48, 96, 16, 4}, Case{48, 96, 0, 1}, Case{32, 96, 0, 0},
                        Case{16, 96, 0, 0xFFFFFFFF}}) {
    this->set_area(0, 0, 0, k.width, k.height, k.axis);
    this->t.c.esi = area_record<L>(0);
    this->run(L::area_damage_tile_count);
    EXPECT_EQ(this->t.c.ecx, k.count) << k.width << " " << k.axis;
  }
}

TYPED_TEST(AreaFrame, TheCountdownIsFormattedAsMinutesAndSecondsWhileTheSwitchIsOn) {
  using L = TypeParam;
  // 125 seconds at 17 frames a second and 100 points a frame (the Windows
  // copy at its setting 1).
  const u32 points = 125 * 17 * 100 + 99;
  struct Case {
    u8 on;
    u32 countdown;
    i32 x, y;  // the corner's view position
    std::vector<u32> digits;
  };
  // Minutes and seconds are clipped separately. At x = -1 or y = -8 the minutes go and the seconds
  // stay, at y = 162 the seconds go and the minutes stay, and at x = -25 or 256 neither is
  // formatted. A negative countdown gives no text at all.
  for (const Case& k : {Case{1, points, 0, 0, {2, 5}}, Case{0, points, 0, 0, {}}, Case{1, 0xFFFFFFFF, 0, 0, {}},
                        Case{1, 0x80000000, 0, 0, {}}, Case{1, points, 255, 169, {2}}, Case{1, points, -1, 0, {5}},
                        Case{1, points, -25, 0, {}}, Case{1, points, 256, 0, {}}, Case{1, points, 0, 162, {2}},
                        Case{1, points, 0, -8, {5}}}) {
    FreshMachine<AreaFrame<L>> f;
    f.put(L::debug_countdown_flag, k.on);
    f.set_area(0, static_cast<u16>(1000 + k.x), static_cast<u16>(2000 + k.y), 64, 48);
    f.set_countdown(0, k.countdown);
    f.t.poison_registers();
    f.t.c.esi = area_record<L>(0);
    const CpuState before = f.t.c;
    f.run(L::format_area_countdown);
    // The stub loses edx and edi, so the routine must save them around its calls.
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
      EXPECT_EQ(f.t.c.*r, before.*r);
    std::vector<u32> digits;
    for (const StubCall& call : f.calls_of(L::format_decimal_32)) {
      digits.push_back(call.edx);
      EXPECT_EQ(call.ebp, 255u);
      // The minutes are 2 in all cases that print them, so the value tells the two calls apart: cx
      // is 1 for the minutes and 2 for the seconds.
      EXPECT_EQ(call.ecx & 0xFFFF, call.edx == 2 ? 1u : 2u);
    }
    EXPECT_EQ(digits, k.digits) << k.x << " " << k.y << " " << int{k.on};
  }
}

}  // namespace
}  // namespace kolv::testing
