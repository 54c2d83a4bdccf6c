/*
 * Runs the guest's pixel drawing routines against a fake draw surface and reads the result back
 * byte by byte. The fixture stores its surface handle in the draw_surface global and fills the
 * memory with one known value, so a pixel that still holds it was left alone. High resolution
 * routines take screen pixels; low resolution ones double game rows and start them at screen row
 * 40. Lock and Unlock calls are counted by their offsets in the surface's interface table. The
 * bounds test at the end uses a small padded surface with guard bytes around it.
 */
#include <vector>

#include "display_fixture.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::wr8;

constexpr u8 paper = 0xEE;

class PixelDrawing : public DisplayTest {
 public:
  PixelDrawing() { use_surface(640, 480, 640); }
  // The pitch is in bytes and may exceed the width. The fill covers pitch x height plus 64 bytes,
  // so row padding and a guard area after the last row hold paper too: 40 x 16 + 64 = 704 bytes
  // for the small surface of the bounds test. A second call replaces the surface made by the
  // constructor.
  void use_surface(u32 width, u32 height, i32 pitch) {
    target = make_surface(width, height, pitch);
    put(c, L::draw_surface, target);
    recomp::fill_guest(c, surface_of(target).pixels, paper, static_cast<u32>(pitch) * height + 64);
  }
  // The pixels of a row from column `from`, `count` of them.
  std::vector<u8> row(u32 y, u32 from, u32 count) {
    std::vector<u8> out;
    for (u32 x = from; x < from + count; ++x) out.push_back(pixel(target, x, y));
    return out;
  }
  // Counts add up over a whole test, since the recorded calls are not cleared between drawing
  // calls.
  u32 locks() const { return static_cast<u32>(surface.calls_to(0x64).size()); }
  u32 unlocks() const { return static_cast<u32>(surface.calls_to(0x80).size()); }
  u32 target = 0;
};

TEST_F(PixelDrawing, AHighResolutionRow) {
  // Arguments are column, row, length and colour. The colour is cut to its low byte, so 0x1234
  // draws 0x34 in columns 10 to 16, and the row read from column 9 has one untouched pixel at
  // either end.
  call(L::draw_hline_high_res, {10, 5, 7, 0x1234});
  EXPECT_EQ(row(5, 9, 9), (std::vector<u8>{paper, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, paper}));
  EXPECT_EQ(locks(), 1u);
  EXPECT_EQ(unlocks(), 1u);
}

TEST_F(PixelDrawing, EmptyRowsAndColumnsStillLockOnce) {
  // A length of -3 arrives as 0xFFFFFFFD and must count as negative, not as a huge length. Two
  // lengths through two routines make the four locks, each paired with an unlock.
  for (const u32 length : {0u, static_cast<u32>(-3)}) {
    call(L::draw_hline_high_res, {10, 5, length, 1});
    call(L::draw_vline_low_res, {10, 5, length, 1});
  }
  EXPECT_EQ(row(5, 10, 1), (std::vector<u8>{paper}));
  // The low resolution column at (10, 5) would start at screen column 20 and row 2 x 5 + 40 = 50.
  EXPECT_EQ(row(50, 20, 1), (std::vector<u8>{paper}));
  EXPECT_EQ(locks(), 4u);
  EXPECT_EQ(unlocks(), 4u);
}

TEST_F(PixelDrawing, AHighResolutionColumn) {
  call(L::draw_vline_high_res, {3, 10, 4, 7});
  for (u32 y = 9; y < 15; ++y) EXPECT_EQ(pixel(target, 3, y), y >= 10 && y < 14 ? 7 : paper) << y;
  EXPECT_EQ(pixel(target, 4, 10), paper);
}

TEST_F(PixelDrawing, DotsTakeTheirPartnerShade) {
  struct Case {
    u32 colour;
    u8 shade, partner;
  };
  // 40 pairs with 41 and 213 with 212, but 255 pairs with 0, not 254. 0x1FF is cut to 255 before
  // its partner is chosen.
  const Case cases[] = {{40, 40, 41}, {213, 213, 212}, {255, 255, 0}, {0x1FF, 255, 0}};
  for (const Case& k : cases) {
    call(L::plot_dot_high_res, {100, 100, k.colour});
    // The dot is a 2 x 2 checkerboard that overwrites the same four pixels in each case, so the
    // surface needs no refill.
    EXPECT_EQ(row(100, 100, 2), (std::vector<u8>{k.partner, k.shade})) << k.colour;
    EXPECT_EQ(row(101, 100, 2), (std::vector<u8>{k.shade, k.partner})) << k.colour;
  }
}

TEST_F(PixelDrawing, TheLowResolutionDotIsTwoStripes) {
  // Position (10, 20) becomes a 4 x 4 block at columns 20 to 23 and rows 80 to 83, with the
  // partner shade in the left two columns.
  call(L::plot_dot_low_res, {10, 20, 40});
  for (u32 y = 80; y < 84; ++y) EXPECT_EQ(row(y, 19, 6), (std::vector<u8>{paper, 41, 41, 40, 40, paper})) << y;
  EXPECT_EQ(row(79, 20, 4), (std::vector<u8>(4, paper)));
  EXPECT_EQ(row(84, 20, 4), (std::vector<u8>(4, paper)));
}

TEST_F(PixelDrawing, LowResolutionRowsAndColumnsAreDoubled) {
  call(L::draw_vline_low_res, {0, 0, 3, 9});
  for (u32 y = 39; y < 47; ++y)
    EXPECT_EQ(row(y, 0, 3), y >= 40 && y < 46 ? (std::vector<u8>{9, 9, paper}) : std::vector<u8>(3, paper)) << y;
  // Game row 1 is screen rows 42 and 43; columns 5 and 6 become 10 to 13, clear of the column
  // drawn before.
  call(L::draw_hline_low_res, {5, 1, 2, 4});
  EXPECT_EQ(row(42, 9, 6), (std::vector<u8>{paper, 4, 4, 4, 4, paper}));
  EXPECT_EQ(row(43, 10, 4), (std::vector<u8>{4, 4, 4, 4}));
  EXPECT_EQ(row(44, 10, 1), (std::vector<u8>{paper}));
}

TEST_F(PixelDrawing, TheHighResolutionBlockCopiesWholeDwords) {
  const u32 source = 0x2C000000;
  for (u32 i = 0; i < 64; ++i) wr8(c, source + i, i + 1);
  // Column 6 is rounded down to 4 and width 10 to 8, both multiples of four. The source advances
  // by the rounded width, so the second row starts with value 9.
  call(L::copy_block_high_res, {6, 2, 10, 3, source});
  // From column 4, 8 bytes a row, source rows 8 bytes apart.
  for (u32 r = 0; r < 3; ++r) {
    std::vector<u8> expected = {paper};
    for (u32 k = 0; k < 8; ++k) expected.push_back(static_cast<u8>(8 * r + k + 1));
    expected.push_back(paper);
    EXPECT_EQ(row(2 + r, 3, 10), expected) << r;
  }
  EXPECT_EQ(row(5, 4, 1), (std::vector<u8>{paper}));
}

TEST_F(PixelDrawing, TheLowResolutionBlockTakesAScreenColumnAndAGameRow) {
  const u32 source = 0x2C000000;
  for (u32 i = 0; i < 48 * 3; ++i) wr8(c, source + i, 1 + i % 200);
  // Column 544 is not doubled, but the 48 source pixels are, which fills columns 544 to 639. The
  // last source byte, 143, has value 144 and lands on rows 44 and 45.
  call(L::copy_block_low_res, {544, 0, 48, 3, source});
  EXPECT_EQ(row(40, 543, 3), (std::vector<u8>{paper, 1, 1}));
  EXPECT_EQ(row(41, 638, 2), (std::vector<u8>{48, 48}));
  EXPECT_EQ(row(45, 638, 2), (std::vector<u8>{144, 144}));
  EXPECT_EQ(row(46, 544, 1), (std::vector<u8>{paper}));
  EXPECT_EQ(row(39, 544, 1), (std::vector<u8>{paper}));
}

TEST_F(PixelDrawing, ThePictureFillsRows40To439) {
  const u32 source = 0x2D000000;
  for (u32 i = 0; i < 320 * 200; ++i) wr8(c, source + i, 1 + i % 250);
  call(L::show_picture_low_res, {source});
  EXPECT_EQ(row(39, 0, 2), (std::vector<u8>{paper, paper}));
  EXPECT_EQ(row(440, 0, 2), (std::vector<u8>{paper, paper}));
  // 63999 % 250 is 249, so the last pixel is 250.
  const u8 last = static_cast<u8>(1 + (320 * 200 - 1) % 250);
  EXPECT_EQ(row(438, 638, 2), (std::vector<u8>{last, last}));
  EXPECT_EQ(row(439, 638, 2), (std::vector<u8>{last, last}));
  EXPECT_EQ(row(40, 0, 4), (std::vector<u8>{1, 1, 2, 2}));
}

TEST_F(PixelDrawing, NoDrawSurfaceOrAFailedLockDrawsNothing) {
  put(c, L::draw_surface, 0);
  call(L::draw_hline_high_res, {10, 5, 7, 1});
  EXPECT_EQ(locks(), 0u);
  put(c, L::draw_surface, target);
  // The failing lock is still counted, but it must not be followed by an unlock, because nothing
  // was locked.
  answer(surface, 0x64, 0x80004005);
  call(L::draw_hline_high_res, {10, 5, 7, 1});
  call(L::show_picture_low_res, {0x2D000000});
  EXPECT_EQ(locks(), 2u);
  EXPECT_EQ(unlocks(), 0u);
  EXPECT_EQ(row(5, 10, 1), (std::vector<u8>{paper}));
}

// Positions and sizes come from the game unchecked: nothing is written
// outside the locked surface, whatever they are. The routines that place
// pixels by position keep to its width; the block copy, which steps through
// the surface by offsets, keeps to its rows of pitch bytes.
TEST(PixelDrawingBounds, NothingIsWrittenOutsideTheSurface) {
  struct Case {
    const char* what;
    Routine routine;
    std::vector<u32> arguments;
  };
  const u32 source = 0x2C000000;
  // Negative low resolution rows can still land on the surface: -19 gives 2 x -19 + 40 = 2, and
  // -20 gives 0. The lengths near 0x7FFFFFFF overflow a signed 32-bit value when doubled or added
  // to a position.
  const Case cases[] = {
      {"a row past the right edge", L::draw_hline_high_res, {30, 3, 100, 5}},
      {"a very long row", L::draw_hline_high_res, {0, 3, 0x7FFFFFFF, 5}},
      {"a row left of the surface", L::draw_hline_high_res, {static_cast<u32>(-5), 3, 8, 5}},
      {"a row below", L::draw_hline_high_res, {0, 20, 8, 5}},
      {"a very long column", L::draw_vline_high_res, {3, 0, 0x7FFFFFFF, 5}},
      {"a low column", L::draw_vline_low_res, {3, static_cast<u32>(-30), 0x7FFFFFFF, 5}},
      {"a low row", L::draw_hline_low_res, {static_cast<u32>(-30), static_cast<u32>(-15), 0x7FFFFFFF, 5}},
      {"a dot in the corner", L::plot_dot_high_res, {31, 15, 5}},
      {"a low dot", L::plot_dot_low_res, {15, static_cast<u32>(-20), 5}},
      {"a wide block", L::copy_block_high_res, {16, 8, 0x7FFFFFFC, 0x7FFFFFFF, source}},
      {"a low block", L::copy_block_low_res, {24, static_cast<u32>(-19), 40, 0x7FFFFFFF, source}},
      {"a picture", L::show_picture_low_res, {source}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new fixture per case keeps one routine's pixels from hiding or faking a stray write by the
    // next.
    Fresh<PixelDrawing> f;
    f.use_surface(32, 16, 40);  // a small surface with padding in its rows
    const u32 pixels = f.surface_of(f.target).pixels;
    recomp::fill_guest(f.c, pixels - 64, 0x77, 64);
    std::vector<u32> arguments = k.arguments;
    // Arguments are pushed last to first, so the first ends up nearest the return address. The
    // caller removes them after the run.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) recomp::push32(f.c, *it);
    ASSERT_TRUE(f.t.run(k.routine.address));
    f.c.esp += 4 * static_cast<u32>(arguments.size());
    for (u32 i = 0; i < 64; ++i) ASSERT_EQ(recomp::rd8(f.c, pixels - 64 + i), 0x77) << "before the surface";
    if (k.routine.address != L::copy_block_high_res.address) {
      for (u32 y = 0; y < 16; ++y)
        for (u32 x = 32; x < 40; ++x) ASSERT_EQ(recomp::rd8(f.c, pixels + y * 40 + x), paper) << "row padding " << y;
    }
    for (u32 i = 0; i < 64; ++i) ASSERT_EQ(recomp::rd8(f.c, pixels + 40 * 16 + i), paper) << "after the surface";
  }
}

}  // namespace
}  // namespace kolv::testing
