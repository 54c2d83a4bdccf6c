#include <vector>

#include "../core_services/core_services_fixture.h"
#include "orders/settings.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The shots' image drawing: the image loader fills the image's table entry
// when it is called, and the two drawing routines of the screen
// resolutions record what they were given.
template <class L>
class ImageOnDemand : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 image_block = 0x00740000;
  static constexpr u16 last_image = L::is_dos ? 7209 : 7090;
  ImageOnDemand() {
    this->stub(L::ensure_image_loaded, keeping(kept::all & ~(kept::eax | kept::ebx | kept::ecx), [this](CpuState& c) {
                 const u32 number = this->t.calls().back().ecx & 0xFFFF;
                 this->set_dword(L::image_table + 4 * number, image_block + 16 * number);
                 this->set_byte(image_block + 16 * number + 1, offset_byte);
               }));
    this->stub(L::draw_image_high_resolution, keeping(kept::none));
    this->stub(L::draw_image_low_resolution, keeping(kept::none));
    this->put(L::blit_parameter_esi, 0x0BADF00Du);
    this->put(L::blit_parameter_edx, 7);
  }
  u8 offset_byte = 0;
};
TYPED_TEST_SUITE(ImageOnDemand, Releases);

TYPED_TEST(ImageOnDemand, NumbersFromTheCountUpChangeNothing) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u32 number : {u32{this->last_image} + 1, u32{this->last_image} + 2, 0x8000u, 0xFFFFu}) {
    this->t.forget_calls();
    this->t.poison_registers();
    c.ecx = 0x00010000u | number;  // only the low word is compared
    const CpuState before = c;
    this->run(L::draw_image_on_demand);
    EXPECT_TRUE(this->calls().empty()) << number;
    this->expect_registers_kept(before);
  }
  // The upper half of ECX doesn't push the last image out of range.
  this->t.forget_calls();
  c.ecx = 0xFFFF0000u | this->last_image;
  this->run(L::draw_image_on_demand);
  EXPECT_EQ(this->calls().size(), 2u);
}

TYPED_TEST(ImageOnDemand, LoadsOnFirstUseEvenOffTheScreenAndDrawsThere) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    i16 x, y;
    u16 image;
    u8 offset_byte, high;
    u32 shift;
  };
  const Case cases[] = {
      {-2000, 3000, 12, 1, 0, 4},            // far outside the view
      {-1, -1, this->last_image, 255, 1, 252},  // 4 x 255 kept to 8 bits
      {100, 50, 0, 64, 0, 0},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->offset_byte = k.offset_byte;
    this->set_dword(L::image_table + 4 * k.image, 0xFFFFFFFFu);  // not loaded yet
    this->put(L::high_resolution_flag, k.high);
    c.eax = 0x77770000u | static_cast<u16>(k.x);
    c.ebx = 0x88880000u | static_cast<u16>(k.y);
    c.ecx = 0x99990000u | k.image;
    const u32 ebp = c.ebp;
    this->run(L::draw_image_on_demand);
    const recomp::Routine blitter = k.high ? L::draw_image_high_resolution : L::draw_image_low_resolution;
    ASSERT_EQ(this->calls(), (std::vector<u32>{L::ensure_image_loaded.address, blitter.address})) << k.image;

    // The loader gets the widened point and number in registers and on the
    // stack, ECX pushed last.
    const auto& load = this->t.calls()[0];
    const u32 x = static_cast<u32>(static_cast<i32>(k.x)), y = static_cast<u32>(static_cast<i32>(k.y));
    EXPECT_EQ(load.ecx, k.image);
    EXPECT_EQ(load.arguments[0], k.image);
    EXPECT_EQ(load.arguments[1], y);
    EXPECT_EQ(load.arguments[2], x);

    // The drawing routine gets the moved point and the entry the loader
    // wrote: in registers in the DOS release, as five arguments over the
    // saved registers in the Windows release.
    const u32 image = this->image_block + 16 * k.image;
    const auto& draw = this->t.calls()[1];
    if constexpr (L::is_dos) {
      EXPECT_EQ(draw.eax, x + k.shift);
      EXPECT_EQ(draw.ebx, y + k.shift);
      EXPECT_EQ(draw.ecx, k.image);
      EXPECT_EQ(draw.edx, 7u + 16);
      EXPECT_EQ(draw.esi, 0x0BADF00Du);
      EXPECT_EQ(draw.edi, image);
    } else {
      const u32 arguments[] = {x + k.shift, y + k.shift, k.image, 7u + 16, 0x0BADF00Du};
      for (u32 a = 0; a < 5; ++a) EXPECT_EQ(draw.arguments[a], arguments[a]) << a;
      EXPECT_EQ(draw.arguments[5], image);  // the saved EDI
      EXPECT_EQ(draw.arguments[6], 0x0BADF00Du);  // the saved ESI
      // What it computed comes back across the drawing routine.
      EXPECT_EQ(c.eax, x + k.shift);
      EXPECT_EQ(c.ebx, y + k.shift);
      EXPECT_EQ(c.ecx, k.image);
      EXPECT_EQ(c.edx, 7u + 16);
      EXPECT_EQ(c.esi, 0x0BADF00Du);
      EXPECT_EQ(c.edi, image);
      EXPECT_EQ(c.ebp, ebp);
    }
  }
}

}  // namespace
}  // namespace kolv
