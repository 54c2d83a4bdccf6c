/*
 * Checks what an impact does to an area of the map, and which points the effect patterns of a hit
 * or destroyed area cover. The first fixture stubs the routines that a destruction calls, so a
 * test sees the damage arithmetic, the order of the calls and the registers handed to them. The
 * second fixture lets the two pattern routines run and collects the points at which they ask for a
 * debris effect. Tests that loop over cases build a new machine for each, since strength, flags
 * and recorded calls would otherwise carry over.
 */
#include <string>
#include <utility>
#include <vector>

#include "map/area_terrain.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class AreaDamage : public MapHarness<L> {
 public:
  // Address of the record that causes the impact. Its byte 32 is set to 7, which picks the object
  // record passed to the announcement.
  static constexpr u32 cause = 0x00D00000;

  AreaDamage() {
    this->stub(L::announce_area_destroyed);
    // This stub keeps no registers, so the damage routine has to save what it still needs and what
    // its caller expects back.
    this->stub(L::spawn_area_effects_vertical, {.body = {}, .kept = kept_registers::none});
    this->stub(L::spawn_area_effects_horizontal, {.body = {}, .kept = kept_registers::none});
    this->stub(L::play_area_destroyed_sound, {.body = {}, .kept = kept_registers::none});
    this->stub(L::check_object_visible_in_rect,
               {.body = [this](CpuState&) { flag_at_objects = this->get(L::rect_check_skips_mode_2); }});
    this->stub(L::hit_map_items_in_rect);
    // The 5 returned in CL must turn up later as the area's span tile count.
    this->stub(L::lay_destroyed_area_terrain,
               {.body = [](CpuState& c) { recomp::set_cl(c, 5); }, .kept = kept_registers::all & ~kept_registers::ecx});
    this->stub(L::cut_area_route_rectangle);
    this->set_byte(cause + 32, 7);
  }
  // Area 1 with its corner at (100, 200), 96 x 48 pixels.
  u32 set_standing(i16 strength, u16 full, u16 axis, u8 flags = 0) {
    this->set_area(1, 100, 200, 96, 48, axis);
    this->set_area_word(1, MapArea::strength, static_cast<u16>(strength));
    this->set_area_word(1, MapArea::full_strength, full);
    this->set_area_byte(1, MapArea::flags, flags);
    return area_record<L>(1);
  }
  // An impact of `damage` on the tile (column, row); DH and the upper
  // registers carry markers the routine must ignore and keep.
  bool hit(u32 column, u32 row, u8 damage) {
    this->t.poison_registers();
    this->t.c.edi = this->cell(column, row);
    this->t.c.edx = 0x5A5A7700u | damage;
    this->t.c.ebp = cause;
    before = this->t.c;
    this->run(L::damage_area_at_cell);
    // Carry is the result, set when the impact destroyed the area. The general registers must come
    // back unchanged, also after a destruction whose stubs overwrite them.
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r);
    EXPECT_EQ(this->get(L::area_impact_cause), cause);
    return this->t.c.cf;
  }
  // Addresses of the stubbed routines in the order they were called.
  std::vector<u32> called() {
    std::vector<u32> out;
    for (const StubCall& k : this->t.calls()) out.push_back(k.address);
    return out;
  }
  CpuState before;
  // Starts as neither 0 nor 1, so a stub that never ran cannot pass for either flag value.
  u8 flag_at_objects = 0xEE;
};
TYPED_TEST_SUITE(AreaDamage, Releases);

TYPED_TEST(AreaDamage, StrengthDecidesBetweenNothingTheReducedEffectsAndDestruction) {
  using L = TypeParam;
  struct Case {
    i16 strength;
    u16 full;
    u8 damage, flags;
    bool destroyed, reduced;
    i16 left;
  };
  // Strength at or below zero after the hit means destruction and is stored as -1: 250 - 255 gives
  // -1, not -5. The reduced effects come when strength reaches half of full, rounded down: 400 -
  // 100 = 300 of 601 triggers them and 401 - 100 = 301 does not. An area already marked half
  // damaged does not repeat them, and one that starts at 0 or -5 is left alone.
  for (const Case& k : {Case{1, 600, 1, 0, true, false, -1}, Case{1, 2, 0, area_half_damaged, false, false, 1},
                        Case{400, 600, 100, 0, false, true, 300}, Case{301, 600, 0, 0, false, false, 301},
                        Case{300, 600, 50, area_half_damaged, false, false, 250},
                        Case{250, 600, 255, area_half_damaged, true, false, -1},
                        Case{400, 601, 100, 0, false, true, 300}, Case{401, 601, 100, 0, false, false, 301},
                        Case{0, 600, 10, 0, false, false, 0}, Case{-5, 600, 10, 0, false, false, -5}}) {
    FreshMachine<AreaDamage<L>> f;
    f.set_standing(k.strength, k.full, 0, k.flags);
    EXPECT_EQ(f.hit(7, 13, k.damage), k.destroyed) << k.strength << " " << int{k.damage};
    EXPECT_EQ(static_cast<i16>(f.area_word(1, MapArea::strength)), k.left) << k.strength;
    EXPECT_EQ((f.area_byte(1, MapArea::flags) & area_destroyed) != 0, k.destroyed);
    EXPECT_EQ(f.calls_of(L::lay_destroyed_area_terrain).size(), k.destroyed ? 1u : 0u);
    const auto effects = f.calls_of(L::spawn_area_effects_horizontal);
    EXPECT_EQ(effects.size(), (k.destroyed || k.reduced) ? 1u : 0u) << k.strength;
    if (k.reduced) {
      // The pattern number in cx is 1 for the reduced effects; a destruction passes 0.
      EXPECT_EQ(effects[0].ecx & 0xFFFF, 1u);
      EXPECT_EQ(f.area_byte(1, MapArea::flags), area_half_damaged);
    }
  }
}

TYPED_TEST(AreaDamage, OnlyTheTilesCornerIsLookedUp) {
  this->set_standing(100, 600, 0);
  // Tile (6, 12) has its corner at (96, 192), outside the area though its
  // pixels overlap it; tile (12, 15) has (192, 240), inside.
  EXPECT_FALSE(this->hit(6, 12, 10));
  EXPECT_EQ(this->area_word(1, MapArea::strength), 100);
  EXPECT_FALSE(this->hit(12, 15, 10));
  EXPECT_EQ(this->area_word(1, MapArea::strength), 90);
  // A destroyed area is not found again.
  this->set_area_byte(1, MapArea::flags, area_destroyed);
  EXPECT_FALSE(this->hit(7, 13, 10));
  EXPECT_EQ(this->area_word(1, MapArea::strength), 90);
}

TYPED_TEST(AreaDamage, AStrayCellKeepsTheLowBitsOfItsRowAndColumn) {
  using L = TypeParam;
  this->set_standing(100, 600, 0);
  // 0x8000 past the layer: the quotient 0x10d keeps 0x0d, the row of the
  // tile (7, 13).
  this->t.c.edi = this->cell(7, 13) + 0x8000;
  this->t.c.edx = 20;
  this->t.c.ebp = this->cause;
  this->run(L::damage_area_at_cell);
  EXPECT_EQ(this->area_word(1, MapArea::strength), 80);
}

TYPED_TEST(AreaDamage, ADestructionRunsItsStepsInOrderOverTheAdjustedRectangle) {
  using L = TypeParam;
  struct Case {
    u16 axis;
    u32 left, top, right, bottom;
  };
  // The area spans (100, 200) to (196, 248). Along x the rectangle loses 8 pixels at the left and
  // right and gains 8 at the top and bottom: 108, 192, 188, 256. Along y it gains 8 at the left
  // and right, the bottom comes in by 8 to 240 and the top stays at 200.
  for (const Case& k : {Case{0, 108, 192, 188, 256}, Case{16, 92, 200, 204, 240}}) {
    FreshMachine<AreaDamage<L>> f;
    const u32 area = f.set_standing(50, 600, k.axis);
    ASSERT_TRUE(f.hit(7, 13, 60));
    const recomp::Routine effects = k.axis ? L::spawn_area_effects_vertical : L::spawn_area_effects_horizontal;
    // The whole sequence is compared, so a missing, extra or swapped call fails here.
    EXPECT_EQ(f.called(), (std::vector<u32>{L::announce_area_destroyed.address, effects.address,
                                            L::play_area_destroyed_sound.address,
                                            L::check_object_visible_in_rect.address,
                                            L::hit_map_items_in_rect.address,
                                            L::lay_destroyed_area_terrain.address,
                                            L::cut_area_route_rectangle.address}));
    // Object records are 184 bytes long, and the 7 comes from byte 32 of the cause.
    EXPECT_EQ(f.calls_of(L::announce_area_destroyed)[0].ebp, L::object_table + 7 * 184);
    EXPECT_EQ(f.calls_of(effects)[0].ecx & 0xFFFF, 0u);
    // These calls take the area's own corner; the adjusted rectangle goes to the object and item
    // checks below.
    for (const StubCall& call : {f.calls_of(effects)[0], f.calls_of(L::play_area_destroyed_sound)[0],
                                 f.calls_of(L::lay_destroyed_area_terrain)[0],
                                 f.calls_of(L::cut_area_route_rectangle)[0]}) {
      EXPECT_EQ(call.eax & 0xFFFF, 100u);
      EXPECT_EQ(call.ebx & 0xFFFF, 200u);
    }
    EXPECT_EQ(f.calls_of(L::cut_area_route_rectangle)[0].esi, area);
    for (const StubCall& call : {f.calls_of(L::check_object_visible_in_rect)[0],
                                 f.calls_of(L::hit_map_items_in_rect)[0]}) {
      EXPECT_EQ(call.eax, k.left);
      EXPECT_EQ(call.ebx, k.top);
      EXPECT_EQ(call.ecx, k.right);
      EXPECT_EQ(call.edx, k.bottom);
    }
    // The flag is 1 during the object check and 0 again once the routine is done.
    EXPECT_EQ(f.flag_at_objects, 1);
    EXPECT_EQ(f.get(L::rect_check_skips_mode_2), 0);
    EXPECT_EQ(f.area_word(1, MapArea::strength), 0xFFFF);
    EXPECT_EQ(f.area_byte(1, MapArea::span_tiles), 5);
  }
  // Without credit nothing is announced; the rest happens.
  FreshMachine<AreaDamage<L>> f;
  f.set_standing(50, 600, 0);
  f.put(L::impact_credit_off, 1);
  EXPECT_TRUE(f.hit(7, 13, 60));
  EXPECT_TRUE(f.calls_of(L::announce_area_destroyed).empty());
  // The route cut is the last step, so reaching it shows that the sequence ran to its end.
  EXPECT_EQ(f.calls_of(L::cut_area_route_rectangle).size(), 1u);
}

template <class L>
class AreaEffectRows : public MapHarness<L> {
 public:
  AreaEffectRows() {
    this->stub(L::spawn_area_debris_effect, {.body = [this](CpuState&) {
                                               // The stub's body reads the newest entry of the call
                                               // log, which is the call being served.
                                               const StubCall& in = this->t.calls().back();
                                               points.emplace_back(in.eax & 0xFFFF, in.ebx & 0xFFFF);
                                             }});
  }
  std::vector<std::pair<u32, u32>> points;
};
TYPED_TEST_SUITE(AreaEffectRows, Releases);

TYPED_TEST(AreaEffectRows, FullAndReducedPatternsAlongEitherAxis) {
  using L = TypeParam;
  using Points = std::vector<std::pair<u32, u32>>;
  struct Case {
    bool vertical;
    u16 extent, pattern;
    Points points;
  };
  // The number of steps along the axis is extent / 16 - 2: 64 gives 2, 80 gives 3, and 32 or less
  // gives none. Pattern 0 puts four points across the axis and pattern 1 the middle two. The
  // vertical rows start at the corner's own y, 200, while the horizontal columns start 16 pixels
  // in, at 116.
  const std::vector<Case> cases = {
      {true, 64, 0, {{100, 200}, {116, 200}, {132, 200}, {148, 200}, {100, 216}, {116, 216}, {132, 216}, {148, 216}}},
      {true, 80, 1, {{116, 200}, {132, 200}, {116, 216}, {132, 216}, {116, 232}, {132, 232}}},
      {false, 64, 0, {{116, 184}, {116, 200}, {116, 216}, {116, 232}, {132, 184}, {132, 200}, {132, 216}, {132, 232}}},
      {false, 48, 1, {{116, 200}, {116, 216}}},
      {true, 32, 0, {}},
      {true, 16, 0, {}},
      {false, 0, 0, {}},
  };
  for (const Case& k : cases) {
    FreshMachine<AreaEffectRows<L>> f;
    f.set_area(0, 100, 200, k.vertical ? 48 : k.extent, k.vertical ? k.extent : 48, k.vertical ? 16 : 0);
    f.put(L::effect_param_draw_flags, 9);
    f.t.poison_registers();
    f.t.c.esi = area_record<L>(0);
    // The upper halves carry markers, since the routines may step ax and bx but must not carry
    // into the rest of the register.
    f.t.c.eax = 0xAB000000u | 100;
    f.t.c.ebx = 0xCD000000u | 200;
    f.t.c.ecx = 0xEF000000u | k.pattern;
    f.run(k.vertical ? L::spawn_area_effects_vertical : L::spawn_area_effects_horizontal);
    EXPECT_EQ(f.points, k.points) << k.vertical << " " << k.extent;
    EXPECT_EQ(f.get(L::working_point_z), k.pattern);
    EXPECT_EQ(f.get(L::effect_param_draw_flags), 0);
    EXPECT_EQ(f.t.c.ecx, 0u);
    // Extents below 48 are set to 0 here because the unsigned subtraction would wrap for 16 and 0.
    const u32 steps = k.extent >= 48 ? (k.extent >> 4) - 2 : 0;
    if (k.vertical) {
      EXPECT_EQ(f.t.c.eax, 0xAB000000u | 100);
      // The coordinate along the axis ends one step past the last point: 200 + 16 * 2 = 232 for an
      // extent of 64.
      EXPECT_EQ(f.t.c.ebx, 0xCD000000u | (200 + 16 * steps));
    } else {
      EXPECT_EQ(f.t.c.eax, 0xAB000000u | (116 + 16 * steps));
      // bx is left 16 above the corner even when no column was placed.
      EXPECT_EQ(f.t.c.ebx, 0xCD000000u | 184);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
