/*
 * Runs the translucent overview drawing routine on emulated memory and compares the whole side
 * panel with a picture worked out pixel by pixel in the test. The fixture lays out two territory
 * images, a terrain image, a blend table, two jump tables and the panel, and a stub picks the
 * territory image by the blink countdown. Resolution, width and height must be set before a run.
 * Two tests change a blend entry or a jump slot to show that the routine takes both as it finds
 * them.
 */
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "spans/translucent_span.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Territory and terrain images of up to 86 x 4 pixels over a blend table
// whose entry is a mix of both operands, the jump tables filled as in the
// game's image, and a side panel of 96-byte rows.
template <class L>
class TranslucentSpan : public ReleaseHarness<L> {
 public:
  static constexpr u32 territory = 0x3000000;
  static constexpr u32 territory_alt = 0x3100000;
  static constexpr u32 terrain = 0x3200000;
  static constexpr u32 panel = 0x3300000;
  // Row 2, column 5 of the panel: 2 * 96 + 5 = 197. The widest row of 86 pixels ends at column 90,
  // so it stays within its 96-byte panel row.
  static constexpr u32 offset = 2 * 96 + 5;
  TranslucentSpan() {
    const u32 size = L::translucent_step_size;
    // Slot w holds the address that leaves w steps to run: slot 86 names the first step, slot 1
    // the one 85 steps further on. Slot 0 is left unfilled.
    for (u32 w = 1; w <= 86; ++w)
      this->set_dword(L::translucent_high_table + 4 * w, L::translucent_high_first_step + size * (86 - w));
    for (u32 w = 1; w <= 43; ++w)
      this->set_dword(L::translucent_low_table + 4 * w, L::translucent_low_first_step + size * (43 - w));
    for (u32 first = 0; first < 8; ++first)
      for (u32 second = 0; second < 256; ++second)
        this->set_byte(L::blend_table + 256 * first + second, (first * 37 + second * 3) & 0xFF);
    for (u32 i = 0; i < 86 * 4; ++i) {
      this->set_byte(territory + i, i % 6);
      // The two codes at one position differ by an odd number, so their blends differ as well and
      // drawing from the wrong image shows at each pixel.
      this->set_byte(territory_alt + i, 5 - i % 6);
      this->set_byte(terrain + i, (i * 7) & 0xFF);
    }
    for (u32 i = 0; i < 96 * 10; ++i) this->set_byte(panel + i, 0xEE);
    this->put(L::territory_image, territory);
    this->put(L::territory_image_alt, territory_alt);
    this->put(L::overview_terrain_image, terrain);
    this->put(L::panel_picture_address, panel);
    this->put(L::overview_offset, offset);
    this->put(L::panel_stride, 96);
    // Bit 0 of the countdown picks the image, so 35 gives the alternate one and 2 the main one.
    // ESI carries the choice, and the other registers come back unchanged.
    this->stub(L::pick_territory_image, keeping(kept::all & ~kept::esi, [this](CpuState& c) {
                 c.esi = (this->get(L::overview_blink_countdown) & 1) != 0 ? this->get(L::territory_image_alt)
                                                                            : this->get(L::territory_image);
               }));
  }
  // What the panel must hold after drawing W x H from `first_image`.
  std::vector<u8> expected(u32 w, u32 h, u32 first_image) {
    std::vector<u8> want(96 * 10, 0xEE);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        // The images are packed, w bytes a row, while panel rows are 96 apart: for w = 43, pixel
        // (3, 1) is image byte 46 and panel byte 197 + 96 + 3 = 296.
        const u32 a = this->byte(first_image + y * w + x), b = this->byte(terrain + y * w + x);
        want[offset + y * 96 + x] = this->byte(L::blend_table + 256 * a + b);
      }
    return want;
  }
  std::vector<u8> panel_bytes() {
    std::vector<u8> out;
    for (u32 i = 0; i < 96 * 10; ++i) out.push_back(this->byte(panel + i));
    return out;
  }
};

TYPED_TEST_SUITE(TranslucentSpan, Releases);

TYPED_TEST(TranslucentSpan, BlendsEveryPixelOfTheImageOnly) {
  using L = TypeParam;
  using F = TestFixture;
  struct Case {
    bool high;
    u32 w, h, blink;
  };
  for (const Case& k : {Case{true, 86, 2, 0}, Case{false, 43, 3, 0}, Case{false, 1, 3, 2}, Case{true, 1, 1, 0},
                        Case{true, 43, 4, 1}, Case{false, 20, 1, 35}}) {
    SCOPED_TRACE(::testing::Message() << k.high << " " << k.w << "x" << k.h << " blink " << k.blink);
    for (u32 i = 0; i < 96 * 10; ++i) this->set_byte(F::panel + i, 0xEE);
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->put(L::overview_width, k.w);
    this->put(L::overview_height, k.h);
    this->put(L::overview_blink_countdown, k.blink);
    const u32 ebp = this->t.c.ebp = 0x1234;
    this->run(L::draw_span_translucent_unrolled);
    EXPECT_EQ(this->panel_bytes(), this->expected(k.w, k.h, k.blink & 1 ? F::territory_alt : F::territory));
    EXPECT_EQ(this->t.c.ebp, ebp);
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.esi, (k.blink & 1 ? F::territory_alt : F::territory) + k.w * k.h);
    EXPECT_EQ(this->t.c.ebx, L::blend_table);
    EXPECT_EQ(this->calls_of(L::pick_territory_image).back().return_address, L::translucent_pick_return);
  }
}

// A map of 128 x 2 gives no rows in low resolution, one of 2 x 128 rows of
// no pixels: nothing is drawn and the routine returns at once.
TYPED_TEST(TranslucentSpan, NoRowsOrNoWidthDrawNothing) {
  using L = TypeParam;
  struct Case {
    u32 w, h;
  };
  for (const Case& k : {Case{43, 0}, Case{0, 3}, Case{0, 0}}) {
    SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h);
    this->put(L::high_resolution_flag, 0);
    this->put(L::overview_width, k.w);
    this->put(L::overview_height, k.h);
    const u32 ebp = this->t.c.ebp = 0x1234;
    this->run(L::draw_span_translucent_unrolled);
    EXPECT_EQ(this->panel_bytes(), std::vector<u8>(96 * 10, 0xEE));
    EXPECT_EQ(this->t.c.ebp, ebp);
  }
}

TYPED_TEST(TranslucentSpan, CodesPastTheTableReadWhatFollowsIt) {
  using L = TypeParam;
  using F = TestFixture;
  this->set_byte(F::territory, 7);
  this->set_byte(F::terrain, 9);
  // Code 7 is used as it stands: 7 * 256 + 9 = 1801. The fixture had put 30 there, so finding 0x42
  // shows that this entry was read. The countdown is not set here, and the main image is picked
  // just when it is even.
  this->set_byte(L::blend_table + 7 * 256 + 9, 0x42);
  this->put(L::high_resolution_flag, 0);
  this->put(L::overview_width, 1);
  this->put(L::overview_height, 1);
  this->run(L::draw_span_translucent_unrolled);
  EXPECT_EQ(this->byte(F::panel + F::offset), 0x42);
}

TYPED_TEST(TranslucentSpan, ASlotNamingNoStepIsJumpedTo) {
  using L = TypeParam;
  constexpr u32 elsewhere = L::is_dos ? 0x1fff000 : 0x4fff00;
  this->set_dword(L::translucent_low_table + 4 * 5, elsewhere);
  this->stub(recomp::Routine{elsewhere});
  this->put(L::high_resolution_flag, 0);
  this->put(L::overview_width, 5);
  this->put(L::overview_height, 2);
  this->t.run(L::draw_span_translucent_unrolled.address);
  // With two rows asked for, one call and an untouched first pixel show that the stub's return
  // ends the routine instead of going on to the next row.
  ASSERT_EQ(this->calls_of(recomp::Routine{elsewhere}).size(), 1u);
  EXPECT_EQ(this->calls_of(recomp::Routine{elsewhere})[0].edx, elsewhere);
  EXPECT_EQ(this->byte(TestFixture::panel + TestFixture::offset), 0xEE);
}

}  // namespace
}  // namespace kolv
