// DirectDraw over guest memory, headless: the objects and their vtables,
// the display mode and surfaces, Blt and BltFast with colour keys and
// clipping, palettes, the display-mode list and Flip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "com_test_support.h"
#include "host/ddraw/directdraw.h"
#include "host/machine_state.h"
#include "panic_message.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using testing::call_method;

// IDirectDraw methods.
constexpr u32 query_interface = 0x00, add_ref = 0x04, release = 0x08, create_clipper = 0x10, create_palette = 0x14,
              create_surface_method = 0x18, enum_display_modes = 0x20, get_caps = 0x2C, set_display_mode = 0x54;
// IDirectDrawSurface methods.
constexpr u32 blt = 0x14, blt_fast = 0x1C, flip = 0x2C, get_attached_surface = 0x30, get_pixel_format = 0x54,
              get_surface_desc = 0x58, lock = 0x64, set_color_key = 0x74, set_palette = 0x7C, unlock = 0x80;
// IDirectDrawPalette methods.
constexpr u32 get_entries = 0x10, set_entries = 0x18;

// Guest scratch records.
constexpr u32 out_slot = 0x100000, desc = 0x100100, rect = 0x100200, source_rect = 0x100210, fx = 0x100300,
              entries = 0x100400, caps = 0x100800, key = 0x100900;

// Creates a DirectDraw object through the import handler, as a guest would, and leaves it in `dd`.
// Calls then go through guest vtables, while results are checked both in guest memory and in the
// machine's own records.
struct DirectDrawTest : ::testing::Test {
  testing::FakeDisplayClock clock;
  testing::GuestHarness t;
  u32 dd = 0;

  DirectDrawTest() {
    // The handler writes the new object's address to out_slot. Later calls reuse that slot, so an
    // object has to be read out before the next one is created.
    EXPECT_EQ(testing::call_entry(t, match_ddraw_name("DirectDrawCreate"), {0, out_slot, 0}), dd_ok);
    dd = rd32(t.c, out_slot);
  }

  u32 method(u32 object, u32 offset, const std::vector<u32>& arguments = {}) {
    return call_method(t, object, offset, arguments);
  }

  // A surface through CreateSurface: the primary (with a back buffer when
  // asked) or a plain one of the size.
  u32 surface(u32 width, u32 height, bool primary = false, bool back_buffer = false) {
    // Zeroed first because `desc` also receives the output of other methods, and leftovers would
    // be taken as part of the request.
    std::memset(t.c.memory + desc, 0, 108);
    wr32(t.c, desc, 108);
    // The flag word tells CreateSurface which fields count: 0x21 leads to a back buffer, 0x7 to a
    // surface made from the height and width below.
    wr32(t.c, desc + 4, back_buffer ? 0x21 : 0x7);
    wr32(t.c, desc + 8, height);
    wr32(t.c, desc + 12, width);
    wr32(t.c, desc + 104, primary ? 0x200 : 0x40);
    EXPECT_EQ(method(dd, create_surface_method, {desc, out_slot, 0}), dd_ok);
    return rd32(t.c, out_slot);
  }
  // Looks the surface up anew at each call, so after a Flip it shows the current pixel address.
  const SurfaceRecord& record(u32 object) { return t.machine.directdraw.surfaces.at(object); }
  // Turns the surface's guest address into a host pointer. A pointer kept across a Flip would
  // still lead to the old memory, which then belongs to the other surface.
  u8* pixels(u32 object) { return t.c.memory + record(object).pixels; }
  // Writes four dwords in RECT order. The right and bottom edges are exclusive: left 2 and right
  // 22 make 20 columns.
  void put_rect(u32 at, u32 left, u32 top, u32 right, u32 bottom) {
    const u32 fields[] = {left, top, right, bottom};
    for (u32 i = 0; i < 4; ++i) wr32(t.c, at + 4 * i, fields[i]);
  }
};

TEST_F(DirectDrawTest, AnEightBitPrimaryWithItsBackBuffer) {
  EXPECT_EQ(method(dd, set_display_mode, {640, 480, 8}), dd_ok);
  // The size passed is 0 x 0: a primary surface takes its size from the display mode.
  const u32 primary = surface(0, 0, true, true);
  EXPECT_EQ(t.machine.directdraw.primary, primary);
  EXPECT_EQ(record(primary).bytes_per_pixel, 1u);
  EXPECT_EQ(method(primary, get_attached_surface, {0, out_slot}), dd_ok);
  const u32 back = rd32(t.c, out_slot);
  ASSERT_NE(back, 0u);
  for (const u32 s : {primary, back}) {
    // 640 * 480 * 1 = 307,200 bytes, so offset 307,199 is the last pixel; finding 0 there shows
    // that the memory was cleared to its end.
    EXPECT_EQ(record(s).width * record(s).height * record(s).bytes_per_pixel, 307'200u);
    EXPECT_EQ(t.c.memory[record(s).pixels + 307'199], 0);
  }
  EXPECT_NE(record(primary).pixels, record(back).pixels);

  EXPECT_EQ(method(primary, get_surface_desc, {desc}), dd_ok);
  EXPECT_EQ(rd32(t.c, desc), 108u);
  EXPECT_EQ(rd32(t.c, desc + 4), 0x100Fu);
  EXPECT_EQ(rd32(t.c, desc + 8), 480u);
  EXPECT_EQ(rd32(t.c, desc + 12), 640u);
  EXPECT_EQ(rd32(t.c, desc + 16), 640u);  // lPitch
  EXPECT_EQ(rd32(t.c, desc + 36), record(primary).pixels);
  EXPECT_EQ(rd32(t.c, desc + 72), 32u);
  EXPECT_EQ(rd32(t.c, desc + 76), 0x60u);  // palette-indexed
  EXPECT_EQ(rd32(t.c, desc + 84), 8u);
  EXPECT_EQ(rd32(t.c, desc + 104), 0u);

  // The back buffer has none of its own: failure, and 0 written.
  wr32(t.c, out_slot, 0x1234);
  EXPECT_EQ(method(back, get_attached_surface, {0, out_slot}), dderr_generic);
  EXPECT_EQ(rd32(t.c, out_slot), 0u);

  // Lock describes the whole surface, whatever rectangle it is given.
  put_rect(rect, 100, 100, 200, 200);
  // The address must be that of pixel (0, 0). The corner of this rectangle would lie 100 * 640 +
  // 100 = 64,100 bytes further on.
  EXPECT_EQ(method(back, lock, {rect, desc, 1, 0}), dd_ok);
  EXPECT_EQ(rd32(t.c, desc + 36), record(back).pixels);
  EXPECT_EQ(method(back, unlock, {0}), dd_ok);
}

TEST_F(DirectDrawTest, TheDisplayModeAndTheDepthOfNewSurfaces) {
  const u32 before = surface(4, 3);
  EXPECT_EQ(record(before).bytes_per_pixel, 2u);  // 16 bits at start
  EXPECT_EQ(method(before, get_pixel_format, {desc}), dd_ok);
  EXPECT_EQ(rd32(t.c, desc + 4), 0x40u);
  EXPECT_EQ(rd32(t.c, desc + 12), 16u);
  // The masks describe 5-6-5 pixels: red in the top 5 bits, green in the middle 6, blue in the low
  // 5.
  EXPECT_EQ(rd32(t.c, desc + 16), 0xF800u);
  EXPECT_EQ(rd32(t.c, desc + 20), 0x07E0u);
  EXPECT_EQ(rd32(t.c, desc + 24), 0x001Fu);
  EXPECT_EQ(rd32(t.c, desc + 28), 0u);

  // A refused depth must leave the mode as it was: the width stays 640 and doesn't become 800.
  EXPECT_EQ(method(dd, set_display_mode, {800, 600, 24}), dderr_generic);
  EXPECT_EQ(t.machine.display_width, 640u);
  EXPECT_EQ(method(dd, set_display_mode, {320, 200, 8}), dd_ok);
  EXPECT_EQ(record(before).bytes_per_pixel, 2u);  // made before: kept
  const u32 primary = surface(0, 0, true);
  EXPECT_EQ(record(primary).width, 320u);
  EXPECT_EQ(record(primary).height, 200u);
  EXPECT_EQ(record(primary).attached, 0u);

  // A surface whose pixels couldn't be addressed is refused.
  std::memset(t.c.memory + desc, 0, 108);
  // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits; a size check done in 32 bits would
  // take this for an empty surface.
  wr32(t.c, desc + 8, 0x10000);
  wr32(t.c, desc + 12, 0x10000);
  EXPECT_EQ(method(dd, create_surface_method, {desc, out_slot, 0}), dderr_generic);
}

TEST_F(DirectDrawTest, FlipSwapsTheMemoryAndCountsAFrame) {
  const u32 primary = surface(0, 0, true, true);
  const u32 back = record(primary).attached;
  // Copied as plain numbers before the Flip, since the records themselves change.
  const u32 front_memory = record(primary).pixels, back_memory = record(back).pixels;
  wr32(t.c, key, 0x1F);
  method(back, set_color_key, {8, key});
  // These three are set up so that the checks after the Flip can see them cleared.
  t.machine.directdraw.video_frame.emplace(640 * 480);
  t.machine.directdraw.text_screen = 0x123000;
  t.machine.window.menu_command_flag = true;

  EXPECT_EQ(method(primary, flip, {0, 0}), dd_ok);
  EXPECT_EQ(record(primary).pixels, back_memory);
  EXPECT_EQ(record(back).pixels, front_memory);
  EXPECT_EQ(record(back).colour_key, 0x1F);  // objects keep their keys
  EXPECT_EQ(t.machine.directdraw.flip_counter, 1u);
  EXPECT_FALSE(t.machine.directdraw.video_frame);
  EXPECT_FALSE(t.machine.directdraw.text_screen);  // the game's own frame ends the text screen
  EXPECT_FALSE(t.machine.window.menu_command_flag);
  EXPECT_EQ(clock.sleeps.size(), 1u);  // paced: headless, at 60 frames a second

  // A second Flip swaps the same two blocks back, so two blocks of memory simply alternate between
  // the two objects.
  EXPECT_EQ(method(primary, flip, {0, 0}), dd_ok);
  EXPECT_EQ(record(primary).pixels, front_memory);
  EXPECT_EQ(record(back).pixels, back_memory);
  EXPECT_EQ(t.machine.directdraw.flip_counter, 2u);

  // A surface without a back buffer only counts.
  EXPECT_EQ(method(back, flip, {0, 0}), dd_ok);
  EXPECT_EQ(t.machine.directdraw.flip_counter, 3u);
}

TEST_F(DirectDrawTest, BltCopiesTheSourceRectangleWholeAndFills) {
  const u32 destination = surface(40, 30), source = surface(40, 30);
  // Gives each source pixel its own nonzero value, so a copied pixel reveals where it came from
  // and an untouched one stays 0. Pixel (2, 3) holds 0x100 + 3 * 40 + 2 = 0x17A.
  for (u32 i = 0; i < 40 * 30; ++i) wr16(t.c, record(source).pixels + 2 * i, 0x100 + i);
  // A 10 x 10 destination and a 20 x 20 source rectangle: 20 x 20 copied.
  put_rect(rect, 5, 6, 15, 16);
  put_rect(source_rect, 2, 3, 22, 23);
  // Only the destination's top left corner matters here. The 20 x 20 source lands on columns 5 to
  // 24 and rows 6 to 25, so the last two checks below look just past the right and bottom edges.
  EXPECT_EQ(method(destination, blt, {rect, source, source_rect, 0, 0}), dd_ok);
  const auto at = [&](u32 s, u32 x, u32 y) { return rd16(t.c, record(s).pixels + 2 * (y * 40 + x)); };
  EXPECT_EQ(at(destination, 5, 6), at(source, 2, 3));
  EXPECT_EQ(at(destination, 24, 25), at(source, 21, 22));
  EXPECT_EQ(at(destination, 25, 25), 0);
  EXPECT_EQ(at(destination, 24, 26), 0);

  // A colour fill reaching past the edges fills up to them; a fill ignores
  // the source.
  put_rect(rect, 30, 20, 1000, 1000);
  // A 16-bit surface takes the low half of the fill colour, 0x1234.
  wr32(t.c, fx + 80, 0xABCD1234);
  EXPECT_EQ(method(destination, blt, {rect, source, 0, 0x400, fx}), dd_ok);
  EXPECT_EQ(at(destination, 30, 20), 0x1234);
  EXPECT_EQ(at(destination, 39, 29), 0x1234);
  EXPECT_EQ(at(destination, 29, 29), 0);
  EXPECT_EQ(at(destination, 29, 20), 0);
  // Left equals right, so no column is filled. Pixel (10, 10) keeps the value copied earlier from
  // source pixel (10 - 5 + 2, 10 - 6 + 3) = (7, 7).
  put_rect(rect, 10, 10, 10, 20);  // empty
  EXPECT_EQ(method(destination, blt, {rect, 0, 0, 0x400, fx}), dd_ok);
  EXPECT_EQ(at(destination, 10, 10), at(source, 7, 7));

  // No source and no fill: nothing happens.
  EXPECT_EQ(method(destination, blt, {0, 0, 0, 0, 0}), dd_ok);
}

TEST_F(DirectDrawTest, CopiesNeverReachOutsideEitherSurface) {
  method(dd, set_display_mode, {640, 480, 8});
  const u32 small = surface(8, 4), big = surface(16, 16);
  // A uniform source and a zeroed destination let the test measure a copy by counting the 0x77
  // bytes.
  std::memset(pixels(big), 0x77, 256);
  // Guard bytes after the small surface's rows.
  const u32 after = record(small).pixels + 32;
  // The small surface has 8 * 4 = 32 bytes, so a write running past its last row would change this
  // marker.
  wr32(t.c, after, 0xDEADBEEF);

  struct Case {
    const char* name;
    u32 x, y, left, top, right, bottom;
    u32 copied;  // bytes of the small surface that change
  };
  // The edges are unsigned, so the sums and differences can wrap: 0xFFFFFFF0 + 16 gives 0, which
  // would look like an edge inside the surface, and an upside-down width of 4 - 5 gives
  // 0xFFFFFFFF. In the first case 8 - 6 = 2 columns and 4 - 2 = 2 rows fit.
  const Case cases[] = {
      {"clipped by the destination", 6, 2, 0, 0, 16, 16, 2 * 2},
      {"a destination point outside", 8, 0, 0, 0, 16, 16, 0},
      {"far outside", 0xFFFFFFF0u, 0xFFFFFFF0u, 0, 0, 16, 16, 0},
      {"a source rectangle past its surface", 0, 0, 14, 14, 0xFFFFFFFFu, 0xFFFFFFFFu, 2 * 2},
      {"a source rectangle starting outside", 0, 0, 16, 0, 20, 4, 0},
      {"an upside-down rectangle", 0, 0, 5, 5, 4, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case copied, so the count belongs to this case alone.
    std::memset(pixels(small), 0, 32);
    put_rect(source_rect, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(method(small, blt_fast, {c.x, c.y, big, source_rect, 0}), dd_ok);
    EXPECT_EQ(static_cast<u32>(std::count(pixels(small), pixels(small) + 32, 0x77)), c.copied);
    EXPECT_EQ(rd32(t.c, after), 0xDEADBEEFu);
  }
}

TEST_F(DirectDrawTest, SourceColourKeysAndDepths) {
  method(dd, set_display_mode, {640, 480, 8});
  const u32 bytes = surface(4, 1), target = surface(4, 1);
  // A surface keeps the depth of the mode it was made in, so changing modes between the pairs
  // gives two 8-bit and two 16-bit surfaces.
  method(dd, set_display_mode, {640, 480, 16});
  const u32 words = surface(4, 1), wide_target = surface(4, 1);
  // The length is given because the string holds zero bytes of its own, and those are the pixels
  // that the key should hit.
  std::memcpy(pixels(bytes), "\x00\x05\x00\x07", 4);
  const u16 word_pixels[] = {0x1234, 0, 0x00AB, 0};
  std::memcpy(pixels(words), word_pixels, sizeof word_pixels);

  // Key 0 on: zeros are skipped; without the flag they are copied.
  wr32(t.c, key, 0xFFFF0000);  // low 16 bits: 0
  method(bytes, set_color_key, {8, key});
  std::memset(pixels(target), 0x99, 4);
  method(target, blt_fast, {0, 0, bytes, 0, 1});  // DDBLTFAST_SRCCOLORKEY
  EXPECT_EQ(std::vector<u8>(pixels(target), pixels(target) + 4), (std::vector<u8>{0x99, 5, 0x99, 7}));
  method(target, blt_fast, {0, 0, bytes, 0, 0x10});  // DDBLTFAST_WAIT only
  EXPECT_EQ(std::vector<u8>(pixels(target), pixels(target) + 4), (std::vector<u8>{0, 5, 0, 7}));
  // Blt's key flag is DDBLT_KEYSRC.
  std::memset(pixels(target), 0x99, 4);
  method(target, blt, {0, bytes, 0, 0x8000, 0});
  EXPECT_EQ(std::vector<u8>(pixels(target), pixels(target) + 4), (std::vector<u8>{0x99, 5, 0x99, 7}));

  // Between depths: the low byte, or the byte widened; no colour conversion.
  method(target, blt_fast, {0, 0, words, 0, 0});
  EXPECT_EQ(std::vector<u8>(pixels(target), pixels(target) + 4), (std::vector<u8>{0x34, 0, 0xAB, 0}));
  // `bytes` still has its key of 0, but without the flag in the call the key plays no part.
  method(wide_target, blt_fast, {0, 0, bytes, 0, 0});
  EXPECT_EQ(rd16(t.c, record(wide_target).pixels + 2), 5u);
  EXPECT_EQ(rd16(t.c, record(wide_target).pixels + 6), 7u);
  // A key above 255 never matches a byte.
  wr32(t.c, key, 0x105);
  method(bytes, set_color_key, {8, key});
  method(target, blt_fast, {0, 0, bytes, 0, 1});
  EXPECT_EQ(pixels(target)[1], 5);
  // A null key pointer changes nothing.
  method(bytes, set_color_key, {8, 0});
  EXPECT_EQ(record(bytes).colour_key, 0x105);
}

TEST_F(DirectDrawTest, BlittingWithinOneSurfaceReadsTheOldPixels) {
  method(dd, set_display_mode, {640, 480, 8});
  const u32 s = surface(8, 1);
  std::memcpy(pixels(s), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  put_rect(source_rect, 0, 0, 6, 1);
  // Source and destination overlap by four pixels. Copying forward in place would read pixels
  // already overwritten and give 1 2 1 2 1 2 1 2.
  method(s, blt_fast, {2, 0, s, source_rect, 0});
  EXPECT_EQ(std::vector<u8>(pixels(s), pixels(s) + 8), (std::vector<u8>{1, 2, 1, 2, 3, 4, 5, 6}));
}

TEST_F(DirectDrawTest, Palettes) {
  // An entry holds red in its low byte, then green, then blue. Entry 3 therefore has red 3, green
  // 255 - 3 = 252 and blue 7.
  for (u32 i = 0; i < 256; ++i) wr32(t.c, entries + 4 * i, i | (255 - i) << 8 | 7u << 16 | 0xEEu << 24);
  EXPECT_EQ(method(dd, create_palette, {0x44, entries, out_slot, 0}), dd_ok);
  const u32 palette = rd32(t.c, out_slot);
  // A reference into the machine's palettes, so the checks after SetEntries see the changed
  // colours without another lookup.
  const PaletteColours& colours = t.machine.directdraw.palettes.at(palette);
  EXPECT_EQ(colours[3].red, 3);
  EXPECT_EQ(colours[3].green, 252);
  EXPECT_EQ(colours[3].blue, 7);

  // SetEntries from 250, 10 of them: 250-255 only.
  for (u32 i = 0; i < 10; ++i) wr32(t.c, entries + 4 * i, 0x010203);
  // 250 + 10 would run to 260, so the first six new entries are used and the other four dropped.
  // The value 0x010203 means red 3, green 2, blue 1.
  EXPECT_EQ(method(palette, set_entries, {0, 250, 10, entries}), dd_ok);
  EXPECT_EQ(colours[249].red, 249);
  EXPECT_EQ(colours[250].red, 3);
  EXPECT_EQ(colours[255].blue, 1);
  // A start beyond the last entry still reports success.
  EXPECT_EQ(method(palette, set_entries, {0, 300, 10, entries}), dd_ok);

  std::memset(t.c.memory + entries, 0xAA, 64);
  // Entries 254 and 255 fill two dwords; the third must keep its 0xAA bytes, as the guest's buffer
  // may not be written past the palette's end.
  EXPECT_EQ(method(palette, get_entries, {0, 254, 10, entries}), dd_ok);
  EXPECT_EQ(rd32(t.c, entries), 0x010203u);  // red, green, blue, 0
  EXPECT_EQ(rd32(t.c, entries + 4), 0x010203u);
  EXPECT_EQ(rd32(t.c, entries + 8), 0xAAAAAAAAu);  // stopped after entry 255
  std::memset(t.c.memory + entries, 0xAA, 64);
  // A start just past the end and a count of 0 both leave the buffer alone.
  method(palette, get_entries, {0, 256, 1, entries});
  method(palette, get_entries, {0, 0, 0, entries});
  EXPECT_EQ(rd32(t.c, entries), 0xAAAAAAAAu);

  // A palette made without a table is black; SetPalette makes it the one in use.
  method(dd, create_palette, {0x44, 0, out_slot, 0});
  const u32 black = rd32(t.c, out_slot);
  EXPECT_EQ(t.machine.directdraw.palettes.at(black)[9].green, 0);
  const u32 s = surface(2, 2);
  // The palette in use belongs to the machine as a whole: setting it through a small plain surface
  // is enough.
  EXPECT_EQ(method(s, set_palette, {black}), dd_ok);
  EXPECT_EQ(t.machine.directdraw.palette_in_use, black);
  // A null palette leaves the current one in use.
  method(s, set_palette, {0});
  EXPECT_EQ(t.machine.directdraw.palette_in_use, black);
}

// The callback is a plain function that can't capture anything, so it reports through these
// globals; a test resets mode_count and keep_going before each enumeration.
u32 modes_seen[2][4];
u32 mode_count = 0;
u32 keep_going = 1;
// A guest callback (stdcall, two arguments) that notes the mode.
void enum_callback(CpuState& c) {
  // At entry the return address is at esp, the mode's description at esp + 4 and the caller's
  // context value at esp + 8. They have to be read before guest_return pops them.
  const u32 description = rd32(c, c.esp + 4);
  // Keeps a longer list from writing past modes_seen, while mode_count still goes up and so
  // reveals the extra modes.
  if (mode_count < 2) {
    modes_seen[mode_count][0] = rd32(c, description + 12);
    modes_seen[mode_count][1] = rd32(c, description + 8);
    modes_seen[mode_count][2] = rd32(c, description + 84);
    modes_seen[mode_count][3] = rd32(c, c.esp + 8);
  }
  ++mode_count;
  c.eax = keep_going;
  // The callee removes its arguments: two dwords, 8 bytes.
  guest_return(c, 8);
}

TEST_F(DirectDrawTest, TheDisplayModeListAndItsCancel) {
  // Puts the host function at a guest code address, which is what EnumDisplayModes takes as its
  // callback.
  t.install(0x401800, enum_callback);
  mode_count = 0;
  keep_going = 1;
  EXPECT_EQ(method(dd, enum_display_modes, {0, 0, 0xC0FFEE, 0x401800}), dd_ok);
  EXPECT_EQ(mode_count, 2u);
  EXPECT_EQ(std::vector<u32>(modes_seen[0], modes_seen[0] + 4), (std::vector<u32>{640, 480, 8, 0xC0FFEE}));
  EXPECT_EQ(std::vector<u32>(modes_seen[1], modes_seen[1] + 4), (std::vector<u32>{640, 480, 16, 0xC0FFEE}));
  mode_count = 0;
  keep_going = 0;  // DDENUMRET_CANCEL at once
  // Cancelling stops after the first mode but isn't an error: the method still returns dd_ok.
  EXPECT_EQ(method(dd, enum_display_modes, {0, 0, 0, 0x401800}), dd_ok);
  EXPECT_EQ(mode_count, 1u);
}

TEST_F(DirectDrawTest, QueryInterfaceCapsAndTheOtherObjects) {
  // IID_IDirectDraw gives the object itself; any other IID a new
  // IDirectDraw2, whose SetDisplayMode takes six dwords.
  wr32(t.c, key, 0x6C14DB80);
  // Only the first dword of the IID is written here, and that is enough for the interface to be
  // recognised.
  EXPECT_EQ(method(dd, query_interface, {key, out_slot}), dd_ok);
  EXPECT_EQ(rd32(t.c, out_slot), dd);
  wr32(t.c, key, 0xB3A6F3E0);
  method(dd, query_interface, {key, out_slot});
  const u32 dd2 = rd32(t.c, out_slot);
  EXPECT_NE(dd2, dd);
  // Five arguments and the object make the six dwords; call_method checks that they were all
  // popped, so a handler with the three arguments of the first interface would fail here.
  EXPECT_EQ(method(dd2, set_display_mode, {640, 480, 8, 60, 0}), dd_ok);
  EXPECT_EQ(t.machine.directdraw.display_bits_per_pixel, 8u);
  EXPECT_EQ(method(dd, add_ref), 1u);
  // A count of 0 doesn't end the object: `dd` goes on being used below.
  EXPECT_EQ(method(dd, release), 0u);

  // GetCaps keeps dwSize, zeroes the rest and reports blits and colour fills.
  std::memset(t.c.memory + caps, 0xFF, 64);
  wr32(t.c, caps, 24);
  EXPECT_EQ(method(dd, get_caps, {caps, 0}), dd_ok);
  // With a size of 24, the dwords at 4 to 20 are rewritten and the one at 24 keeps its 0xFF bytes:
  // nothing past the stated size is touched.
  EXPECT_EQ(rd32(t.c, caps), 24u);
  EXPECT_EQ(rd32(t.c, caps + 4), 0x04000040u);
  EXPECT_EQ(rd32(t.c, caps + 20), 0u);
  EXPECT_EQ(rd32(t.c, caps + 24), 0xFFFFFFFFu);

  EXPECT_EQ(method(dd, create_clipper, {0, out_slot, 0}), dd_ok);
  const u32 clipper = rd32(t.c, out_slot);
  EXPECT_EQ(method(clipper, 0x20, {0, 0x104}), dd_ok);  // SetHWnd
  EXPECT_EQ(testing::call_entry(t, match_ddraw_name("DirectDrawCreateClipper"), {0, out_slot, 0}), dd_ok);
  EXPECT_NE(rd32(t.c, out_slot), clipper);

  // Every DirectDraw object shares one vtable per interface, built once.
  EXPECT_EQ(testing::call_entry(t, match_ddraw_name("DirectDrawCreate"), {0, out_slot, 0}), dd_ok);
  // An object's first dword is its vtable address, so equal dwords mean a shared table.
  EXPECT_EQ(rd32(t.c, rd32(t.c, out_slot)), rd32(t.c, dd));
  // One import is registered per vtable slot, 99 in all, and the repeated DirectDrawCreate added
  // none. The surface's slots follow the first 23, so its method 0x40 is at 23 + 16 = 39.
  EXPECT_EQ(t.c.imports.size(), 23u + 36 + 9 + 7 + 24);
  EXPECT_EQ(t.c.imports[23 + 0x40 / 4].name, "IDirectDrawSurface method 0x40");
}

TEST_F(DirectDrawTest, WhatStopsTheGame) {
  const u32 s = surface(2, 2);
  method(dd, create_palette, {0, 0, out_slot, 0});
  const u32 palette = rd32(t.c, out_slot);
  // These slots exist in the vtable but have no implementation; calling one panics with the
  // interface's name and the slot's offset.
  EXPECT_EQ(testing::panic_message([&] { method(palette, 0x0C); }),
            "the runtime doesn't have IDirectDrawPalette method 0xc yet");
  EXPECT_EQ(testing::panic_message([&] { method(s, 0x40); }),
            "the runtime doesn't have IDirectDrawSurface method 0x40 yet");
  // A surface method on an object that is no surface.
  t.machine.directdraw.surfaces.erase(s);
  char expected[48];
  std::snprintf(expected, sizeof expected, "no surface at 0x%x", s);
  // The methods take different numbers of arguments, but the same four serve for all of them
  // because the panic comes before any are popped.
  for (const u32 offset : {lock, get_surface_desc, flip, set_color_key})
    EXPECT_EQ(testing::panic_message([&] { method(s, offset, {desc, desc, 0, 0}); }), expected) << offset;
}

}  // namespace
}  // namespace recomp
