// Bit-plane pictures converted into a planar page over the machine's VGA,
// checked against a reference decoding written here, and the transfer
// handlers set to the plain copy.
#include <random>

#include "driver_fixture.h"

namespace kolv::testing {
namespace {

constexpr u8 background = 0x5A;
constexpr u32 picture = 0x00600000, picture_bytes = 200 * 320;

class BitplaneTest : public ::testing::Test, public PlanarPageMachine {
 protected:
  BitplaneTest() : PlanarPageMachine(background) {
    for (u32 i = 0; i < picture_bytes; ++i) set_byte(picture + i, 0);
  }
  void convert() {
    t.c.esi = picture, t.c.edi = page;
    t.c.eax = 0xAAAAAAAA, t.c.ebx = 0xBBBBBBBB, t.c.ecx = 0xCCCCCCCC, t.c.edx = 0xDDDDDDDD, t.c.ebp = 0xB0B0B0B0;
    run(Dos::convert_bitplanes_to_planar_page);
  }
  // The colour of pixel x of image row r by the picture's definition.
  u8 expected(u32 r, u32 x) {
    u8 colour = 0;
    for (u32 p = 0; p < 8; ++p)
      colour |= static_cast<u8>(((byte(picture + 320 * r + 40 * p + x / 8) >> (7 - x % 8)) & 1) << p);
    return colour;
  }
  u8 at(u32 r, u32 x) { return pixel(page + r * planar_row_bytes, x); }
};

TEST_F(BitplaneTest, EveryPixelTakesOneBitOfEachPlane) {
  std::mt19937 random(12);
  for (u32 i = 0; i < picture_bytes; ++i) set_byte(picture + i, random() & 0xFF);
  convert();
  for (u32 r = 0; r < 200; ++r)
    for (u32 x = 0; x < 320; ++x) ASSERT_EQ(at(r, x), expected(r, x)) << r << " " << x;
  // Bytes 80-81 of each row are not written; every register is kept.
  for (u32 r = 0; r < 200; ++r)
    for (u32 x = 320; x < 328; ++x) ASSERT_EQ(at(r, x), background) << r << " " << x;
  expect_page_kept_in();
  EXPECT_EQ(t.c.esi, picture);
  EXPECT_EQ(t.c.edi, page);
  EXPECT_EQ(t.c.eax, 0xAAAAAAAAu);
  EXPECT_EQ(t.c.ecx, 0xCCCCCCCCu);
  EXPECT_EQ(t.c.edx, 0xDDDDDDDDu);
  EXPECT_EQ(slot_calls(slot::begin_direct_drawing).size(), 1u);
  const auto masks = writes_to(vga::sequencer_index);
  ASSERT_EQ(masks.size(), 64001u);
  EXPECT_EQ(masks.front(), 0x0102u);
  EXPECT_EQ(masks.back(), 0x0102u) << "the map mask is left at plane 0";
}

TEST_F(BitplaneTest, SinglePlanesGiveTheirBitsColour) {
  // Plane 7 alone: colours 0 and 128 only.
  for (u32 r = 0; r < 200; ++r)
    for (u32 k = 0; k < 40; ++k) set_byte(picture + 320 * r + 280 + k, 0xA5);
  convert();
  for (u32 x = 0; x < 16; ++x) EXPECT_EQ(at(3, x), (0xA5 >> (7 - x % 8)) & 1 ? 128 : 0) << x;
  for (u32 i = 0; i < picture_bytes; ++i) set_byte(picture + i, 0);
  // Bit 7 of plane 0's first byte: pixel 0 colour 1, the rest of the byte 0.
  set_byte(picture, 0x80);
  convert();
  EXPECT_EQ(at(0, 0), 1);
  for (u32 x = 1; x < 8; ++x) EXPECT_EQ(at(0, x), 0) << x;
}

TEST(TransferHandlerTest, AllFourHandlersBecomeThePlainCopy) {
  DriverMachine<Dos> d;
  for (u32 i = 0; i < 6; ++i) d.set_dword(Dos::transfer_handler_table - 4 + 4 * i, 0x11111111u * (i + 1));
  d.t.c.eax = 0xAAAAAAAA, d.t.c.ecx = 0xCCCCCCCC, d.t.c.edi = 0xD1D1D1D1;
  d.run(Dos::set_transfer_handlers_to_copy);
  EXPECT_EQ(d.dword(Dos::transfer_handler_table - 4), 0x11111111u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(d.dword(Dos::transfer_handler_table + 4 * i), Dos::transfer_copy_handler.address);
  EXPECT_EQ(d.dword(Dos::transfer_handler_table + 16), 0x66666666u);
  EXPECT_EQ(d.t.c.eax, 0xAAAAAAAAu);
  EXPECT_EQ(d.t.c.ecx, 0xCCCCCCCCu);
  EXPECT_EQ(d.t.c.edi, 0xD1D1D1D1u);
}

TEST(TransferHandlerTest, TheWindowsKeyInsideTheCopyStops) {
  DriverMachine<Win> d;
  const std::string message =
      recomp::testing::panic_message([&] { d.t.run(Win::inside_set_transfer_handlers_to_copy.address); });
  EXPECT_NE(message.find("inside"), std::string::npos) << message;
}

}  // namespace
}  // namespace kolv::testing
