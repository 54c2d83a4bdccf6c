// Glide's texture memory: sizes, formats, downloads and the mipmap table.
#include "host/glide/glide_textures.h"

#include <gtest/gtest.h>

#include "glide_test_support.h"

namespace recomp {
namespace {

using testing::GlideMachine;

// Checks texel decoding, level sizes and memory sums by direct calls, and downloads, palettes and
// the mipmap table through guest calls whose records and texels are first written to guest memory.
// A download decodes its texels into the texture cache, keyed by start address or, for an
// allocated mipmap, by 0x80000000 plus its table index. Selecting a source only records that key,
// so downloading and sourcing are separate steps. Glide has to be open for the cache and table
// tests, but not for the size queries. The palette below serves decodes whose format reads none.
const std::array<u32, 256> no_palette{};

TEST(GlideTextures, TexelFormats) {
  std::array<u32, 256> palette{};
  // The entry's top byte is zero, so the alpha in the results must come from elsewhere: format 5
  // makes it 0xFF, and format 14 takes it from the texel's high byte, 0x7F42 giving 0x7F123456.
  palette[0x42] = 0x00123456;
  struct Case {
    u32 format, value, texel;
  };
  // Texels come out as alpha, red, green, blue from the top byte down. Narrow channels are widened
  // to the full 0..255: in format 10, 0x0841 holds 1, 2 and 1 in 5, 6 and 5 bits, and each becomes
  // 8. In format 0, 0x25 holds 1, 1 and 1 in 3, 3 and 2 bits, which become 0x24, 0x24 and 0x55.
  // Formats without a decoder give opaque magenta, 0xFFFF00FF.
  const Case cases[] = {
      {10, 0xF800, 0xFFFF0000}, {10, 0x07E0, 0xFF00FF00},    {10, 0x001F, 0xFF0000FF}, {10, 0x0841, 0xFF080808},
      {11, 0x8421, 0xFF080808}, {11, 0x7C00, 0x00FF0000},    {4, 0xA5, 0xAA555555},    {0, 0xFF, 0xFFFFFFFF},
      {0, 0x25, 0xFF242455},    {8, 0x80E0, 0x80FF0000},     {2, 0x7F, 0x7F000000},    {3, 0x7F, 0xFF7F7F7F},
      {12, 0x1234, 0x11223344}, {13, 0x80C0, 0x80C0C0C0},    {5, 0x42, 0xFF123456},    {14, 0x7F42, 0x7F123456},
      {1, 0x00, 0xFFFF00FF},    {9, 0x1234, 0xFFFF00FF},     {6, 0x12, 0xFFFF00FF},    {7, 0x12, 0xFFFF00FF},
      {15, 0x1234, 0xFFFF00FF}, {0xFFFFFFFF, 0, 0xFFFF00FF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decode_texel(c.format, c.value, palette), c.texel) << c.format << " " << std::hex << c.value;
}

TEST(GlideTextures, LevelSizesAndMemoryRequirements) {
  struct Size {
    u32 lod, aspect;
    std::size_t width, height;
  };
  // The longer side is 256 >> LOD and aspect 3 is square; each step below 3 halves the height and
  // each step above halves the width, never below 1. LOD 7 at aspect 6 is 2 >> 3 wide, raised to
  // 1. The huge values check that shift counts are limited, as a shift by the word's width or more
  // is undefined.
  const Size sizes[] = {{0, 3, 256, 256}, {0, 0, 256, 32}, {0, 6, 32, 256}, {8, 0, 1, 1},   {7, 6, 1, 2},
                        {2, 2, 64, 32},   {40, 3, 1, 1},   {0, 40, 1, 256}, {0, 99, 1, 256}};
  for (const Size& s : sizes) {
    EXPECT_EQ(texture_level_width(s.lod, s.aspect), s.width) << s.lod << " " << s.aspect;
    EXPECT_EQ(texture_level_height(s.lod, s.aspect), s.height) << s.lod << " " << s.aspect;
  }
  struct Need {
    u32 small_lod, large_lod, aspect, format, bytes;
  };
  // The sum over the levels is rounded up to a multiple of 8. LODs 0 to 8 at two bytes a texel
  // take 2 * 87381 = 174762 bytes, so 174768; a single one-byte texel takes 8. A small LOD below
  // the large one needs nothing.
  const Need needs[] = {
      {8, 0, 3, 10, 174768}, {8, 8, 3, 0, 8},     {0, 8, 3, 0, 0},
      {3, 3, 3, 1, 1024},    {8, 0, 0, 3, 10928}, {1000, 0, 3, 10, 174768},  // LODs beyond 8 count as 8
  };
  GlideMachine g;
  for (const Need& n : needs) {
    EXPECT_EQ(texture_memory_required(n.small_lod, n.large_lod, n.aspect, n.format), n.bytes) << n.small_lod;
    EXPECT_EQ(g.call("_grTexCalcMemRequired@16", {n.small_lod, n.large_lod, n.aspect, n.format}), n.bytes);
    const u32 info[4] = {n.small_lod, n.large_lod, n.aspect, n.format};
    // The record's first four words are small LOD, large LOD, aspect and format, the same order as
    // the direct call's arguments.
    for (u32 i = 0; i < 4; ++i) wr32(g.t.c, 0x5000 + 4 * i, info[i]);
    EXPECT_EQ(g.call("_grTexTextureMemRequired@8", {0, 0x5000}), n.bytes);
  }
}

// A 16-bit texture of LODs 6 and 7 (4 x 4 and 2 x 2 at aspect 3) whose texel
// n is 0xF800 + n, placed by start address.
TEST(GlideTextures, ADownloadDecodesEveryLevelStraightAfterTheOther) {
  GlideMachine g;
  g.open();
  constexpr u32 data = 0x6000, info = 0x5000;
  // Red carries n and blue alternates between full and none, so each of the 20 texels is distinct
  // and a shifted or swapped one shows. The top value, 19, still fits red's five bits.
  for (u32 n = 0; n < 20; ++n) wr16(g.t.c, data + 2 * n, 0x001F - (n & 1) * 0x1F + (n << 11));
  const u32 description[5] = {7, 6, 3, 10, data};
  for (u32 i = 0; i < 5; ++i) wr32(g.t.c, info + 4 * i, description[i]);
  g.call("_grTexDownloadMipMap@16", {0, 0x10000, 0, info});
  const auto& texture = g.glide().texture_cache.at(0x10000);
  // Levels are ordered from the largest down: 16 texels of LOD 6, then the 4 of LOD 7, read from
  // right after the first level's 32 bytes.
  ASSERT_EQ(texture->levels.size(), 2u);
  EXPECT_EQ(texture->levels[0].width, 4u);
  EXPECT_EQ(texture->levels[1].texels.size(), 4u);
  EXPECT_EQ(texture->s_scale, 1.0f);
  for (u32 n = 0; n < 20; ++n) {
    const u32 expected = decode_texel(10, 0x001F - (n & 1) * 0x1F + (n << 11), no_palette);
    const u32 got = n < 16 ? texture->levels[0].texels[n] : texture->levels[1].texels[n - 16];
    EXPECT_EQ(got, expected) << n;
  }
  // A download doesn't select the texture; that takes the source call.
  EXPECT_FALSE(g.glide().texture_source);
  g.call("_grTexSource@16", {0, 0x10000, 0, 0});
  EXPECT_EQ(g.glide().texture_source, 0x10000u);

  // Aspect 0 at LOD 0: 256 x 32, scales 1 and 1/8.
  const u32 wide[5] = {0, 0, 0, 0, data};
  for (u32 i = 0; i < 5; ++i) wr32(g.t.c, info + 4 * i, wide[i]);
  g.call("_grTexDownloadMipMap@16", {0, 0x20000, 0, info});
  const auto& w = g.glide().texture_cache.at(0x20000);
  EXPECT_EQ(w->levels[0].width, 256u);
  EXPECT_EQ(w->levels[0].height, 32u);
  // The scale is the side's share of the longer one: 32 / 256.
  EXPECT_EQ(w->t_scale, 0.125f);
}

TEST(GlideTextures, TexturesWithoutLevels) {
  GlideMachine g;
  g.open();
  struct Case {
    u32 small_lod, large_lod, data;
  };
  const Case cases[] = {
      {3, 4, 0x6000},      // small LOD below large LOD
      {0, 0, 0xFFFFF000},  // the data would pass the end of the guest space
  };
  for (const Case& c : cases) {
    const u32 description[5] = {c.small_lod, c.large_lod, 3, 10, c.data};
    for (u32 i = 0; i < 5; ++i) wr32(g.t.c, 0x5000 + 4 * i, description[i]);
    g.call("_grTexDownloadMipMap@16", {0, 0x100, 0, 0x5000});
    // An entry is made even when nothing could be decoded, so the address is found in the cache
    // with no levels.
    ASSERT_TRUE(g.glide().texture_cache.count(0x100));
    EXPECT_TRUE(g.glide().texture_cache.at(0x100)->levels.empty());
  }
}

TEST(GlideTextures, APaletteReachesOnlyTexturesDecodedAfterIt) {
  GlideMachine g;
  g.open();
  // The top byte 0xAA is there to be dropped: entry 7 is kept as 0x070707.
  for (u32 i = 0; i < 256; ++i) wr32(g.t.c, 0x7000 + 4 * i, 0xAA000000 | i * 0x010101);
  wr8(g.t.c, 0x6000, 7);
  g.call("_guTexAllocateMemory@60", {0, 3, 1, 1, 5, 0, 8, 8, 3, 0, 0, 0, 0, 0, 0});
  g.call("_guTexDownloadMipMap@12", {0, 0x6000, 0});
  // The palette is still zero after opening, so index 7 decodes to opaque black.
  EXPECT_EQ(g.glide().texture_cache.at(0x80000000)->levels[0].texels[0], 0xFF000000u);
  g.call("_grTexDownloadTable@12", {0, 1, 0x7000});  // an NCC table: ignored
  EXPECT_EQ(g.glide().palette[7], 0u);
  g.call("_grTexDownloadTable@12", {0, 2, 0x7000});
  EXPECT_EQ(g.glide().palette[7], 0x070707u);
  // Texels are decoded at download time, so the cached ones keep the old colour until the next
  // download replaces them.
  EXPECT_EQ(g.glide().texture_cache.at(0x80000000)->levels[0].texels[0], 0xFF000000u);
  g.call("_guTexDownloadMipMap@12", {0, 0x6000, 0});
  EXPECT_EQ(g.glide().texture_cache.at(0x80000000)->levels[0].texels[0], 0xFF070707u);
}

TEST(GlideTextures, TheMipmapTable) {
  GlideMachine g;
  EXPECT_EQ(g.call("_guTexAllocateMemory@60", {0, 3, 8, 8, 10, 0, 5, 5, 3, 1, 0, 0, 1, 0, 0}),
            0u);  // closed
  g.open();
  // Turns filtering off so that the bilinear flag checked after the source call can only have come
  // from the mipmap's record.
  g.call("_grTexFilterMode@12", {0, 0, 0});
  // Still index 0: the allocation made while closed took no place in the table.
  EXPECT_EQ(g.call("_guTexAllocateMemory@60", {0, 3, 8, 8, 10, 0, 5, 5, 3, 1, 0, 0, 1, 0, 0}), 0u);
  EXPECT_EQ(g.call("_guTexAllocateMemory@60", {0, 3, 8, 8, 12, 0, 6, 4, 2, 0, 7, 0, 0, 0, 0}), 1u);
  // A reference into the table, which a further allocation could invalidate; it is last used
  // before anything else is allocated or reset.
  const MipmapRecord& second = g.glide().mipmap_table[1];
  EXPECT_EQ(std::vector<u32>({second.small_lod, second.large_lod, second.aspect, second.format}),
            std::vector<u32>({6, 4, 2, 12}));
  EXPECT_FALSE(second.clamp_s);
  EXPECT_TRUE(second.clamp_t);
  EXPECT_FALSE(second.bilinear);

  g.call("_guTexSource@4", {2});  // the table's length: nothing changes
  EXPECT_FALSE(g.glide().texture_source);
  g.call("_guTexSource@4", {0});
  // Sourcing works before any download, while the cache is still empty, and it also copies the
  // record's clamp and filter settings into the render state.
  EXPECT_EQ(g.glide().texture_source, 0x80000000u);
  EXPECT_TRUE(g.glide().render.clamp_s);
  EXPECT_FALSE(g.glide().render.clamp_t);
  EXPECT_TRUE(g.glide().render.bilinear);

  g.call("_guTexDownloadMipMap@12", {5, 0x6000, 0});  // beyond the table: nothing
  EXPECT_TRUE(g.glide().texture_cache.empty());
  g.call("_guTexDownloadMipMap@12", {1, 0x6000, 0});
  // Small LOD 6 and large LOD 4 make three levels: 4, 5 and 6.
  EXPECT_EQ(g.glide().texture_cache.at(0x80000001)->levels.size(), 3u);

  g.call("_guTexMemReset@0");
  EXPECT_TRUE(g.glide().mipmap_table.empty());
  EXPECT_EQ(g.glide().texture_cache.size(), 1u);  // the cache keeps its entries
  // After a reset the numbering starts at 0 again, so a new mipmap reuses the cache key of an old
  // one.
  EXPECT_EQ(g.call("_guTexAllocateMemory@60", {0, 3, 8, 8, 10, 0, 5, 5, 3, 1, 0, 0, 1, 0, 0}), 0u);
}

}  // namespace
}  // namespace recomp
