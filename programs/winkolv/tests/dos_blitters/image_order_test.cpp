#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using L = Dos;

class ImagePixelOrder : public testing::ReleaseHarness<Dos> {
 public:
  static constexpr u32 image = 0x2100000;
  static constexpr u16 number = 321;

  // An image of `rows` rows and 8 x `groups` columns, its row codes 2, 4, ...
  // and its pad bytes 0xAB, the pixel block `pixels`.
  void make_image(u8 rows, u8 groups, const std::vector<u8>& pixels) {
    set_byte(image, rows);
    set_byte(image + 1, groups);
    for (u32 i = 0; i < 8; ++i) set_byte(image + 2 + i, 0xAB);
    for (u32 i = 0; i < rows; ++i) set_byte(image + 2 + i, 2 * (i + 1));
    for (std::size_t i = 0; i < pixels.size(); ++i) set_byte(block(rows) + static_cast<u32>(i), pixels[i]);
    put(L::current_image_number, number);
  }
  static u32 block(u8 rows) { return (image + 2 + rows + 3) & ~3u; }
  std::vector<u8> bytes(u32 at, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(byte(at + i));
    return out;
  }
  u8 flag() { return byte(L::image_chunky_flags + number); }
  void convert(recomp::Routine r) {
    t.poison_registers();
    const CpuState before = t.c;
    t.c.esi = image;
    run(r);
    t.c.esi = before.esi;
    expect_registers_kept(before);
  }
};

TEST_F(ImagePixelOrder, AnEightPixelRowGoesToPlanesAndBack) {
  make_image(1, 1, {0, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(block(1), image + 4);
  set_byte(L::image_chunky_flags + number, 1);
  convert(L::convert_image_to_planar);
  EXPECT_EQ(flag(), 0);
  EXPECT_EQ(bytes(image + 4, 8), (std::vector<u8>{0, 4, 1, 5, 2, 6, 3, 7}));
  convert(L::convert_image_to_chunky);
  EXPECT_EQ(flag(), 1);
  EXPECT_EQ(bytes(image + 4, 8), (std::vector<u8>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ImagePixelOrder, ARoundTripRestoresTheBlockAndLeavesTheHeader) {
  std::vector<u8> pixels(16 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<u8>(i * 37 + 5);
  make_image(3, 2, pixels);
  EXPECT_EQ(block(3), image + 8);
  set_byte(image + 8 + 48, 0x5C);  // the byte after the block
  const std::vector<u8> header = bytes(image, 8);
  set_byte(L::image_chunky_flags + number, 0);
  convert(L::convert_image_to_chunky);
  // Plane order held the columns x mod 4 = p row after row: plane 0 is
  // pixels 0, 4, 8, ... of the row-order block.
  std::vector<u8> chunky = bytes(image + 8, 48);
  std::vector<u8> planar(48);
  for (u32 i = 0; i < 48; ++i) planar[(i % 4) * 12 + i / 4] = chunky[i];
  EXPECT_EQ(planar, pixels);
  // A second call the same way changes nothing.
  convert(L::convert_image_to_chunky);
  EXPECT_EQ(bytes(image + 8, 48), chunky);
  convert(L::convert_image_to_planar);
  EXPECT_EQ(bytes(image + 8, 48), pixels);
  convert(L::convert_image_to_planar);
  EXPECT_EQ(bytes(image + 8, 48), pixels);
  EXPECT_EQ(bytes(image, 8), header);
  EXPECT_EQ(byte(image + 8 + 48), 0x5C);
}

TEST_F(ImagePixelOrder, OtherFlagValuesKeepTheImageOutOfBothConversions) {
  const std::vector<u8> pixels = {9, 8, 7, 6, 5, 4, 3, 2};
  for (u8 value : {2, 255}) {
    SCOPED_TRACE(static_cast<int>(value));
    make_image(1, 1, pixels);
    set_byte(L::image_chunky_flags + number, value);
    convert(L::convert_image_to_chunky);
    convert(L::convert_image_to_planar);
    EXPECT_EQ(flag(), value);
    EXPECT_EQ(bytes(image + 4, 8), pixels);
  }
}

// The end-of-pass test entered with the routine's frame already on the
// stack: the saved registers, then the pixel block.
void enter_pass_test(CpuState& c) {
  recomp::push_all_registers(c);
  recomp::push32(c, ImagePixelOrder::image + 4);
  c.esi = ImagePixelOrder::image + 4;
  c.ebx = 2;  // plane size
  c.edi = L::image_convert_buffer + 4;
  c.edx = c.eax;
  recomp::enter_guest_function(c, L::convert_image_to_planar_pass_test.address);
}

TEST_F(ImagePixelOrder, TheEndOfPassEntryFinishesThePassesFromEdx) {
  constexpr u32 caller = 0x2200000;
  t.install(caller, &enter_pass_test);
  struct Case {
    u32 edx;
    std::vector<u8> expected;
  };
  const Case cases[] = {
      // Planes 2 and 3 after what the buffer held.
      {2, {0xB0, 0xB1, 0xB2, 0xB3, 2, 6, 3, 7}},
      // Past the last plane: no pass, the buffer copied back as it is.
      {4, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}},
      {9, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.edx);
    make_image(1, 1, {0, 1, 2, 3, 4, 5, 6, 7});
    for (u32 i = 0; i < 8; ++i) set_byte(L::image_convert_buffer + i, static_cast<u8>(0xB0 + i));
    t.poison_registers();
    t.c.eax = k.edx;
    const CpuState before = t.c;
    ASSERT_TRUE(t.run(caller));
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    expect_registers_kept(before);
    EXPECT_EQ(bytes(image + 4, 8), k.expected);
  }
}

}  // namespace
}  // namespace kolv
