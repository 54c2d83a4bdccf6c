/*
 * Tests the digit glyph copies, and the number routines that draw through them, byte by byte
 * against a picture worked out here. The fixture puts known glyph bytes in the level block. A
 * drawing test sets the resolution flag and registers and runs a routine, then reference()
 * collects the expected bytes in a map and expect_picture() compares the whole destination, so a
 * stray write shows as well as a missing one. Where many calls share the picture, clear() must
 * come before each. The last two tests enter the copies at addresses inside them.
 */
#include <map>
#include <vector>

#include "../render/render_fixture.h"
#include "panic_message.h"

namespace kolv {
namespace {

// A level block whose images 52-61 are the digit glyphs (12 x 16 bytes, the
// low-resolution glyph reading the first 48 of them), with zero bytes
// sprinkled in; and a destination picture to draw into.
template <class L>
class DigitGlyphs : public RenderHarness<L> {
 public:
  static constexpr u32 picture = 0x2100000;
  static constexpr u32 picture_size = 0x3000;
  static constexpr u8 untouched = 0xAA;
  // For image 59, the digit 7, bytes 3, 8, 13 and so on are zero. Rows of 12 bytes are no multiple
  // of five, so the zeros wander over the columns and also reach the last one (byte 23, at the end
  // of row 1), where zero has its own rule.
  static u8 glyph_byte(u32 image, u32 i) {
    if ((i * 7 + image) % 5 == 0) return 0;
    return static_cast<u8>(image * 13 + i * 3 + 0x80 * (i & 1));
  }
  DigitGlyphs() {
    std::vector<typename RenderHarness<L>::Image> images(70, {1, 1});
    // The rows come first: 16 rows of 12 bytes, 192 bytes a glyph.
    for (u32 n = 52; n < 62; ++n) images[n] = {16, 12};
    this->level_block(images, [](u32 n, u32 i) { return glyph_byte(n, i); });
    clear();
  }
  void clear() {
    for (u32 i = 0; i < picture_size; ++i) this->set_byte(picture + i, untouched);
  }
  // The picture a glyph call should leave, drawn by the rule itself.
  void reference(std::map<u32, u8>& out, u32 digit, u32 skip, u32 place, u32 stride_register, bool high,
                 u8 fill) {
    const u32 w = high ? 12 : 6, rows = high ? 16 : 8;
    const u32 narrow = high ? 96 : 48;
    // Only the exact narrow stride selects the narrow path. Any other register value gives the
    // wide one: 48 at high resolution means 544, and 96 at low resolution means 272.
    const u32 stride = stride_register == narrow ? narrow : (high ? 544 : 272);
    const u32 image = 52 + digit;
    // The skip moves the start of the source but not the row length, so with skip 1 each row ends
    // on the byte that begins the next. At high resolution the last byte then lies one past the
    // glyph's 192. The expected picture reads the same memory, so the comparison still holds.
    const u32 source = this->image_pixels(image) + skip;
    for (u32 r = 0; r < rows; ++r)
      for (u32 j = 0; j < w; ++j) {
        const u8 v = this->byte(source + r * w + j);
        // A zero byte becomes the fill colour except in the last column, where nothing is written.
        // Leaving it out of the map means the old byte must survive, be it the untouched value or
        // a column of a glyph drawn earlier into the same map.
        if (j + 1 < w)
          out[place + r * stride + j] = v ? v : fill;
        else if (v != 0)
          out[place + r * stride + j] = v;
      }
  }
  void expect_picture(const std::map<u32, u8>& drawn) {
    for (u32 i = 0; i < picture_size; ++i) {
      const auto it = drawn.find(picture + i);
      // A failed assertion here ends only this helper, so a caller that loops has to test for the
      // failure itself.
      ASSERT_EQ(this->byte(picture + i), it == drawn.end() ? untouched : it->second) << std::hex << i;
    }
  }
};
TYPED_TEST_SUITE(DigitGlyphs, Releases);

TYPED_TEST(DigitGlyphs, EachCopyDrawsTheGlyphAtItsStride) {
  using L = TypeParam;
  struct Case {
    u8 high;
    u32 ecx, stride, rows, width;
  };
  // At each resolution one case gives the narrow stride and one the wide; the rest give values
  // that match neither and must fall back to the wide.
  const Case cases[] = {{1, 96, 96, 16, 12},  {1, 544, 544, 16, 12}, {1, 48, 544, 16, 12}, {1, 0, 544, 16, 12},
                        {0, 48, 48, 8, 6},    {0, 272, 272, 8, 6},   {0, 96, 272, 8, 6}};
  for (const recomp::Routine copy : {L::draw_digit_glyph_region_1, L::draw_digit_glyph_region_2}) {
    for (const Case& k : cases) {
      for (const u32 skip : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << copy.address << " ecx " << std::dec << k.ecx << " skip "
                                          << skip);
        this->clear();
        this->put(L::high_resolution_flag, k.high);
        this->t.poison_registers();
        this->t.c.eax = 7;
        this->t.c.edx = skip;
        this->t.c.ecx = k.ecx;
        // The fill colour is the low byte, 0x5D. The bits above it are noise that must not reach
        // the picture.
        this->t.c.ebx = 0x12345600 | 0x5D;
        this->t.c.edi = TestFixture::picture + 3;
        const CpuState before = this->t.c;
        this->run(copy);
        std::map<u32, u8> drawn;
        this->reference(drawn, 7, skip, TestFixture::picture + 3, k.ecx, k.high != 0, 0x5D);
        this->expect_picture(drawn);
        this->expect_registers_kept(before, kept::eax | kept::esi | kept::edi);
        // The source pointer ends just past the last byte read, and digit 7 is image 59. At low
        // resolution with skip 1 that is 1 + 8 * 6 = 49 bytes into the image.
        const u32 end = this->image_pixels(59) + skip + k.rows * k.width;
        EXPECT_EQ(this->t.c.esi, end);
        // AL is left holding the last source byte, even a zero that was not drawn. The image
        // number 59 fits in one byte, so the rest of EAX is zero.
        EXPECT_EQ(this->t.c.eax, (59u & ~0xFFu) | this->byte(end - 1));
        // The destination moves on by whole strides, the last row included: 16 rows at 96 end 1536
        // bytes below the start.
        EXPECT_EQ(this->t.c.edi, TestFixture::picture + 3 + k.rows * k.stride);
      }
    }
  }
}

TYPED_TEST(DigitGlyphs, AnEmptyGlyphFillsAllButItsLastColumn) {
  using L = TypeParam;
  for (u32 i = 0; i < 192; ++i) this->set_byte(this->image_pixels(52) + i, 0);
  this->put(L::high_resolution_flag, 0);
  this->t.c.eax = 0;
  this->t.c.edx = 0;
  this->t.c.ecx = 48;
  this->t.c.ebx = 87;
  this->t.c.edi = TestFixture::picture;
  this->run(L::draw_digit_glyph_region_1);
  // One row and one column more than the 6 x 8 glyph are looked at. Columns 0-4 take the fill,
  // while column 5, the glyph's last, and column 6 beyond it keep their old bytes.
  for (u32 r = 0; r < 9; ++r)
    for (u32 j = 0; j < 7; ++j)
      ASSERT_EQ(this->byte(TestFixture::picture + 48 * r + j), r < 8 && j < 5 ? 87 : TestFixture::untouched);
  EXPECT_EQ(this->t.c.esi, this->image_pixels(52) + 48);
  EXPECT_EQ(this->t.c.edi, TestFixture::picture + 384);
  EXPECT_EQ(recomp::al(this->t.c), 0);
}

// The two-digit number and the units digit with the real glyph copies.
TYPED_TEST(DigitGlyphs, NumbersAreTheirDigitsGlyphs) {
  using L = TypeParam;
  const u32 field = TestFixture::picture + 2;
  this->put(L::digit_background_colour, 0x3C);
  for (const u8 high : {0, 1}) {
    this->put(L::high_resolution_flag, high);
    // The digits stand closer than a glyph is wide: 5 apart at width 6, 10 apart at width 12. The
    // units glyph therefore overlaps the last one or two columns of the tens glyph.
    const u32 step = high ? 10 : 5;
    for (const u32 stride : {48u, 96u, 272u}) {
      for (u32 n = 0; n < 100; ++n) {
        SCOPED_TRACE(::testing::Message() << n << " stride " << stride << " high " << int{high});
        this->clear();
        this->t.c.eax = n;
        this->t.c.edi = field;
        this->t.c.ecx = stride;
        this->run(L::draw_two_digit_number);
        std::map<u32, u8> drawn;
        // The tens digit is drawn even when it is zero, so 7 appears as 07. It has to enter the
        // map before the units digit, whose bytes win where the two overlap.
        this->reference(drawn, n / 10, 0, field, stride, high, 0x3C);
        // The units glyph starts one source byte in, except for a 4, which is drawn from its first
        // byte.
        this->reference(drawn, n % 10, n % 10 == 4 ? 0 : 1, field + step, stride, high, 0x3C);
        this->expect_picture(drawn);
        // Without this, one wrong picture would be reported again for each number that follows.
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    // Only the last decimal digit counts, so 4, 14 and 254 all draw an unskipped 4. The routine is
    // given the start of the field and steps to the units place by itself.
    for (const u32 value : {4u, 14u, 254u, 5u, 10u}) {
      this->clear();
      this->t.c.eax = value;
      this->t.c.edi = field;
      this->t.c.ecx = 96;
      this->run(L::draw_units_digit);
      std::map<u32, u8> drawn;
      this->reference(drawn, value % 10, value % 10 == 4 ? 0 : 1, field + step, 96, high, 0x3C);
      this->expect_picture(drawn);
    }
  }
}

TYPED_TEST(DigitGlyphs, AddressesInsideTheCopiesStopTheGame) {
  using L = TypeParam;
  std::vector<recomp::Routine> inner;
  // The inner addresses belong to one release's code, so each release has its own list.
  if constexpr (L::is_dos)
    inner = {Dos::digit_glyph_1_inner_1020201, Dos::digit_glyph_1_inner_102060e, Dos::digit_glyph_2_inner_1022202,
             Dos::digit_glyph_2_inner_1022300, Dos::digit_glyph_2_inner_1022801};
  else
    inner = {Win::digit_glyph_1_inner_460000, Win::digit_glyph_1_inner_460082, Win::digit_glyph_2_inner_461be8,
             Win::digit_glyph_2_inner_462000};
  // An empty message would mean the run ended without a panic. The wording itself is not checked.
  for (const recomp::Routine r : inner)
    EXPECT_NE(recomp::testing::panic_message([&] { this->t.run(r.address); }), "") << std::hex << r.address;
}

// Second bytes of instructions in the first copy's high-resolution path:
// two read as a lone return, three as a shift of the byte at EBP + 2 by 10.
TEST(DigitGlyphEntries, WindowsSecondBytesReturnOrShiftTheByteAtEbpPlus2Out) {
  struct Case {
    recomp::Routine entry;
    bool shifts;
  };
  const Case cases[] = {{Win::digit_glyph_1_inner_460001, false}, {Win::digit_glyph_1_inner_46001f, false},
                        {Win::digit_glyph_1_inner_46004e, true},  {Win::digit_glyph_1_inner_46006c, true},
                        {Win::digit_glyph_1_inner_460080, true}};
  constexpr u32 frame = 0x2200000;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.entry.address);
    // The entries exist for Windows alone, so this is a plain test and builds its own harness.
    // TestBody is pure virtual in the test base class and needs a body before an object can be
    // made. A new machine for each case keeps memory and flags from carrying over.
    struct Machine : testing::ReleaseHarness<Win> {
      void TestBody() override {}
    } h;
    // Stored low byte first, so the byte at frame + 2 is 0x33. A shift by 10 pushes all its bits
    // out and leaves 0x44002211.
    h.set_dword(frame, 0x44332211u);
    h.t.poison_registers();
    h.t.c.ebp = frame;
    // The flags start as the opposite of what the shift leaves, so a lone return must show them
    // unchanged and a shift must show all four turned over.
    h.t.c.zf = 0;
    h.t.c.cf = h.t.c.sf = h.t.c.of = 1;
    const CpuState before = h.t.c;
    h.run(k.entry);
    EXPECT_EQ(h.dword(frame), k.shifts ? 0x44002211u : 0x44332211u);
    EXPECT_EQ(h.t.c.zf, k.shifts ? 1 : 0);
    EXPECT_EQ(h.t.c.cf, k.shifts ? 0 : 1);
    EXPECT_EQ(h.t.c.sf, k.shifts ? 0 : 1);
    EXPECT_EQ(h.t.c.of, k.shifts ? 0 : 1);
    // With no exceptions listed, neither kind of entry may change a register.
    h.expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv
