/*
 * Checks how the list of animated map cells is built, for each release in the typed suite. A test
 * writes tile lists into the 34-byte animation records and graphics into the two map layers, then
 * runs the builder. The builder first maps graphics to records in an index where 255 means not
 * animated, then walks the cells in order and adds a 16-byte entry for each animated one. Random
 * values come from a script, which makes the start values and phases predictable.
 */
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

// A map and its animation records; the generator is scripted.
template <class L>
class AnimatedCellList : public ReleaseHarness<L> {
 public:
  // Google Test leaves this pure virtual; the empty body makes the fixture a concrete class by
  // itself.
  void TestBody() override {}
  static constexpr u32 record_size = 34, entry_size = 16;
  AnimatedCellList() {
    // Emptied records: every tile list ends at once.
    for (u32 i = 0; i < 20 * record_size; i += 2) this->set_word(L::tile_animation_records + i, 0xFFFF);
    this->script_random({});
  }
  static constexpr u32 record(u32 n) { return L::tile_animation_records + n * record_size; }
  static constexpr u32 entry(u32 k) { return L::animated_cell_table + k * entry_size; }
  // The words start at byte 2 of the record and no end mark is added. The 0xFFFF words from the
  // constructor end the list, so a second, shorter call for one record would leave old words
  // behind.
  void tiles(u32 n, std::vector<u16> words) {
    for (u32 k = 0; k < words.size(); ++k) this->set_word(record(n) + 2 + 2 * k, words[k]);
  }
  // The low eight bits go to layer 1 and the ninth to bit 7 of layer 2: 0x123 is stored as 0x23
  // and 0x85. The 5 fills low bits of layer 2 that must not affect the graphic.
  void graphic(u32 cell, u32 g) {
    this->set_byte(L::tile_map_layer_1 + cell, g & 0xFF);
    this->set_byte(L::tile_map_layer_2 + cell, (g & 0x100 ? 0x80 : 0) | 5);
  }
};

TYPED_TEST_SUITE(AnimatedCellList, Releases);

TYPED_TEST(AnimatedCellList, MapWithoutAnimatedGraphicsLeavesAnEmptyList) {
  using L = TypeParam;
  // Junk in the table and a count of 5 show that the builder clears all 16000 bytes itself. The
  // mismatches are summed so that a failure gives one message, not thousands.
  for (u32 i = 0; i < 16000; ++i) this->set_byte(L::animated_cell_table + i, 0x77);
  this->put(L::animated_cell_count, 5u);
  this->run(L::build_animated_cell_list);
  u32 wrong = 0;
  for (u32 i = 0; i < 16000; ++i) wrong += this->byte(L::animated_cell_table + i) != 0;
  for (u32 i = 0; i < 960; ++i) wrong += this->byte(L::tile_animation_index + i) != 255;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(this->get(L::animated_cell_count), 0u);
  EXPECT_EQ(this->random_draws, 0u);
}

TYPED_TEST(AnimatedCellList, TileWordsNameNineBitGraphics) {
  using L = TypeParam;
  // Bit 15 of a word is the graphic's ninth bit, so 0x8123 names 0x123. The 0xFFFF ends the list
  // before 0x0046 is reached. Graphic 0x45 is named again by record 7, and the later record wins.
  this->tiles(2, {0x8123, 0x0045, 0xFFFF, 0x0046});
  this->tiles(3, {0xFFFF, 0x0047});
  this->tiles(7, {0x7F45});  // bits 8-14 dropped: graphic 0x45, now of record 7
  this->graphic(10, 0x123);
  this->graphic(11, 0x023);
  this->graphic(12, 0x045);
  this->graphic(13, 0x046);
  this->graphic(14, 0x047);
  this->run(L::build_animated_cell_list);
  EXPECT_EQ(this->byte(L::tile_animation_index + 0x123), 2);
  EXPECT_EQ(this->byte(L::tile_animation_index + 0x45), 7);
  EXPECT_EQ(this->byte(L::tile_animation_index + 0x46), 255);
  EXPECT_EQ(this->byte(L::tile_animation_index + 0x47), 255);
  ASSERT_EQ(this->get(L::animated_cell_count), 2u);
  EXPECT_EQ(this->dword(TestFixture::entry(0)), TestFixture::record(2));
  EXPECT_EQ(this->word(TestFixture::entry(0) + 8), 10);
  EXPECT_EQ(this->dword(TestFixture::entry(1)), TestFixture::record(7));
  EXPECT_EQ(this->word(TestFixture::entry(1) + 8), 12);
  EXPECT_EQ(this->dword(TestFixture::entry(2)), 0u);
}

TYPED_TEST(AnimatedCellList, EntryFieldsAndRandomDrawsInCellOrder) {
  using L = TypeParam;
  // Record 4: a random even start; record 5: a random phase 0-15.
  this->tiles(4, {0x0010});
  this->set_byte(TestFixture::record(4) + 0, 9);
  this->set_byte(TestFixture::record(4) + 1, 255);
  this->set_byte(TestFixture::record(4) + 26, 0);
  this->set_byte(TestFixture::record(4) + 28, 0x31);
  this->set_byte(TestFixture::record(4) + 29, 0x32);
  this->tiles(5, {0x0011});
  this->set_byte(TestFixture::record(5) + 0, 0);
  this->set_byte(TestFixture::record(5) + 1, 0);
  this->set_byte(TestFixture::record(5) + 28, 0);
  this->set_byte(TestFixture::record(5) + 29, 0);
  this->set_byte(TestFixture::record(5) + 26, 1);
  this->graphic(300, 0x10);
  this->graphic(301, 0x11);
  this->graphic(16383, 0x10);
  // Each entry takes one value, in cell order. Record 4 has 255 in byte 1 and uses the low byte
  // made even as start and phase: 0x12F7 gives 0xF6 and 0x0081 gives 0x80. Record 5 has 1 in byte
  // 26 and uses the low four bits as phase: 0xBEEF gives 0x0F.
  this->script_random({0x12F7, 0xBEEF, 0x0081});
  this->t.c.ebx = 0xB0B0B0B0;
  this->run(L::build_animated_cell_list);
  EXPECT_EQ(this->random_draws, 3u);
  EXPECT_EQ(this->t.c.ebx, 0xB0B0B0B0u);
  struct Entry {
    u32 record;
    u8 frame, start, zero, frame_copy;
    u16 cell;
    u8 b10, b11, phase;
  };
  const Entry expected[] = {{TestFixture::record(4), 9, 0xF6, 0, 9, 300, 0x31, 0x32, 0xF6},
                            {TestFixture::record(5), 0, 0, 0, 0, 301, 0, 0, 0x0F},
                            {TestFixture::record(4), 9, 0x80, 0, 9, 16383, 0x31, 0x32, 0x80}};
  for (u32 k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const u32 e = TestFixture::entry(k);
    const Entry& x = expected[k];
    EXPECT_EQ(this->dword(e), x.record);
    EXPECT_EQ(this->byte(e + 4), x.frame);
    EXPECT_EQ(this->byte(e + 5), x.start);
    EXPECT_EQ(this->byte(e + 6), x.zero);
    EXPECT_EQ(this->byte(e + 7), x.frame_copy);
    EXPECT_EQ(this->word(e + 8), x.cell);
    EXPECT_EQ(this->byte(e + 10), x.b10);
    EXPECT_EQ(this->byte(e + 11), x.b11);
    EXPECT_EQ(this->byte(e + 12), x.phase);
    EXPECT_EQ(this->byte(e + 13), 0);
  }
  EXPECT_EQ(this->get(L::animated_cell_count), 3u);
}

TYPED_TEST(AnimatedCellList, AFullTableEndsTheList) {
  using L = TypeParam;
  // The table has room for 16000 / 16 = 1000 entries. The DOS release fills them all; otherwise
  // the list stops one short and the last entry stays zero. Of the 1200 animated cells, entry k
  // holds cell 2 * k, so the last one kept is 1998 or 1996.
  const u32 capacity = L::is_dos ? 1000 : 999;
  this->tiles(0, {0x0020});
  for (u32 i = 0; i < 1200; ++i) this->graphic(2 * i, 0x20);
  this->run(L::build_animated_cell_list);
  EXPECT_EQ(this->get(L::animated_cell_count), capacity);
  EXPECT_EQ(this->word(TestFixture::entry(capacity - 1) + 8), 2 * (capacity - 1));
  EXPECT_EQ(this->dword(L::animated_cell_table + 16000 - 16), L::is_dos ? TestFixture::record(0) : 0u);
}

}  // namespace
}  // namespace kolv
