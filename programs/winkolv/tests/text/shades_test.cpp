// The colour search and the shade table, shaded map pixels, tile cells and
// the save of the draw colour table.
#include <array>

#include "text_fixture.h"

namespace kolv {
namespace {

using Colour = std::array<u8, 3>;
using recomp::testing::StubCall;

// Tests how a brighter match for a palette colour is found, and how the shade table and shaded map
// pixels build on that. Tests write palette entries, run the search through `search`, and read its
// working bytes through `state`. A palette must be set before a search, since the result depends
// on all the entries and not just on the base. The table test replaces the search with a stub, so
// it checks order and storage apart from colour matching.
template <class L>
class Shades : public testing::TextTest<L> {
 protected:
  void set_entry(u32 index, Colour c) {
    for (u32 k = 0; k < 3; ++k) this->set_byte(L::game_palette + 3 * index + k, c[k]);
  }
  // Every entry far from anything the tests look for, and dark.
  void dark_palette() {
    for (u32 i = 0; i < 256; ++i) set_entry(i, {0, 0, 0});
  }
  // Runs one search with the base entry in AL and the brightening step in BL, and returns the
  // entry found in AL. EBX is noted after BL is set, so the check covers the step too; the search
  // may change no other general register than EAX.
  u8 search(u8 base, u8 step) {
    auto& c = this->t.c;
    this->t.poison_registers();
    recomp::set_al(c, base);
    recomp::set_bl(c, step);
    const u32 ebx = c.ebx;
    this->run(L::find_brightened_colour);
    EXPECT_EQ(c.ebx, ebx);
    EXPECT_EQ(c.ecx, 0x11110001u);
    EXPECT_EQ(c.edx, 0x11110002u);
    EXPECT_EQ(c.esi, 0x11110006u);
    EXPECT_EQ(c.edi, 0x11110007u);
    EXPECT_EQ(c.ebp, 0x11110005u);
    return recomp::al(c);
  }
  // The bytes read here are the base levels at 4 to 6 in the order red, blue, green, then the
  // targets at 7 to 9 and the weights at 10 to 12, both in the order red, green, blue.
  u8 state(u32 offset) { return this->byte(L::colour_search_state + offset); }
};
TYPED_TEST_SUITE(Shades, testing::Releases);
using ShadesDos = Shades<Dos>;

// The distance is the sum of each channel's difference from the target times its weight. Entry 40
// gives (1 + 1 + 1) * 2 = 6 and entry 41 gives 2 * 2 = 4, so 41 wins. An entry with any channel
// below the base is passed over, as entry 42 is with 19 against 20.
TYPED_TEST(Shades, TheSearchFindsTheNearestEntryNoDarkerThanTheBase) {
  using L = TypeParam;
  this->dark_palette();
  this->set_entry(10, {20, 20, 20});
  // The target is (23, 23, 23), every weight 2 (20 / 8).
  this->set_entry(40, {24, 22, 22});  // distance 6
  this->set_entry(41, {23, 23, 21});  // distance 4
  this->set_entry(42, {23, 23, 19});  // distance 8, and darker than the base: never taken
  EXPECT_EQ(this->search(10, 3), 41);
  // Ties go to the lower entry.
  this->set_entry(30, {23, 23, 21});
  EXPECT_EQ(this->search(10, 3), 30);
  // The camera word receives 5 on every search.
  EXPECT_EQ(this->dword(L::camera_view_first_word.address), 5u);
}

TYPED_TEST(Shades, EntryZeroIsNeverTheResultAndNothingAcceptedGivesOne) {
  this->dark_palette();
  this->set_entry(0, {40, 40, 40});
  this->set_entry(5, {40, 40, 41});
  EXPECT_EQ(this->search(0, 1), 5);  // entry 0 matches best but is no candidate
  // The target stays at 63 and each other entry is darker than the base, so none is accepted and
  // the result is the fallback 1, even though entry 1 is black.
  this->set_entry(0, {63, 63, 63});  // brighter than every other entry
  this->set_entry(5, {10, 10, 10});
  EXPECT_EQ(this->search(0, 1), 1);
  // With step 0 the result is the lowest entry equal to the base colour.
  this->set_entry(3, {10, 10, 10});
  EXPECT_EQ(this->search(5, 0), 3);
}

// Each target is the base level plus the step, held at 63, the highest palette level: 60 + 5 gives
// 63. Each weight is the level divided by 8, rounded down but at least 1: 60 gives 7, 15 gives 1
// and 0 also gives 1.
TYPED_TEST(Shades, TargetsClampAndWeightsComeFromTheBaseLevels) {
  struct Case {
    Colour base;
    u8 step;
    Colour target, weight;
  };
  const Case cases[] = {
      {{60, 16, 15}, 5, {63, 21, 20}, {7, 2, 1}},
      {{63, 63, 63}, 15, {63, 63, 63}, {7, 7, 7}},
      {{0, 24, 56}, 1, {1, 25, 57}, {1, 3, 7}},
      {{23, 31, 8}, 9, {32, 40, 17}, {2, 3, 1}},
  };
  for (const Case& k : cases) {
    this->dark_palette();
    this->set_entry(9, k.base);
    this->search(9, k.step);
    EXPECT_EQ(this->state(4), k.base[0]);  // base red, blue, green
    EXPECT_EQ(this->state(5), k.base[2]);
    EXPECT_EQ(this->state(6), k.base[1]);
    for (u32 ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(this->state(7 + ch), k.target[ch]) << int{k.base[0]} << " channel " << ch;
      EXPECT_EQ(this->state(10 + ch), k.weight[ch]) << int{k.base[0]} << " channel " << ch;
    }
  }
}

// The eight rows use the odd steps 1, 3, up to 15, so row r holds step 2 * r + 1 and there are 8 *
// 256 = 2048 searches.
TYPED_TEST(Shades, TheTableTakesStepsOneToFifteenRowByRow) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Returning base XOR step gives a value that depends on both inputs, so a result stored in the
  // wrong row or column shows up.
  this->stub(L::find_brightened_colour, keeping(testing::kept::all, [](CpuState& cpu) {
               recomp::set_al(cpu, recomp::al(cpu) ^ recomp::bl(cpu));
             }));
  c.edx = 0xD0D0;
  c.ebp = 0xB0B0;
  this->run(L::build_shade_table);
  const auto calls = this->calls_of(L::find_brightened_colour);
  ASSERT_EQ(calls.size(), 2048u);
  for (u32 row = 0; row < 8; ++row)
    for (u32 colour = 0; colour < 256; ++colour) {
      const StubCall& call = calls[256 * row + colour];
      ASSERT_EQ(call.eax & 0xFF, colour);
      ASSERT_EQ(call.ebx & 0xFF, 2 * row + 1);
      ASSERT_EQ(this->byte(L::shade_table + 256 * row + colour), colour ^ (2 * row + 1));
    }
  // The loop counters are left one past their last values: colour 256 after 255, and step 17 after
  // 15.
  EXPECT_EQ(c.eax, 256u);
  EXPECT_EQ(c.ebx, 17u);
  EXPECT_EQ(c.ecx, 0u);
  EXPECT_EQ(c.esi, L::game_palette);
  EXPECT_EQ(c.edi, L::shade_pointer_table);
  EXPECT_EQ(c.edx, 0xD0D0u);
  EXPECT_EQ(c.ebp, 0xB0B0u);
}

// With the real search in place, the last call is colour 255 with step 15, so the targets left
// behind are 8 + 15 = 23, 16 + 15 = 31 and 24 + 15 = 39.
TYPED_TEST(Shades, AfterTheTableTheStateHoldsTheLastSearch) {
  using L = TypeParam;
  this->dark_palette();
  this->set_entry(255, {8, 16, 24});
  this->run(L::build_shade_table);
  EXPECT_EQ(this->state(7), 23);  // colour 255, step 15
  EXPECT_EQ(this->state(8), 31);
  EXPECT_EQ(this->state(9), 39);
  EXPECT_EQ(this->dword(L::camera_view_first_word.address), 5u);
}

// CL alone chooses the table: 0xABCDEF03 takes pointer 3. The pixel read, 0x40, indexes that
// table, whose entries are 255 - i, so 191 is plotted. ECX is restored afterwards, while EDX keeps
// the old pixel and ESI the address of the entry used.
TYPED_TEST(Shades, AMapPixelIsReplacedByItsEntryInTheChosenTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  constexpr u32 colour_table = 0x00500000;
  for (u32 i = 0; i < 256; ++i) this->set_byte(colour_table + i, 255 - i);
  this->set_dword(L::shade_pointer_table + 4 * 3, colour_table);
  this->stub(L::read_map_pixel,
             keeping(testing::kept::eax | testing::kept::ebx | testing::kept::ecx | testing::kept::edi,
                     [](CpuState& cpu) { cpu.edx = 0x40; }));
  this->stub(L::plot_map_pixel, keeping(testing::kept::all));
  this->t.poison_registers();
  c.eax = 100;
  c.ebx = 200;
  c.ecx = 0xABCDEF03;
  this->run(L::shade_map_pixel_thunk);
  const auto plots = this->calls_of(L::plot_map_pixel);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].eax, 100u);
  EXPECT_EQ(plots[0].ebx, 200u);
  EXPECT_EQ(plots[0].ecx, 255u - 0x40);
  EXPECT_EQ(c.eax, 100u);
  EXPECT_EQ(c.ebx, 200u);
  EXPECT_EQ(c.ecx, 0xABCDEF03u);
  EXPECT_EQ(c.edx, 0x40u);
  EXPECT_EQ(c.esi, colour_table + 0x40);
}

// This routine fills the same three weight bytes by another rule than the level / 8 of the search.
// Each weight is the largest brightening less the channel's own, but at least 1: with 5, 8 and 1
// the weights are 8 - 5 = 3, then 1 in place of 0, and 8 - 1 = 7.
TEST_F(ShadesDos, SearchWeightsFromTheShortfallBehindTheLargestBrightening) {
  auto& c = this->t.c;
  const u32 state = Dos::colour_search_state;
  // Base red 10, blue 30, green 20; targets 15, 28, 31: brightenings 5, 8, 1.
  for (const auto& [offset, value] : {std::pair{4u, 10}, {5u, 30}, {6u, 20}, {7u, 15}, {8u, 28}, {9u, 31}})
    this->set_byte(state + offset, value);
  this->t.poison_registers();
  this->run(Dos::set_colour_search_weights);
  EXPECT_EQ(this->state(10), 3);
  EXPECT_EQ(this->state(11), 1);
  EXPECT_EQ(this->state(12), 7);
  EXPECT_EQ(c.eax, 0x11110703u);  // AH = the last shortfall
  EXPECT_EQ(c.ebx, 0x11110001u);
  EXPECT_EQ(c.ecx, 0x11110007u);
  EXPECT_EQ(c.edx, 0x11110008u);
}

template <class L>
using TileCells = testing::TextTest<L>;
TYPED_TEST_SUITE(TileCells, testing::Releases);

// The map has 128 cells of 16 pixels in a row: cell 129 is column 1 of row 1, so its point is (16,
// 16). ZF follows x alone here, as cell 640 shows with x 0 and y 80.
TYPED_TEST(TileCells, CellsAndMapPointsConvert) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Index {
    u32 esi, x, y;
    u8 zf;
  };
  for (const Index k : {Index{129, 16, 16, 0}, Index{16383, 2032, 2032, 0}, Index{128 * 5, 0, 80, 1}}) {
    c.esi = k.esi;
    this->run(L::tile_index_to_map_point);
    EXPECT_EQ(c.eax, k.x);
    EXPECT_EQ(c.ebx, k.y);
    EXPECT_EQ(c.esi, k.esi);
    EXPECT_EQ(c.zf, k.zf);
  }
  struct Point {
    u32 x, y, column, row16, cell;
    u8 zf;
  };
  // The row is returned times 16, so the cell is that value times 8 plus the column: 2032 * 8 +
  // 127 = 16383. The last point shows that just the low 16 bits of x and y count, and that the
  // result isn't limited to the map's 16384 cells.
  for (const Point k : {Point{2047, 2047, 127, 2032, 16383, 0}, Point{15, 15, 0, 0, 0, 1},
                        Point{0xFFFF0030, 0x12345, 3, 0x2340, 0x2340 * 8 + 3, 0}}) {
    c.eax = k.x;
    c.ebx = k.y;
    this->run(L::map_point_to_tile_cell);
    EXPECT_EQ(c.eax, k.column);
    EXPECT_EQ(c.ebx, k.row16);
    EXPECT_EQ(c.esi, L::tile_map + k.cell);
    EXPECT_EQ(c.zf, k.zf);
    EXPECT_EQ(c.cf | c.sf | c.of, 0);
  }
}

// The table is overwritten between save and restore, so the old values can only come from the save
// area. Both flags are set first because the pair must keep them, along with ECX, ESI and EDI.
TYPED_TEST(TileCells, TheDrawColourTableIsSavedAndRestored) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (u32 i = 0; i < 16; ++i) this->set_byte(L::draw_colour_table + i, 16 + i);
  this->t.poison_registers();
  c.zf = 1, c.cf = 1;
  this->run(L::save_draw_colour_table);
  for (u32 i = 0; i < 16; ++i) this->set_byte(L::draw_colour_table + i, 80 + i);
  this->run(L::restore_draw_colour_table);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(this->byte(L::draw_colour_table + i), 16 + i);
  EXPECT_EQ(c.ecx, 0x11110001u);
  EXPECT_EQ(c.esi, 0x11110006u);
  EXPECT_EQ(c.edi, 0x11110007u);
  EXPECT_EQ(c.zf & c.cf, 1);
  // The save area is also entries 176 to 191 of the font width table.
  EXPECT_EQ(L::saved_draw_colour_table, L::font_width_table + 176);
}

}  // namespace
}  // namespace kolv
