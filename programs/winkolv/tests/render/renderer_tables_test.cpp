/*
 * Checks the routine that fills a blend table of six rows of 256 bytes and copies the four side
 * colours to the territory fill colours.
 */
#include "render_fixture.h"

namespace kolv {
namespace {

template <class L>
class RendererTables : public RenderHarness<L> {};
TYPED_TEST_SUITE(RendererTables, Releases);

TYPED_TEST(RendererTables, TheBlendTablesRowsPaintSidesBlackOrTheTerrain) {
  using L = TypeParam;
  // Rows 0 to 3 each hold one side's colour plus 1 in a byte, so 0x10 gives 0x11 and 255 wraps to
  // 0. Row 4 is all 0, and row 5 maps each value to itself.
  const u8 sides[4] = {0x10, 255, 0, 0x7F};
  for (u32 s = 0; s < 4; ++s) this->set_byte(L::side_overview_colours + s, sides[s]);
  this->set_byte(L::territory_fill_colours + 4, 0x44);
  this->set_byte(L::territory_fill_colours + 5, 0x55);
  this->set_byte(L::blend_table + 1536, 0xEE);  // the first value behind the table
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::fill_blend_table);
  // These three registers are changed by the routine, so they are exempt here and their final
  // values are checked below.
  this->expect_registers_kept(before, kept::eax | kept::ecx | kept::edi);
  for (u32 s = 0; s < 256; ++s) {
    for (u32 side = 0; side < 4; ++side)
      ASSERT_EQ(this->byte(L::blend_table + 256 * side + s), static_cast<u8>(sides[side] + 1)) << side;
    ASSERT_EQ(this->byte(L::blend_table + 1024 + s), 0);
    ASSERT_EQ(this->byte(L::blend_table + 1280 + s), s);
  }
  EXPECT_EQ(this->byte(L::blend_table + 1536), 0xEE);
  // Only the first four colours are overwritten; 0x44 and 0x55 behind them must survive.
  EXPECT_EQ(this->bytes(L::territory_fill_colours, 6), (std::vector<u8>{0x10, 255, 0, 0x7F, 0x44, 0x55}));
  EXPECT_EQ(this->t.c.eax, this->dword(L::territory_fill_colours));
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, L::blend_table + 1536);
}

}  // namespace
}  // namespace kolv
