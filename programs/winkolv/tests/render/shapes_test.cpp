/*
 * Checks the routine that draws one shape, or two side by side, into the side panel and skips zero
 * bytes. The shapes and the panel lie in guest memory, the position and the shape addresses go in
 * by register, and the size follows from the resolution flag. Each case repaints the background
 * first, so that leftover pixels cannot hide a missing or a stray write.
 */
#include <vector>

#include "render_fixture.h"

namespace kolv {
namespace {

// The side panel as a span destination, with two shapes whose bytes are
// their own positions (0 where a case wants a transparent byte).
template <class L>
class Shapes : public RenderHarness<L> {
 public:
  static constexpr u32 panel = 0x2100000;
  static constexpr u32 left = 0x2200000;
  static constexpr u32 right = 0x2200100;
  static constexpr u32 offset = 300;
  static constexpr u8 background = 0xAA;
  Shapes() {
    this->put(L::span_destination_base, panel);
    this->put(L::overview_offset, offset);
    for (u32 i = 0; i < 0x4000; ++i) this->set_byte(panel + i, background);
  }
  void shape(u32 at, u32 bytes, u8 (*byte)(u32)) {
    for (u32 i = 0; i < bytes; ++i) this->set_byte(at + i, byte(i));
  }
};
TYPED_TEST_SUITE(Shapes, Releases);

u8 numbered(u32 i) { return static_cast<u8>(0x80 + i); }
// Starts at 1, so that no byte of the right shape is transparent in the sizes used here: 80 bytes
// end at 80.
u8 right_numbered(u32 i) { return static_cast<u8>(1 + i); }
// Even bytes transparent.
u8 holes(u32 i) { return i % 2 ? static_cast<u8>(0xF0 + i % 16) : 0; }

TYPED_TEST(Shapes, OneOrTwoShapesAreDrawnWithTransparentZeros) {
  using L = TypeParam;
  struct Case {
    u8 high;
    u32 stride;
    bool pair;
    u8 (*left)(u32);
  };
  // The stride is varied apart from the flag, since only the flag sets the shape's size: stride
  // 272 still goes with 4 x 5 pixels. A flag of 2 counts as high resolution just as 1 does.
  const Case cases[] = {{0, 48, false, numbered}, {0, 48, true, numbered}, {2, 96, true, holes},
                        {1, 96, false, holes},     {0, 272, true, holes}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.high});
    SCOPED_TRACE(k.pair);
    const u32 panel = TestFixture::panel;
    for (u32 i = 0; i < 0x4000; ++i) this->set_byte(panel + i, TestFixture::background);
    const u32 w = k.high ? 8 : 4, rows = k.high ? 10 : 5;
    this->shape(TestFixture::left, w * rows, k.left);
    this->shape(TestFixture::right, w * rows, right_numbered);
    this->put(L::high_resolution_flag, k.high);
    this->put(L::panel_stride, k.stride);
    this->t.poison_registers();
    this->t.c.eax = 7;
    this->t.c.ebx = 2;
    this->t.c.esi = TestFixture::left;
    // A zero address means that there is no second shape.
    this->t.c.edx = k.pair ? TestFixture::right : 0;
    const CpuState before = this->t.c;
    this->run(L::draw_shape_pair);
    this->expect_registers_kept(before);
    // The corner is base + offset + y * stride + x. With stride 48 that is 300 + 2 * 48 + 7 = 403
    // bytes into the panel.
    const u32 top = panel + TestFixture::offset + 2 * k.stride + 7;
    // Looks one row below and one column to the right of the pair, and below at the column to the
    // left, so that a write outside the shapes is caught.
    for (u32 r = 0; r < rows + 1; ++r) {
      for (u32 x = 0; x < 2 * w + 1; ++x) {
        u8 expected = TestFixture::background;
        if (r < rows && x < w && k.left(r * w + x) != 0) expected = k.left(r * w + x);
        if (r < rows && x >= w && x < 2 * w && k.pair) expected = right_numbered(r * w + x - w);
        ASSERT_EQ(this->byte(top + r * k.stride + x), expected) << r << " " << x;
      }
      ASSERT_EQ(this->byte(top + r * k.stride - 1), TestFixture::background);
    }
  }
}

TYPED_TEST(Shapes, TheRegistersAreSavedBelowTheReturnAddress) {
  using L = TypeParam;
  this->put(L::panel_stride, 48);
  this->t.poison_registers();
  this->t.c.eax = 0;
  this->t.c.ebx = 0;
  this->t.c.esi = TestFixture::left;
  this->t.c.edx = 0;
  const CpuState before = this->t.c;
  this->run(L::draw_shape_pair);
  // The return address sat at the initial ESP - 4.
  const u32 saved = recomp::testing::initial_stack_pointer - 4 - 32;
  // This is the order PUSHAD leaves from the lowest address up, eight dwords or 32 bytes. The
  // saved ESP is the value before the push, which pointed at the return address.
  const u32 expected[] = {before.edi, before.esi, before.ebp, recomp::testing::initial_stack_pointer - 4,
                          before.ebx, before.edx, before.ecx, before.eax};
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(this->dword(saved + 4 * k), expected[k]) << k;
}

}  // namespace
}  // namespace kolv
