/*
 * Checks the two routines that plot and read a minimap pixel given by a screen point. Each turns
 * the point into one relative to the clip corner, set here to (100, 50), and calls a lower pixel
 * routine, which a stub replaces. The stubs share a buffer of 32 bytes, so the value a plot stores
 * is what the following read finds.
 */
#include <cstdint>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The minimap's own pixel routines as stubs over an 8 x 4 minimap at a
// buffer of the test's, clipping as the real ones do.
template <class L>
class MinimapPoints : public ReleaseHarness<L> {
 public:
  static constexpr u32 buffer = L::is_dos ? 0x1300000 : 0x700000;
  static constexpr int32_t width = 8, height = 4;
  // The arguments are unsigned register values, and the casts turn a point left of or above the
  // corner, such as 99 - 100 = 0xFFFFFFFF, into -1.
  static bool inside(u32 ux, u32 uy) {
    const int32_t x = static_cast<int32_t>(ux), y = static_cast<int32_t>(uy);
    return x >= 0 && y >= 0 && x < width && y < height;
  }
  MinimapPoints() {
    this->stub(L::plot_overview_pixel, keeping(kept::all, [](CpuState& c) {
                 if (inside(c.eax, c.ebx)) recomp::wr8(c, buffer + c.eax + c.ebx * width, c.ecx);
               }));
    this->stub(L::read_overview_pixel, keeping(kept::all & ~kept::edx & ~kept::esi, [this](CpuState& c) {
                 const auto& k = this->t.calls().back();
                 // A point outside leaves the caller's EDX as it was, so the caller's own value
                 // comes back in place of a pixel.
                 c.edx = k.edx;
                 if (inside(k.eax, k.ebx)) c.edx = recomp::rd8(c, buffer + k.eax + k.ebx * width);
               }));
    this->set_dword(L::clip_left.address, 100);
    this->set_dword(L::clip_top.address, 50);
  }
};

TYPED_TEST_SUITE(MinimapPoints, Releases);

TYPED_TEST(MinimapPoints, ScreenPointsAreTakenFromTheClipCorner) {
  using L = TypeParam;
  constexpr u32 b = TestFixture::buffer;
  struct Case {
    u32 x, y;
    bool inside;
  };
  // The corner and (107, 53), the last pixel of 8 x 4, are inside; the other four points each miss
  // by one pixel on one side.
  const Case cases[] = {{100, 50, true}, {107, 53, true}, {99, 50, false}, {100, 49, false},
                        {108, 50, false}, {100, 54, false}};
  for (const Case& k : cases) {
    // Clearing the buffer for each case lets the count of 0x2C bytes tell one plotted pixel from
    // none.
    for (u32 a = 0; a < 32; ++a) this->set_byte(b + a, 0);
    this->t.c.eax = k.x;
    this->t.c.ebx = k.y;
    // The colour is in CL; the marked upper bytes show whether they leak into the call.
    this->t.c.ecx = 0xABCDEF00u | 0x2C;
    this->t.c.edx = 0x11;
    const CpuState before = this->t.c;
    this->run(L::plot_minimap_pixel_at_screen_point);
    this->expect_registers_kept(before);
    u32 written = 0;
    for (u32 a = 0; a < 32; ++a) written += this->byte(b + a) == 0x2C;
    EXPECT_EQ(written, k.inside ? 1u : 0u) << k.x << "," << k.y;
    // The plot saw the colour zero-extended and the relative point.
    EXPECT_EQ(this->t.calls().back().ecx, 0x2Cu);
    EXPECT_EQ(this->t.calls().back().eax, k.x - 100);

    this->t.c.edx = 0x11;
    this->run(L::read_minimap_pixel_at_screen_point);
    // Inside, the read returns the pixel just plotted; outside, the 0x11 put in EDX beforehand
    // survives.
    EXPECT_EQ(this->t.c.edx, k.inside ? 0x2Cu : 0x11u) << k.x << "," << k.y;
    EXPECT_EQ(this->t.c.eax, k.x);
    EXPECT_EQ(this->t.c.ebx, k.y);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
  }
}

}  // namespace
}  // namespace kolv
