/*
 * Checks the routines that prepare a block of pictures: one turns the directory's sizes into pixel
 * offsets, the others send pixel bytes through a 256-byte colour table. The tests build a block in
 * guest memory, run a routine by its address and compare memory and registers. The level's
 * remapping is tested twice, once by the pixels it changes and once, with the inner routine
 * stubbed, by the order and arguments of its calls.
 */
#include <vector>

#include "render_fixture.h"

namespace kolv {
namespace {

template <class L>
class GraphicsBlocks : public RenderHarness<L> {};
TYPED_TEST_SUITE(GraphicsBlocks, Releases);

TYPED_TEST(GraphicsBlocks, DirectoryTurnsSizesIntoOffsetsAndKeepsTheRegisters) {
  using L = TypeParam;
  using Image = typename TestFixture::Image;
  struct Case {
    const char* name;
    std::vector<Image> images;
    u16 first;
    std::vector<u32> offsets;
  };
  // Each offset is the one before plus that image's height times width: 0x1C + 6 = 0x22, then 0x22
  // + 20 = 0x36.
  const Case cases[] = {
      {"one image", {{7, 9}}, 0x30, {0x30}},
      {"three images", {{2, 3}, {4, 5}, {1, 1}}, 0x1C, {0x1C, 0x22, 0x36}},
      // 90000 pixels keep their low 16 bits: 24464.
      {"a 300 x 300 image", {{300, 300}, {1, 2}, {3, 4}}, 0x1C, {0x1C, 0x1C + 24464, 0x1C + 24466}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 b = TestFixture::block_address;
    this->store_block(b, k.images, k.first);
    this->t.poison_registers();
    this->t.c.esi = b;
    const CpuState before = this->t.c;
    this->run(L::read_picture_dimensions);
    this->expect_registers_kept(before);
    for (std::size_t n = 0; n < k.images.size(); ++n) {
      // After conversion an entry takes 8 bytes behind the 4-byte head: a dword offset, then
      // height and width as words.
      const u32 entry = b + 4 + 8 * static_cast<u32>(n);
      EXPECT_EQ(this->dword(entry), k.offsets[n]) << n;
      EXPECT_EQ(this->word(entry + 4), k.images[n].height) << n;
      EXPECT_EQ(this->word(entry + 6), k.images[n].width) << n;
    }
  }
}

TYPED_TEST(GraphicsBlocks, AnEmptyDirectoryIsLeftAlone) {
  using L = TypeParam;
  const u32 b = TestFixture::block_address;
  this->store_block(b, {{5, 6}}, 0x40);
  // The image count is the word at +2. With 0 there, the block keeps its unconverted form: the
  // first offset at +4 and the size words at +6 and +8.
  this->set_word(b + 2, 0);
  this->t.c.esi = b;
  this->run(L::read_picture_dimensions);
  EXPECT_EQ(this->word(b + 4), 0x40);
  EXPECT_EQ(this->word(b + 6), 5);
  EXPECT_EQ(this->word(b + 8), 6);
}

TYPED_TEST(GraphicsBlocks, PictureBytesGoThroughTheRemapTable) {
  using L = TypeParam;
  const u32 at = TestFixture::scratch;
  // XOR with a nonzero value changes every byte, so a skipped one is noticed.
  for (u32 v = 0; v < 256; ++v) this->set_byte(L::colour_remap_table + v, v ^ 0x5A);
  for (u32 i = 0; i < 5; ++i) this->set_byte(at + i, 10 * i);
  struct Case {
    u32 count;
    std::vector<u8> after;
  };
  // One byte, then the next three: ESI ends past the last one translated.
  const Case cases[] = {{1, {0 ^ 0x5A, 10, 20, 30, 40}}, {3, {0 ^ 0x5A, 10 ^ 0x5A, 20 ^ 0x5A, 30 ^ 0x5A, 40}}};
  // ESI carries over between the cases: the second call starts at the byte behind the first one's
  // last, and the 40 stays as it was.
  u32 esi = at;
  for (const Case& k : cases) {
    this->t.c.esi = esi;
    this->t.c.ecx = k.count;
    this->t.c.eax = 0x12345600;
    // Both flags are set beforehand because the routine must leave them unchanged.
    this->t.c.cf = true;
    this->t.c.zf = true;
    this->run(L::remap_picture_bytes);
    esi += k.count;
    EXPECT_EQ(this->t.c.esi, esi);
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.ebx, L::colour_remap_table);
    // Only AL changes, to the last translated byte; the upper 24 bits stay.
    EXPECT_EQ(this->t.c.eax, 0x12345600u | this->byte(esi - 1));
    EXPECT_TRUE(this->t.c.cf && this->t.c.zf);
    EXPECT_EQ(this->bytes(at, 5), k.after);
  }
}

TYPED_TEST(GraphicsBlocks, AnIdentityTableLeavesThePictureAsItWas) {
  using L = TypeParam;
  const u32 at = TestFixture::scratch;
  for (u32 v = 0; v < 256; ++v) {
    this->set_byte(L::colour_remap_table + v, v);
    // The bytes run against the table's order, so writing the position instead of the looked-up
    // value would fail.
    this->set_byte(at + v, 255 - v);
  }
  this->t.c.esi = at;
  this->t.c.ecx = 256;
  this->run(L::remap_picture_bytes);
  for (u32 v = 0; v < 256; ++v) ASSERT_EQ(this->byte(at + v), 255 - v);
}

TYPED_TEST(GraphicsBlocks, TheLevelsPlayerColouredPicturesAreRemappedAfterThePlayerTypeHandler) {
  using L = TypeParam;
  // Images 0 to 112 include one behind the last remapped image, 111, so a loop running one too far
  // is caught.
  std::vector<typename TestFixture::Image> images(113, {2, 3});
  this->level_block(images, [](u32 n, u32 i) { return static_cast<u8>(n + i); });
  // Applying this table twice restores the byte, so an image remapped twice would fail as well.
  for (u32 v = 0; v < 256; ++v) this->set_byte(L::colour_remap_table + v, v ^ 0x80);
  this->stub(L::call_player_type_handler);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::remap_level_pictures);
  this->expect_registers_kept(before);
  ASSERT_EQ(this->calls_of(L::call_player_type_handler).size(), 1u);
  EXPECT_EQ(this->calls_of(L::call_player_type_handler)[0].return_address, L::remap_after_player_type);
  // These are 22 images: four single ones, 81 to 86 and 100 to 111. The others must keep their
  // bytes.
  auto remapped = [](u32 n) { return n == 0 || n == 6 || n == 4 || n == 45 || (n >= 81 && n <= 86) || (n >= 100 && n <= 111); };
  for (u32 n = 0; n < 113; ++n)
    for (u32 i = 0; i < 6; ++i)
      ASSERT_EQ(this->byte(this->image_pixels(n) + i), static_cast<u8>((n + i) ^ (remapped(n) ? 0x80 : 0))) << n;
}

TYPED_TEST(GraphicsBlocks, TheRemapCallsGoImageByImageWithTheirReturnAddresses) {
  using L = TypeParam;
  std::vector<typename TestFixture::Image> images(113, {1, 4});
  this->level_block(images, [](u32, u32) { return 0; });
  this->stub(L::call_player_type_handler);
  this->stub(L::remap_picture_bytes);
  this->run(L::remap_level_pictures);
  const auto calls = this->calls_of(L::remap_picture_bytes);
  // Four single images, six in the second group and twelve in the third, which start at calls 0, 4
  // and 10.
  ASSERT_EQ(calls.size(), 4u + 6u + 12u);
  // Image 6 comes before image 4: this is the order of the calls, not of the numbers.
  const u32 singles[] = {0, 6, 4, 45};
  const u32 returns[] = {L::remap_after_image_0, L::remap_after_image_6, L::remap_after_image_4,
                         L::remap_after_image_45};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(calls[k].esi, this->image_pixels(singles[k]));
    EXPECT_EQ(calls[k].ecx, 4u);
    EXPECT_EQ(calls[k].eax, singles[k]);
    EXPECT_EQ(calls[k].return_address, returns[k]);
  }
  for (u32 k = 0; k < 6; ++k) {
    EXPECT_EQ(calls[4 + k].esi, this->image_pixels(81 + k));
    // The six calls share one return address, and the twelve below share another, while each
    // single image has its own.
    EXPECT_EQ(calls[4 + k].return_address, L::remap_after_portrait_image);
  }
  for (u32 k = 0; k < 12; ++k) {
    EXPECT_EQ(calls[10 + k].esi, this->image_pixels(100 + k));
    EXPECT_EQ(calls[10 + k].return_address, L::remap_after_icon_image);
  }
}

}  // namespace
}  // namespace kolv
