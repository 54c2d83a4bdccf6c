// The terrain tile search in a territory's rectangle and the nearest
// bordering territory of a side.
#include <set>
#include <utility>
#include <vector>

#include "../object_state/machine.h"
#include "upkeep_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using testing::regions_base;

using testing::Upkeep;

// Runs the tile search with its two helpers stubbed. The cell lookup computes real addresses,
// while the placement test accepts just the tiles listed in accepted and logs each tile offered,
// together with the globals in force at that moment. search() loads the registers, runs the
// routine and returns its carry.
template <class L>
struct TileSearch : Upkeep<L> {
  static constexpr u32 rect = regions_base;
  // The second layer begins 0x4000 bytes in, which is 128 * 128, one byte for each tile of the
  // first layer.
  static constexpr u32 layer2 = L::tile_map + 0x4000;
  std::set<std::pair<u32, u32>> accepted;  // tiles the placement test takes
  std::vector<std::pair<u32, u32>> offered;
  std::vector<u32> override_seen, slot_seen;
  TileSearch() {
    this->stub(L::tile_cell_of_point, {.body =
                                           [this](CpuState& c) {
                                             const auto& call = this->t.calls().back();
                                             // The row's pixel value times 8 equals the row times
                                             // 128. For the point (208, 336), 336 * 8 = 2688 = 21
                                             // * 128 and 208 / 16 = 13, so ESI lands on column 13
                                             // of row 21.
                                             c.esi = L::tile_map + (call.ebx & 0xFFF0) * 8 + ((call.eax >> 4) & 0xFFF);
                                             c.eax = (call.eax >> 4) & 0xFFF;
                                             c.ebx = call.ebx & 0xFFF0;
                                           },
                                       .kept = kept::all & ~(kept::eax | kept::ebx | kept::esi)});
    this->stub(L::check_placement_at_point, {.body =
                                                 [this](CpuState& c) {
                                                   const auto& call = this->t.calls().back();
                                                   offered.emplace_back(call.eax / 16, call.ebx / 16);
                                                   // Both globals are sampled during the call, because
                                                   // the override is back at 0 once the search has
                                                   // ended and could not be checked afterwards.
                                                   override_seen.push_back(this->get(L::placement_region_override));
                                                   slot_seen.push_back(this->dword(L::side_region_table));
                                                   // Carry clear accepts the tile. With accepted left
                                                   // empty, each tile offered is refused.
                                                   c.cf = accepted.count({call.eax / 16, call.ebx / 16}) == 0;
                                                 },
                                             .kept = kept::none});
  }
  void set_rect(u16 left, u16 top, u16 right, u16 bottom) {
    this->set_word(rect + 0, left), this->set_word(rect + 2, top);
    this->set_word(rect + 4, right), this->set_word(rect + 6, bottom);
  }
  void set_tile(u32 x, u32 y, u8 v) { this->set_byte(layer2 + y * 128 + x, v); }
  u8 tile(u32 x, u32 y) { return this->byte(layer2 + y * 128 + x); }
  u8 search(u8 wanted) {
    auto& c = this->t.c;
    c.edi = rect;
    // The wanted code is in CL; the junk in the upper half shows that the search does not depend
    // on the rest of ECX.
    c.ecx = 0xCCCC0000u | wanted;
    c.edx = 0xD, c.ebp = 0xE;
    this->run(L::find_terrain_tile_in_region);
    EXPECT_EQ(c.edi, rect);
    EXPECT_EQ(c.edx, 0xDu);
    EXPECT_EQ(c.ebp, 0xEu);
    // The carry is 0 when a tile was found and 1 when none was.
    return c.cf;
  }
  void TestBody() override {}
};

template <class L>
class TerrainTileSearch : public TileSearch<L> {};
TYPED_TEST_SUITE(TerrainTileSearch, Releases);

TYPED_TEST(TerrainTileSearch, FirstAcceptedTileRowByRowWins) {
  using L = TypeParam;
  // The right and bottom edges are exclusive, so columns 10 to 13 and rows 20 to 22 are searched.
  // Bit 7 is not part of the code: 0x85 and 0x05 both match 5.
  this->set_rect(10, 20, 14, 23);
  this->set_tile(12, 20, 0x85);  // rejected
  this->set_tile(11, 21, 0x05);  // rejected
  this->set_tile(13, 21, 0x85);  // accepted: the first of the accepted
  this->set_tile(10, 22, 0x05);  // accepted too, later
  this->set_tile(14, 20, 0x05);  // beyond the right edge
  this->accepted = {{13, 21}, {10, 22}};
  EXPECT_EQ(this->search(5), 0);
  const std::vector<std::pair<u32, u32>> offered{{12, 20}, {11, 21}, {13, 21}};
  EXPECT_EQ(this->offered, offered);
  // Success wipes the code of the tile taken, so the same search would not find that tile again.
  // Tiles that were refused or not reached keep theirs.
  EXPECT_EQ(this->tile(13, 21), 0x80) << "bit 7 kept";
  EXPECT_EQ(this->tile(12, 20), 0x85);
  EXPECT_EQ(this->tile(10, 22), 0x05);
  auto& c = this->t.c;
  EXPECT_EQ(c.eax, 13u * 16);
  EXPECT_EQ(c.ebx, 21u * 16);
  EXPECT_EQ(c.esi, L::tile_map + 21 * 128 + 13);
  EXPECT_EQ(c.ecx & 0xFF, 5u);
  // The override is on for each placement test and off again at the end, while the first entry of
  // the side table points to the territory being searched.
  EXPECT_EQ(this->override_seen, (std::vector<u32>{1, 1, 1}));
  EXPECT_EQ(this->slot_seen, (std::vector<u32>{this->rect, this->rect, this->rect}));
  EXPECT_EQ(this->get(L::placement_region_override), 0);
  // The scan's ends are kept in pixels in the last two fields of the view rectangle: 14 * 16 and
  // 23 * 16.
  EXPECT_EQ(this->dword(L::view_rect + 8), 14u * 16);
  EXPECT_EQ(this->dword(L::view_rect + 12), 23u * 16);
}

TYPED_TEST(TerrainTileSearch, NoTileLeavesTheMapAsItWas) {
  using L = TypeParam;
  this->set_rect(2, 3, 5, 6);
  this->set_tile(3, 4, 0x07);
  this->set_tile(2, 3, 0x80);
  EXPECT_EQ(this->search(0), 1) << "code 0 is sought like any other";
  // (2, 3) has code 0: offered and rejected.
  EXPECT_EQ(this->offered.size(), 8u);
  EXPECT_EQ(this->tile(3, 4), 0x07);
  // A failed search leaves EAX at the left edge and EBX at the bottom edge, both in pixels.
  EXPECT_EQ(this->t.c.eax, 2u * 16);
  EXPECT_EQ(this->t.c.ebx, 6u * 16);
  EXPECT_EQ(this->calls_of(L::tile_cell_of_point).size(), 9u);
}

TYPED_TEST(TerrainTileSearch, EmptyRectanglesStillExamineTheFirstColumnAndRow) {
  using L = TypeParam;
  // The ends are compared only after a tile or row has been done, so column 6 is examined although
  // left equals right, once each in rows 7 and 8.
  this->set_rect(6, 7, 6, 9);
  EXPECT_EQ(this->search(9), 1);
  EXPECT_EQ(this->calls_of(L::tile_cell_of_point).size(), 2u) << "one tile in each of two rows";
  this->t.forget_calls();
  // The bottom lies above the top, yet row 7 is still scanned in columns 6, 7 and 8.
  this->set_rect(6, 7, 9, 3);
  EXPECT_EQ(this->search(9), 1);
  EXPECT_EQ(this->calls_of(L::tile_cell_of_point).size(), 3u) << "the first row only";
}

// The DOS release's second entry, inside the row step: AX holds the left
// word, EBX the row just searched; the search goes on with the next row.
class TerrainTileRowStep : public TileSearch<Dos> {};

TEST_F(TerrainTileRowStep, GoesOnWithTheNextRowFromTheLeftEdge) {
  using L = Dos;
  set_rect(10, 20, 13, 23);
  // A search of code 5 ran before: its ends are in place.
  put(L::sought_terrain_code, 5);
  set_dword(L::view_rect + 8, 13 * 16);
  set_dword(L::view_rect + 12, 23 * 16);
  set_tile(11, 20, 0x05);  // on the row already done: not looked at
  set_tile(12, 21, 0x05);
  // The placement test would accept (11, 20) too, so only the skipped row keeps it from being the
  // result.
  accepted = {{11, 20}, {12, 21}};
  t.c.edi = rect;
  t.c.eax = 10;
  t.c.ebx = 20 * 16;
  run(L::find_terrain_tile_row_step);
  EXPECT_FALSE(t.c.cf);
  EXPECT_EQ(offered, (std::vector<std::pair<u32, u32>>{{12, 21}}));
  EXPECT_EQ(calls_of(L::tile_cell_of_point)[0].eax, 10u * 16);
  EXPECT_EQ(calls_of(L::tile_cell_of_point)[0].ebx, 21u * 16);
  // From the last row it ends at once.
  t.forget_calls();
  t.c.eax = 10;
  // Row 22 is the last one, since the bottom edge 23 is exclusive; the step to row 23 ends the
  // search before any cell is looked up.
  t.c.ebx = 22 * 16;
  run(L::find_terrain_tile_row_step);
  EXPECT_TRUE(t.c.cf);
  EXPECT_TRUE(calls_of(L::tile_cell_of_point).empty());
}

TYPED_TEST(TerrainTileSearch, RectanglesAreClippedToTheMap) {
  using L = TypeParam;
  this->set_rect(126, 125, 900, 0xFFFF);
  this->set_tile(127, 127, 0x03);
  this->accepted = {{127, 127}};
  EXPECT_EQ(this->search(3), 0);
  EXPECT_EQ(this->tile(127, 127), 0x00);
  EXPECT_EQ(this->calls_of(L::tile_cell_of_point).size(), 6u) << "columns 126-127, rows 125-127";
  // The ends stay as the rectangle gives them: only the scan is held to the map.
  EXPECT_EQ(this->dword(L::view_rect + 8), 900u * 16);
  EXPECT_EQ(this->dword(L::view_rect + 12), 0xFFFFu * 16);

  // An edge beyond the map starts at its last tile, and no cell past the
  // second layer is read or written; nothing found leaves EAX at the left
  // edge in pixels.
  this->t.forget_calls();
  this->set_rect(5000, 300, 6000, 400);
  EXPECT_EQ(this->search(3), 1);
  for (const auto& call : this->calls_of(L::tile_cell_of_point)) {
    EXPECT_LT(call.eax, 128u * 16);
    EXPECT_LT(call.ebx, 128u * 16);
  }
  EXPECT_EQ(this->calls_of(L::tile_cell_of_point).size(), 1u);
  EXPECT_EQ(this->t.c.eax, 5000u * 16);
  EXPECT_EQ(this->dword(L::view_rect + 8), 6000u * 16);
}

// Finds the nearest territory among those the test lists with border(). The stubbed matching
// routine publishes that list through the game's own count and array, and nearest() runs the
// search with a point and a side.
template <class L>
struct Neighbours : Upkeep<L> {
  std::vector<u32> listed;
  Neighbours() {
    this->region_of_column = {{1, this->region(0)}};
    this->stub_region_lookup();
    this->stub(L::match_unit_regions, {.body =
                                           [this](CpuState& c) {
                                             put(c, L::neighbour_region_count, static_cast<u32>(listed.size()));
                                             for (u32 i = 0; i < listed.size(); ++i)
                                               this->set_dword(L::neighbour_region_list + 4 * i, listed[i]);
                                           },
                                       .kept = kept::none});
  }
  // A bordering territory of `owner` with its target tile at (tx, ty).
  u32 border(u32 i, u8 owner, u8 tx, u8 ty) {
    this->make_region(i, owner);
    this->set_byte(this->region(i) + 18, tx);
    this->set_byte(this->region(i) + 19, ty);
    listed.push_back(this->region(i));
    return this->region(i);
  }
  u8 nearest(u16 x, u16 y, u8 side) {
    auto& c = this->t.c;
    // The point is in AX and BX and the side in DL, with junk above them. The other registers get
    // distinct values, so the check that only EAX changes would notice a swap as well.
    c.eax = 0xAAAA0000u | x, c.ebx = 0xBBBB0000u | y, c.ecx = 0xC, c.edx = 0xDD00u | side, c.esi = 5, c.edi = 6,
    c.ebp = 7;
    const CpuState before = c;
    this->run(L::find_nearest_neighbour_region);
    this->expect_registers_kept(before, kept::eax);
    return c.cf;
  }
  // Tests create this machine as a local variable, which needs a concrete class; the body itself
  // is not run.
  void TestBody() override {}
};

TEST(NearestNeighbourRegion, OwnSideOrSharedTerritoriesNearestFirst) {
  Neighbours<Dos> m;
  // From (300, 160) this territory is only 20 pixels away, the shared one 180 and side 1's own
  // 140, so the owner check has to come before the distance.
  m.border(1, 2, 20, 10);               // another side: never
  const u32 shared = m.border(2, 4, 30, 10);  // side code 4: for every side
  const u32 own = m.border(3, 1, 10, 10);
  m.set_word(m.region(4), 0xFFFF);      // not in use, though near
  m.listed.push_back(m.region(4));
  // Side 1 owns it, and its tile at x 304 is just 4 pixels away, so only the 0xFFFF in its first
  // word keeps it out.
  m.set_byte(m.region(4) + 8, 1);
  m.set_byte(m.region(4) + 18, 19);
  m.set_byte(m.region(4) + 19, 10);
  EXPECT_EQ(m.nearest(300, 160, 1), 0);
  EXPECT_EQ(m.t.c.eax, own);
  EXPECT_EQ(m.dword(Dos::view_rect), 300u);
  EXPECT_EQ(m.dword(Dos::view_rect + 4), 160u);
  // Side 3 has no territory of its own in the list, which leaves the shared one although it is the
  // farthest.
  EXPECT_EQ(m.nearest(300, 160, 3), 0);
  EXPECT_EQ(m.t.c.eax, shared);
  EXPECT_EQ(m.calls_of(Dos::find_region_at_point)[0].esi, 5u);
  EXPECT_EQ(m.calls_of(Dos::match_unit_regions)[0].esi, m.region(0));
}

TEST(NearestNeighbourRegion, TiesGoToTheFirstListedAndZeroWins) {
  Neighbours<Dos> m;
  const u32 first = m.border(1, 0, 10, 20);
  // Both tiles are 160 pixels from (320, 320), so a later territory has to be strictly nearer to
  // replace the first.
  m.border(2, 0, 30, 20);  // as far on the other side
  EXPECT_EQ(m.nearest(320, 320, 0), 0);
  EXPECT_EQ(m.t.c.eax, first);
  Neighbours<Dos> n;
  // Owner 5 is accepted for side 2, as owner 4 was for other sides. The second and third
  // territories lie exactly on the point, and the earlier one is kept.
  n.border(1, 5, 12, 12);
  const u32 at_point = n.border(2, 5, 20, 20);
  n.border(3, 5, 20, 20);
  EXPECT_EQ(n.nearest(320, 320, 2), 0);
  EXPECT_EQ(n.t.c.eax, at_point);
}

TEST(NearestNeighbourRegion, NoneToOffer) {
  Neighbours<Dos> m;
  EXPECT_EQ(m.nearest(300, 160, 1), 1) << "no bordering territory";
  m.border(1, 0, 10, 10);
  // Owners 0 and 3 are neither side 1 nor shared, so a list that is not empty still ends with the
  // carry set.
  m.border(2, 3, 10, 10);
  EXPECT_EQ(m.nearest(300, 160, 1), 1) << "none of the side's";
}

}  // namespace
}  // namespace kolv
