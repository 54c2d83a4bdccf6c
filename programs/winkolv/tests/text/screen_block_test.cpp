// The screen block under the pointer, saved from the banked SVGA screen: a
// 640 x 480 screen behind a 64 KB window that the bank switch fills.
#include <vector>

#include "text_fixture.h"

namespace kolv {
namespace {

using L = Dos;
namespace kept = testing::kept;

constexpr u32 buffer = 0x00500000;
constexpr u32 window = 0xA0000;

class ScreenBlock : public testing::TextTest<Dos> {
 protected:
  ScreenBlock() : screen(640 * 480) {
    for (u32 y = 0; y < 480; ++y)
      for (u32 x = 0; x < 640; ++x) screen[640 * y + x] = static_cast<u8>(3 * x + 7 * y);
    // Rows that cross a bank boundary are 0; others count the rows from them
    // that lie wholly in their bank.
    for (u32 y = 0; y < 480; ++y) {
      const u32 offset = 640 * y;
      const u32 bank_end = (offset / 65536 + 1) * 65536;
      const u32 rows = offset + 640 > bank_end ? 0 : (bank_end - offset) / 640;
      set_byte(L::bank_row_runs + y, rows > 255 ? 255 : rows);
    }
    set_dword(L::view_origin_x.address, 0);
    set_dword(L::view_origin_y.address, 0);
    set_dword(L::view_width.address, 640);
    set_dword(L::view_height.address, 480);
    stub(L::set_svga_bank, keeping(kept::esi | kept::ebp, [this](CpuState& c) {
           const u16 bank = static_cast<u16>(t.calls().back().eax);
           put(L::current_svga_bank, bank);
           for (u32 i = 0; i < 65536; ++i) {
             const u32 at = 65536 * bank + i;
             recomp::wr8(c, window + i, at < screen.size() ? screen[at] : 0);
           }
         }));
    for (u32 i = 0; i < 256; ++i) set_byte(buffer + i, 0xEE);
  }

  void save(u32 ax, u32 bx) {
    t.c.eax = 0xABCD0000 | ax;
    t.c.ebx = 0x12340000 | bx;
    t.c.esi = buffer;
    t.c.ebp = 0xB0B0;
    run(L::save_screen_block_svga);
  }
  // Whether the buffer holds the screen's pixels of the block at (x, y) in
  // the columns and rows given, and 0xEE elsewhere.
  void expect_block(u32 x, u32 y, u32 first_column, u32 columns, u32 first_row, u32 rows) {
    for (u32 r = 0; r < 16; ++r)
      for (u32 k = 0; k < 16; ++k) {
        const bool copied = r >= first_row && r < first_row + rows && k >= first_column && k < first_column + columns;
        const u8 want = copied ? screen[640 * (y + r) + x + k] : 0xEE;
        ASSERT_EQ(byte(buffer + 16 * r + k), want) << "row " << r << " column " << k;
      }
  }
  std::vector<u32> banks() const {
    std::vector<u32> out;
    for (const auto& call : t.calls()) out.push_back(call.eax & 0xFFFF);
    return out;
  }

  u32 get_field(u32 offset) { return dword(L::save_block + offset); }

  std::vector<u8> screen;
};

TEST_F(ScreenBlock, ABlockInsideOneBank) {
  save(100, 10);
  expect_block(100, 10, 0, 16, 0, 16);
  EXPECT_EQ(banks(), std::vector<u32>{0});
  EXPECT_EQ(t.c.ebp, 0xB0B0u);
}

TEST_F(ScreenBlock, ARowThatCrossesIntoTheNextBank) {
  // Row 102 runs from 65280 to 65919: the block's fifth row crosses at x 256.
  ASSERT_EQ(byte(L::bank_row_runs + 98), 4);
  save(250, 98);
  expect_block(250, 98, 0, 16, 0, 16);
  EXPECT_EQ(banks(), (std::vector<u32>{0, 1}));
  EXPECT_EQ(get(L::current_svga_bank), 1);
}

TEST_F(ScreenBlock, RowsThatEndAtABankBoundaryMapTheNextBank) {
  // Rows 297 to 306: 640 x 307 = 196480 crosses 196608 at row 307; the rows
  // before it lie in bank 2 and row 307 crosses into bank 3.
  save(0, 300);
  expect_block(0, 300, 0, 16, 0, 16);
  EXPECT_EQ(banks(), (std::vector<u32>{2, 3}));
}

TEST_F(ScreenBlock, TheRightEdgeCutsColumns) {
  save(630, 40);
  expect_block(630, 40, 0, 10, 0, 16);
  EXPECT_EQ(get_field(16), 6u);
  EXPECT_EQ(get_field(8), 10u);
}

TEST_F(ScreenBlock, BlocksOutsideTheViewCopyNothing) {
  for (const auto& [x, y] : {std::pair{100u, 600u}, std::pair{65531u, 10u}, std::pair{640u, 0u}}) {
    save(x, y);
    expect_block(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(t.calls().empty());
  }
}

TEST_F(ScreenBlock, AViewThatDoesntStartAtTheCornerCutsTopAndLeftInPlace) {
  set_dword(L::view_origin_x.address, 20);
  set_dword(L::view_origin_y.address, 30);
  save(10, 25);
  expect_block(10, 25, 10, 6, 5, 11);
  // Nothing is written before the buffer or past its end.
  EXPECT_EQ(byte(buffer - 1), 0);
  EXPECT_EQ(byte(buffer + 256), 0);
}

}  // namespace
}  // namespace kolv
