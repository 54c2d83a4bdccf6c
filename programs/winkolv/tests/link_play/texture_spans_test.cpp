// The texture of the texture-mapped drawing: images copied in with their
// zero border, refused images, and spans drawn from the texture.
#include "game_module_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using W = Win;

constexpr u32 image_data = 0x3000001;
constexpr u8 untouched = 0xEE;

class TextureSpans : public GameModuleHarness<Win> {
 protected:
  TextureSpans() { recomp::fill_guest(t.c, W::TextureBuffer, untouched, texture_bytes + 256); }
  u8 texel(u32 column, u32 row) { return byte(W::TextureBuffer + row * texture_row_bytes + column); }
  // Loads image 42 with poisoned registers and expects all but EAX kept.
  u32 load() {
    t.poison_registers();
    const CpuState before = t.c;
    const u32 result = call(W::load_image_into_texture, {42});
    expect_registers_kept(before, kept_registers::eax);
    return result;
  }
};

TEST_F(TextureSpans, AnImageSitsInsideAZeroBorderSquaredUpBelowIt) {
  // 16 x 8, its row 3 through the colour translation table.
  for (u32 i = 0; i < 256; ++i) set_byte(W::colour_remap_table + i, static_cast<u8>(255 - i));
  write_image(42, image_data, 8, 2, {0, 0, 0, 4, 0xFB}, [](u32 x, u32 y) { return static_cast<u8>(1 + x + 16 * y); });
  EXPECT_EQ(load(), 0x00080010u);
  EXPECT_EQ(get(W::texture_height), 8u);
  EXPECT_EQ(get(W::texture_width), 16u);
  EXPECT_EQ(get(W::texture_plane_size), 32u);
  EXPECT_EQ(get(W::texture_row_skip), 236u);
  EXPECT_EQ(get(W::texture_rows_left), 0u);
  for (u32 row = 0; row < 20; ++row) {
    for (u32 column = 0; column < 20; ++column) {
      const bool inside = row >= 2 && row < 10 && column >= 2 && column < 18;
      u8 expected = 0;
      if (inside) {
        expected = static_cast<u8>(1 + (column - 2) + 16 * (row - 2));
        if (row - 2 == 3) expected = static_cast<u8>(255 - expected);
      }
      ASSERT_EQ(texel(column, row), expected) << column << "," << row;
    }
    EXPECT_EQ(texel(20, row), untouched) << "the rest of row " << row;
  }
  EXPECT_EQ(texel(0, 20), untouched) << "20 rows written: 2 + 8 + (16 - 8) + 2";
}

TEST_F(TextureSpans, ImagesOf64RowsOrPixelsAcrossAreRefused) {
  for (const auto& [rows, units] : {std::pair<u32, u32>{64, 1}, {1, 8}, {255, 255}}) {
    write_image(42, image_data, rows, units, {}, [](u32, u32) { return 9; });
    EXPECT_EQ(load(), 0u) << rows << " x " << units;
    for (u32 i = 0; i < texture_bytes; ++i) ASSERT_EQ(byte(W::TextureBuffer + i), untouched) << i;
  }
  // The largest accepted: 63 rows of 56 pixels.
  write_image(42, image_data, 63, 7, {}, [](u32, u32) { return 9; });
  EXPECT_EQ(load(), 0x003F0038u);
}

// 4 + the larger side rows would pass the texture's 64 for a side of 61 to
// 63: the rows past the last are not written.
TEST_F(TextureSpans, ATallImageIsCutAtTheTexturesLastRow) {
  write_image(42, image_data, 63, 1, {}, [](u32, u32 y) { return static_cast<u8>(y + 1); });
  EXPECT_EQ(load(), 0x003F0008u);
  EXPECT_EQ(texel(2, 2), 1);
  EXPECT_EQ(texel(9, 63), 62);
  EXPECT_EQ(texel(0, 63), 0);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(byte(W::TextureBuffer + texture_bytes + i), untouched) << i;
}

class TextureSpanDraw : public TextureSpans {
 protected:
  static constexpr u32 row = 0x3100000;
  TextureSpanDraw() {
    for (u32 v = 0; v < texture_rows; ++v)
      for (u32 u = 0; u < texture_row_bytes; ++u)
        set_byte(W::TextureBuffer + v * texture_row_bytes + u, (u % 5 == 0) ? 0 : static_cast<u8>(u ^ (v << 2)));
    recomp::fill_guest(t.c, row, 0x55, 64);
    put(W::span_row_address, row);
  }
  void span(u32 u, u32 v, u32 du, u32 dv, u32 first, u32 last) {
    put(W::span_u, u);
    put(W::span_v, v);
    put(W::span_u_step, du);
    put(W::span_v_step, dv);
    t.poison_registers();
    const CpuState before = t.c;
    call(W::draw_texture_span, {first, last});
    expect_registers_kept(before);
    EXPECT_EQ(get(W::span_u), u) << "the span globals stay as they were";
  }
  u8 texture(u32 u, u32 v) { return byte(W::TextureBuffer + v * texture_row_bytes + u); }
};

TEST_F(TextureSpanDraw, SpansStepThroughTheTextureAndSkipZeroTexels) {
  span(3 << 8 | 0x80, 7 << 8, 256, 0, 4, 12);
  for (u32 x = 0; x < 4; ++x) EXPECT_EQ(byte(row + x), 0x55) << x;
  for (u32 x = 4; x <= 12; ++x) {
    const u8 t8 = texture(3 + (x - 4), 7);
    EXPECT_EQ(byte(row + x), t8 == 0 ? 0x55 : t8) << x;
  }
  EXPECT_EQ(byte(row + 13), 0x55);
  // Half steps in u and a full row a pixel in v, from u 254: u wraps at
  // 256 texels and v at 64 rows.
  recomp::fill_guest(t.c, row, 0x55, 64);
  span(254 << 8, 62 << 8, 128, 256, 0, 5);
  const std::pair<u32, u32> texels[] = {{254, 62}, {254, 63}, {255, 0}, {255, 1}, {0, 2}, {0, 3}};
  for (u32 x = 0; x < 6; ++x) {
    const u8 t8 = texture(texels[x].first, texels[x].second);
    EXPECT_EQ(byte(row + x), t8 == 0 ? 0x55 : t8) << x;
  }
}

TEST_F(TextureSpanDraw, ASpanOfOnePixelDrawsOneAndAnEmptySpanNone) {
  span(1 << 8, 0, 256, 0, 9, 9);
  EXPECT_EQ(byte(row + 9), texture(1, 0));
  EXPECT_EQ(byte(row + 10), 0x55);
  recomp::fill_guest(t.c, row, 0x55, 64);
  span(1 << 8, 0, 256, 0, 9, 8);
  for (u32 x = 0; x < 64; ++x) ASSERT_EQ(byte(row + x), 0x55) << x;
}

}  // namespace
}  // namespace kolv
