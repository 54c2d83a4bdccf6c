// DrawDib pictures, the DirectPlay lobby, comctl32 and mciGetErrorStringA.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "host/misc/audio_dll.h"
#include "host/misc/comctl32.h"
#include "host/misc/dplayx.h"
#include "host/misc/msvfw32.h"
#include "host/machine_state.h"
#include "host/video/frame_building.h"
#include "panic_message.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using testing::call_handler;
using testing::GuestHarness;

// The 1 MiB between these two addresses holds a header and a full 256-entry colour table. The
// largest picture drawn here, 4096 by 4096 at 8 bits, takes 16 MiB from bits_address.
constexpr u32 header_address = 0x100000;
constexpr u32 bits_address = 0x200000;

// Low bits are cut off, not rounded, and nothing is masked, so each channel must stay within 0 to
// 255. Red 0xC0, green 0x80, blue 0x40 become 24, 32 and 8, which pack to 0xC408.
u16 rgb565(u32 red, u32 green, u32 blue) { return static_cast<u16>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3)); }

// Always clears and fills 40 bytes. A different header_size only changes the size field, which
// decides where the colour table is looked for. A negative height is stored as two's complement
// and marks a top-down picture.
void write_dib_header(GuestHarness& t, i32 width, i32 height, u16 bit_count, u32 colours_used = 0,
                      u32 header_size = 40) {
  std::memset(t.c.memory + header_address, 0, 40);
  wr32(t.c, header_address, header_size);
  wr32(t.c, header_address + 4, static_cast<u32>(width));
  wr32(t.c, header_address + 8, static_cast<u32>(height));
  wr16(t.c, header_address + 12, 1);
  wr16(t.c, header_address + 14, bit_count);
  wr32(t.c, header_address + 32, colours_used);
}

// Colour table entry i: blue i, green 255 - i, red i ^ 0x55.
void write_colour_table(GuestHarness& t, u32 at, u32 entries) {
  // Entries are in memory order blue, green, red. The fourth byte is nonzero filler that
  // table_colour leaves out, so it must not reach the pixel.
  for (u32 i = 0; i < entries; ++i) {
    wr8(t.c, at + 4 * i, i);
    wr8(t.c, at + 4 * i + 1, 255 - i);
    wr8(t.c, at + 4 * i + 2, i ^ 0x55);
    wr8(t.c, at + 4 * i + 3, 0xAA);
  }
}
// Takes the channels in the order red, green, blue, the reverse of the table bytes. Entry 8 has
// red 0x5D, green 247 and blue 8, which gives 0x5FA1.
u16 table_colour(u32 i) { return rgb565(i ^ 0x55, 255 - i, i); }

// Source rows of `stride` bytes whose byte n of row r is `byte(n, r)`.
void write_bits(GuestHarness& t, u32 at, u32 stride, u32 rows, const std::function<u8(u32, u32)>& byte) {
  for (u32 r = 0; r < rows; ++r)
    for (u32 n = 0; n < stride; ++n) t.c.memory[at + r * stride + n] = byte(n, r);
}

// The destination is 640 by 480 and the source 320 by 200 whatever the header says, yet the tests
// expect the picture unscaled at the top left.
u32 draw_dib_draw(GuestHarness& t, u32 header, u32 bits) {
  return call_handler(t, match_msvfw32_name("DrawDibDraw"), {0x104, 0x108, 0, 0, 640, 480, header, bits, 0, 0, 320,
                                                             200, 0});
}

// Needs a frame to exist already, since the pointer is dereferenced. Rows are 640 pixels apart,
// and x is not checked against that width.
u16 pixel(const GuestHarness& t, u32 x, u32 y) { return (*t.machine.directdraw.video_frame)[y * 640 + x]; }

TEST(DrawDib, AnEightBitBottomUpPictureFillsTheTopLeft) {
  GuestHarness t;
  write_dib_header(t, 320, 200, 8);
  write_colour_table(t, header_address + 40, 256);
  // The cast wraps at 256: column 319 of row 199 is 916, stored as 148. Neighbouring rows differ
  // by 3, so a picture drawn upside down or shifted gives other colours.
  const auto index = [](u32 x, u32 row) { return static_cast<u8>(x + 3 * row); };
  write_bits(t, bits_address, 320, 200, index);

  EXPECT_EQ(draw_dib_draw(t, header_address, bits_address), 1u);
  EXPECT_TRUE(t.machine.window.menu_pending_flag);
  ASSERT_TRUE(t.machine.directdraw.video_frame);
  ASSERT_EQ(t.machine.directdraw.video_frame->size(), 640u * 480u);
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) {
      const u16 expected = (x < 320 && y < 200) ? table_colour(index(x, 199 - y)) : 0;
      ASSERT_EQ(pixel(t, x, y), expected) << x << ", " << y;
    }
}

TEST(DrawDib, ATwentyFourBitPictureIsCutToTheScreen) {
  GuestHarness t;
  write_dib_header(t, 800, -600, 24);  // top-down
  // 800 pixels of 3 bytes are already a multiple of 4, so the rows have no padding.
  const u32 stride = 2400;
  const auto byte = [](u32 n, u32 row) { return static_cast<u8>(n * 7 + row * 13); };
  write_bits(t, bits_address, stride, 600, byte);

  EXPECT_TRUE(draw_dib_frame(t.c, header_address, bits_address));
  // Source columns from 640 and rows from 480 are dropped. The stride must still be the full 2400
  // bytes, or every line after the first would be skewed.
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x)
      ASSERT_EQ(pixel(t, x, y), rgb565(byte(3 * x + 2, y), byte(3 * x + 1, y), byte(3 * x, y))) << x << ", " << y;
}

TEST(DrawDib, BitsFollowTheColourTableWhenNotGiven) {
  GuestHarness t;
  // 3 x 2, two colours; rows padded to 4 bytes. Indices past the two
  // entries read on into what follows the table (the bits, then zeros).
  write_dib_header(t, 3, 2, 8, 2, 44);
  // With a 44-byte header the two entries fill offsets 44 to 51 and the bits 52 to 59. Index 5 is
  // therefore looked up at offset 64, beyond the bits, and index 2 at offset 52, the bits' own
  // bytes 0, 1, 2.
  write_colour_table(t, header_address + 44, 2);
  write_bits(t, header_address + 44 + 8, 4, 2, [](u32 n, u32 row) { return static_cast<u8>(row == 0 ? n : 5); });
  wr8(t.c, header_address + 44 + 8 + 4, 1);  // row 1, column 0

  EXPECT_TRUE(draw_dib_frame(t.c, header_address, 0));
  EXPECT_EQ(pixel(t, 0, 0), table_colour(1));  // from the last row: bottom-up
  EXPECT_EQ(pixel(t, 1, 0), 0);  // index 5: the zeros after the bits
  EXPECT_EQ(pixel(t, 0, 1), table_colour(0));
  EXPECT_EQ(pixel(t, 1, 1), table_colour(1));
  EXPECT_EQ(pixel(t, 2, 1), rgb565(2, 1, 0));  // index 2: the first bytes of the bits
  EXPECT_EQ(pixel(t, 3, 1), 0);

  // A 24-bit DIB has no table: its bits follow the header.
  write_dib_header(t, 1, 1, 24, 2);
  // The header claims two colours, but they must not move the bits: skipping a table would start
  // reading 8 bytes too late. The bytes are 0x40, 0x80, 0xC0 and a padding byte that wraps to 0.
  write_bits(t, header_address + 40, 4, 1, [](u32 n, u32) { return static_cast<u8>(0x40 * (n + 1)); });
  EXPECT_TRUE(draw_dib_frame(t.c, header_address, 0));
  EXPECT_EQ(pixel(t, 0, 0), rgb565(0xC0, 0x80, 0x40));
}

TEST(DrawDib, UnsupportedPicturesChangeNothing) {
  GuestHarness t;
  write_dib_header(t, 2, 2, 24);
  // One good draw creates the frame that the refused ones are compared with.
  ASSERT_TRUE(draw_dib_frame(t.c, header_address, bits_address));
  const std::vector<u16> before = *t.machine.directdraw.video_frame;
  // Changes the source after the copy was taken, so that a picture drawn by mistake need not match
  // the old frame by chance.
  wr16(t.c, bits_address, 0xFFFF);

  struct Case {
    i32 width, height;
    u16 bit_count;
  };
  // Covers unsupported depths, then sizes that are zero, negative in width, or one past the limit
  // of 4096 in either direction. INT_MIN has no positive counterpart in 32 bits, so a height check
  // that simply negates it would fail.
  for (const Case k : {Case{320, 200, 16}, Case{320, 200, 32}, Case{320, 200, 4}, Case{0, 200, 8},
                       Case{-5, 200, 8}, Case{4097, 1, 24}, Case{320, 0, 8}, Case{1, 4097, 24},
                       Case{1, -4097, 8}, Case{1, INT_MIN, 8}}) {
    SCOPED_TRACE(::testing::Message() << k.width << " x " << k.height << ", " << k.bit_count << " bits");
    write_dib_header(t, k.width, k.height, k.bit_count);
    // Cleared for each case, because the previous call leaves it set.
    t.machine.window.menu_pending_flag = false;
    EXPECT_EQ(draw_dib_draw(t, header_address, bits_address), 0u);
    EXPECT_EQ(*t.machine.directdraw.video_frame, before);
    EXPECT_TRUE(t.machine.window.menu_pending_flag);  // asked for all the same
  }

  // The largest picture, and bits that would pass the end of the guest space.
  write_dib_header(t, 4096, -4096, 8);
  EXPECT_TRUE(draw_dib_frame(t.c, header_address, bits_address));
  // Only 64 KiB remain above this address, while the picture needs 16 MiB.
  EXPECT_FALSE(draw_dib_frame(t.c, header_address, 0xFFFF0000u));
  // Adding this size to header_address gives 0x1000FFFF0, which 32 bits would cut to 0xFFFF0,
  // below the header itself.
  write_dib_header(t, 4, 4, 8, 0, 0xFFFFFFF0u);  // the colour table would wrap
  EXPECT_FALSE(draw_dib_frame(t.c, header_address, bits_address));
}

TEST(DirectPlay, NoNetworkPlayAndNoLobby) {
  GuestHarness t;
  // The argument values are arbitrary, but their number matters: call_handler checks that the
  // handler removes exactly that many.
  EXPECT_EQ(call_handler(t, match_dplayx_name("#1"), {1, 2, 3}), 0x80004005u);
  EXPECT_EQ(call_handler(t, match_dplayx_name("#2"), {1, 2}), 0x80004005u);

  const u32 lobby_slot = 0x10000;
  EXPECT_EQ(call_handler(t, match_dplayx_name("#4"), {0, lobby_slot, 0, 0, 0}), 0u);
  // The creation stores the object's address in the slot passed as its second argument, and the
  // object's first word points to its vtable.
  const u32 lobby = rd32(t.c, lobby_slot);
  const u32 vtable = rd32(t.c, lobby);
  ASSERT_EQ(t.c.imports.size(), 16u);
  // The harness starts without imports, so the lobby's entries begin at index 0 and match the
  // vtable slots. Slots without a handler still get a thunk and a name, which the panic below
  // reports.
  for (u32 slot = 0; slot < 16; ++slot) {
    char name[48];
    std::snprintf(name, sizeof name, "IDirectPlayLobby method 0x%x", 4 * slot);
    EXPECT_EQ(t.c.imports[slot].name, name);
    EXPECT_EQ(rd32(t.c, vtable + 4 * slot), import_thunk_base + slot);
    const bool served = slot == 1 || slot == 2 || slot == 6 || slot == 8;
    EXPECT_EQ(t.c.imports[slot].handler != nullptr, served) << name;
  }

  // Methods called through the object the way the game calls them.
  const auto call_method = [&](u32 offset, std::vector<u32> arguments) {
    // The object goes in as the first argument, so the reverse pushes leave it next to the return
    // address. The size used in the stack check includes it: a method without arguments removes 8
    // bytes.
    arguments.insert(arguments.begin(), lobby);
    for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
    push32(t.c, testing::import_return_address);
    const u32 esp = t.c.esp;
    call_guest_address(t.c, rd32(t.c, rd32(t.c, lobby) + offset));
    EXPECT_EQ(t.c.esp, esp + 4 + 4 * arguments.size()) << offset;
    EXPECT_EQ(t.c.return_check, testing::import_return_address) << offset;
    return t.c.eax;
  };
  EXPECT_EQ(call_method(0x20, {0, 0x20000, 0x20010}), 0x8877042Eu);  // GetConnectionSettings: not lobbied
  EXPECT_EQ(call_method(0x18, {0x401000, 0, 0, 0}), 0u);             // EnumAddressTypes, no callback
  EXPECT_EQ(call_method(0x4, {}), 1u);
  EXPECT_EQ(call_method(0x8, {}), 0u);
  EXPECT_EQ(testing::panic_message([&] { call_method(0x0, {0, 0}); }),
            "the runtime doesn't have IDirectPlayLobby method 0x0 yet");

  // Every creation builds a vtable and an object of its own.
  EXPECT_EQ(call_handler(t, match_dplayx_name("#4"), {0, lobby_slot, 0, 0, 0}), 0u);
  EXPECT_NE(rd32(t.c, lobby_slot), lobby);
  EXPECT_NE(rd32(t.c, rd32(t.c, lobby_slot)), vtable);
  // The second creation appends 16 more entries, so its slot 8 is import 24.
  EXPECT_EQ(t.c.imports.size(), 32u);
  EXPECT_EQ(t.c.imports[16 + 8].name, "IDirectPlayLobby method 0x20");
}

TEST(SmallDlls, HandlesComeFromTheSharedCounter) {
  GuestHarness t;
  // The counter holds the last handle given out, and a new handle is 4 higher, whichever DLL asks.
  const u32 last = t.machine.kernel32.next_handle;
  EXPECT_EQ(call_handler(t, match_comctl32_name("ImageList_Create"), {32, 32, 0x21, 4, 4}), last + 4);
  EXPECT_EQ(call_handler(t, match_msvfw32_name("DrawDibOpen"), {}), last + 8);
  EXPECT_EQ(call_handler(t, match_msvfw32_name("DrawDibClose"), {last + 8}), 1u);
  EXPECT_EQ(call_handler(t, match_msvfw32_name("DrawDibBegin"), {last + 8, 0, 640, 480, 0, 640, 480, 0}), 1u);
  EXPECT_EQ(call_handler(t, match_comctl32_name("ImageList_ReplaceIcon"), {last + 4, 0xFFFFFFFFu, 0x200}), 0u);
  EXPECT_EQ(call_handler(t, match_comctl32_name("#17"), {}), 0u);
  // Two handles were taken in all. Closing, beginning and replacing an icon leave the counter
  // alone.
  EXPECT_EQ(t.machine.kernel32.next_handle, last + 8);
}

TEST(SmallDlls, MciErrorTextsAreEmpty) {
  GuestHarness t;
  const u32 buffer = 0x10000;
  // The filler on both sides of the target shows that a single zero byte is written, at buffer +
  // 1.
  std::memset(t.c.memory + buffer, 'x', 8);
  EXPECT_EQ(call_handler(t, match_audio_dll_name("mciGetErrorStringA"), {263, buffer + 1, 128}), 1u);
  // The explicit length of 3 is needed because a string built from the literal alone would stop at
  // the zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.c.memory + buffer), 3), std::string("x\0x", 3));
}

}  // namespace
}  // namespace recomp
