// The on-screen test, over both releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

// The camera sits at (1000, 2000) over a view of 272 by 184, so positions are given as offsets dx,
// dy from it, and the upper limits come to 272 + 32 = 304 and 184 + 32 = 216.
template <class L>
class ScreenTest : public testing::ReleaseHarness<L> {
 protected:
  void SetUp() override {
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    // Whole dwords in the slots: only the low words count.
    this->set_dword(L::view_width.address, 0xABCD0000u | 272);
    this->set_dword(L::view_height.address, 0xABCD0000u | 184);
  }
  // Returns the routine's answer, which is the carry flag: set means off screen. The upper halves
  // of eax and ebx hold junk to show that only the low words count, and the registers must come
  // back unchanged.
  bool off_screen(u16 x, u16 y) {
    this->t.poison_registers();
    this->t.c.eax = 0x12340000u | x;
    this->t.c.ebx = 0x56780000u | y;
    const CpuState before = this->t.c;
    this->run(L::is_on_screen);
    this->expect_registers_kept(before);
    return this->t.c.cf;
  }
};
TYPED_TEST_SUITE(ScreenTest, testing::Releases);

TYPED_TEST(ScreenTest, ExtendedViewBoundsAreInclusive) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    bool off;
    bool view_x_written;
  };
  // last_view_x is stored once both x bounds have passed and before y decides: a dy of -49 fails
  // but still leaves dx there, while a dx of -49 leaves the 0x5555 marker.
  const Case cases[] = {
      {-48, 0, false, true},   {-49, 0, true, false},  {0, -48, false, true},  {0, -49, true, true},
      {304, 0, false, true},   {305, 0, true, false},  {0, 216, false, true},  {0, 217, true, true},
      {304, 216, false, true}, {-49, 500, true, false},
  };
  for (const Case& k : cases) {
    this->put(L::last_view_x, i16{0x5555});
    const bool off = this->off_screen(static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy));
    EXPECT_EQ(off, k.off) << k.dx << "," << k.dy;
    EXPECT_EQ(this->get(L::last_view_x), k.view_x_written ? k.dx : i16{0x5555}) << k.dx << "," << k.dy;
  }
}

// ZF, SF, OF and the parity come from the last bound compared, whatever they
// were on entry.
TYPED_TEST(ScreenTest, FlagsAreThoseOfTheLastCompare) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    u16 height;
    bool off;
    u8 zf, sf, of, pf;
  };
  const Case cases[] = {
      {0, 216, 184, false, 1, 0, 0, 1},    // dy - limit = 0
      {-49, 0, 184, true, 0, 1, 0, 1},     // dx + 48 = -1 (0xFFFF)
      {305, 0, 184, true, 0, 0, 0, 0},     // dx - limit = 1
      {0, -48, 184, false, 0, 1, 0, 0},    // -48 - 216 = 0xFEF8
      {0, -48, 0x7FD0, false, 0, 0, 1, 0}, // -48 - 0x7FF0 overflows to 0x7FE0
  };
  for (const Case& k : cases) {
    this->put(L::view_height, k.height);
    // The flags enter as the opposite of what is expected, so one that the routine left alone
    // would show. A last_result of 1 has a single set bit, which is odd parity; 0 has even parity.
    this->t.c.zf = !k.zf;
    this->t.c.sf = !k.sf;
    this->t.c.of = !k.of;
    this->t.c.last_result = k.pf ? 1 : 0;  // the opposite parity
    const bool off = this->off_screen(static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy));
    EXPECT_EQ(off, k.off) << k.dx << "," << k.dy;
    EXPECT_EQ(this->t.c.zf, k.zf) << k.dx << "," << k.dy;
    EXPECT_EQ(this->t.c.sf, k.sf) << k.dx << "," << k.dy;
    EXPECT_EQ(this->t.c.of, k.of) << k.dx << "," << k.dy;
    EXPECT_EQ(recomp::parity_flag(this->t.c), k.pf) << k.dx << "," << k.dy;
  }
}

TYPED_TEST(ScreenTest, SubtractionWraps) {
  using L = TypeParam;
  this->put(L::camera_x, 0);
  this->put(L::camera_y, 0);
  EXPECT_TRUE(this->off_screen(40000, 10)) << "40000 is -25536 from the camera";
  // 10 - 65500 = -65490, and adding 65536 gives 46, which lies within -48 to 304.
  this->put(L::camera_x, 65500);
  EXPECT_FALSE(this->off_screen(10, 10)) << "10 - 65500 wraps to 46";
  EXPECT_EQ(this->get(L::last_view_x), 46);
}

TYPED_TEST(ScreenTest, SavesThreeRegistersOnTheGuestStack) {
  using L = TypeParam;
  // x is 0x1111 = 4369, which is 3369 right of the camera, so this checks the saves on the
  // off-screen path. The values are read back after the return, from below the return address.
  this->t.c.eax = 0x11111111;
  this->t.c.ebx = 0x22222222;
  this->t.c.ecx = 0x33333333;
  this->run(L::is_on_screen);
  const u32 sp = recomp::testing::initial_stack_pointer - 4;  // the return address
  EXPECT_EQ(this->dword(sp - 4), 0x11111111u);
  EXPECT_EQ(this->dword(sp - 8), 0x22222222u);
  EXPECT_EQ(this->dword(sp - 12), 0x33333333u);
}

}  // namespace
}  // namespace kolv
