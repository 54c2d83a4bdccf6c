// The tile class table built from the world type's three class lists, over
// both releases.
#include "game_module_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 lists = 0x3000000;

template <class L>
class TileClassTableBuild : public GameModuleHarness<L> {
 protected:
  // Writes the three lists, each with its end marker, and builds the table
  // over an old one of 0x77 bytes.
  void build(const std::vector<std::vector<u32>>& classes) {
    u32 p = lists;
    for (const auto& list : classes) {
      for (const u32 tile : list) this->set_word(p, tile), p += 2;
      this->set_word(p, tile_class_list_end);
      p += 2;
    }
    this->set_byte(p, 0x5A);
    recomp::fill_guest(this->t.c, L::TileClassTable, 0x77, tile_class_entries);
    this->put(L::tile_class_lists, lists);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::build_tile_class_table);
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::esi |
                                            kept_registers::edi);
    EXPECT_EQ(this->t.c.esi, p) << "just after the third list's end";
  }
  u8 entry(u32 tile) { return this->byte(L::TileClassTable + tile); }
};
TYPED_TEST_SUITE(TileClassTableBuild, Releases);

TYPED_TEST(TileClassTableBuild, EachListGivesItsClassAndTheLastListNamingATileWins) {
  this->build({{5, 7, 5, 0}, {7, 495, 300}, {300, 511}});
  const std::pair<u32, u8> expected[] = {{0, 0},   {5, 0},   {7, 1},   {495, 1}, {300, 2},
                                         {511, 2}, {1, 255}, {6, 255}, {494, 255}};
  for (const auto& [tile, cls] : expected) EXPECT_EQ(this->entry(tile), cls) << tile;
  u32 unnamed = 0;
  for (u32 tile = 0; tile < tile_class_entries; ++tile) unnamed += this->entry(tile) == tile_class_none;
  EXPECT_EQ(unnamed, tile_class_entries - 6);
}

TYPED_TEST(TileClassTableBuild, EmptyListsLeaveEveryEntryUnclassed) {
  this->build({{}, {}, {}});
  for (u32 tile = 0; tile < tile_class_entries; ++tile) ASSERT_EQ(this->entry(tile), tile_class_none) << tile;
  this->build({{}, {12}, {}});
  EXPECT_EQ(this->entry(12), 1);
  EXPECT_EQ(this->entry(11), tile_class_none);
}

// Numbers past the table would land on the class-list pointer after it and
// beyond: they are passed over.
TYPED_TEST(TileClassTableBuild, NumbersPastTheTableAreNotWritten) {
  this->set_byte(TypeParam::TileClassTable + 600, 0x33);
  this->build({{512, 600, 0xFFFE}, {3}, {}});
  EXPECT_EQ(this->get(TypeParam::tile_class_lists), lists);
  EXPECT_EQ(this->byte(TypeParam::TileClassTable + 600), 0x33);
  EXPECT_EQ(this->entry(3), 1);
}

}  // namespace
}  // namespace kolv
