// The service points of the banked screen's image-row bands: the row loop
// and the 4-pixel group loops turn back through one on each pass; the
// unrolled widths have the row loop only.
#include <cstddef>
#include <string>

#include "../display_driver/driver_fixture.h"
#include "dos_blitters/banked_images.h"

namespace kolv::testing {
namespace {

using L = Dos;

constexpr u32 counted_codes = 0x200000;
constexpr u32 counted_pixels = 0x200100;

struct ServicePointRange {
  std::size_t low = 0, high = 0;
  void loop(std::size_t passes, std::size_t times = 1) {
    if (passes == 0) return;
    low += (passes - 1) * times;
    high += passes * times;
  }
};

class BankedRowServicePoints : public ::testing::Test, public DriverMachine<Dos> {
 protected:
  BankedRowServicePoints() {
    for (u32 b = 0; b < 256; ++b) set_byte(L::ColourRemapTable + b, b ^ 0x80);
    const u32 tables[][5] = {
        {L::sprite_rows_svga_methods, L::sprite_rows_svga_copy, L::sprite_rows_svga_transparent,
         L::sprite_rows_svga_remap, L::sprite_rows_svga_transparent_remap},
        {L::sprite_rows_svga_8_methods, L::sprite_rows_svga_8_copy, L::sprite_rows_svga_8_transparent,
         L::sprite_rows_svga_8_remap, L::sprite_rows_svga_8_transparent_remap},
        {L::sprite_rows_svga_16_methods, L::sprite_rows_svga_16_copy, L::sprite_rows_svga_16_transparent,
         L::sprite_rows_svga_16_remap, L::sprite_rows_svga_16_transparent_remap},
        {L::sprite_rows_svga_32_methods, L::sprite_rows_svga_32_copy, L::sprite_rows_svga_32_transparent,
         L::sprite_rows_svga_32_remap, L::sprite_rows_svga_32_transparent_remap},
    };
    for (const auto& m : tables)
      for (u32 k = 0; k < 4; ++k) set_dword(m[0] + 4 * k, m[1 + k]);
    put(L::current_svga_bank, 0);
    stub(L::set_svga_bank, {.body = {}, .kept = kept_registers::all});
  }
  // A band of `rows` rows coded `code`, `width` stored pixels each, drawn at
  // the top left of the window; the service points it passed.
  std::size_t count_band(recomp::Routine r, u8 code, u32 rows, u32 width) {
    for (u32 k = 0; k < rows; ++k) set_byte(counted_codes + k, code);
    for (u32 i = 0; i < rows * width; ++i) set_byte(counted_pixels + i, i % 5 == 0 ? 0 : i % 200);
    t.forget_calls();
    t.c.ebp = counted_codes;
    t.c.esi = counted_pixels;
    t.c.edi = 0xA0000;
    t.c.edx = rows;
    t.c.ebx = width;
    t.count_service_points();
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    EXPECT_EQ(t.c.ebp, counted_codes + rows);
    return n;
  }
};

TEST_F(BankedRowServicePoints, TheGeneralWidthPassesOnePerRowAndGroup) {
  struct Case {
    u8 code;
    u32 rows, width;
    bool group_loop;  // the copy moves its dwords with one repeated string move
  };
  const Case cases[] = {
      {2, 1, 4, true},   {2, 6, 16, true},   {2, 3, 252, true}, {4, 1, 8, true},  {4, 5, 24, true},
      {6, 4, 16, true},  {6, 20, 64, true},  {0, 1, 16, false}, {0, 7, 32, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("code " + std::to_string(k.code) + ", " + std::to_string(k.rows) + " rows of " +
                 std::to_string(k.width));
    ServicePointRange want;
    want.loop(k.rows);
    if (k.group_loop) want.loop(k.width / 4, k.rows);
    const std::size_t n = count_band(L::draw_sprite_rows_svga, k.code, k.rows, k.width);
    EXPECT_GE(n, want.low);
    EXPECT_LE(n, want.high);
  }
}

TEST_F(BankedRowServicePoints, TheUnrolledWidthsPassOnePerRow) {
  struct Case {
    recomp::Routine routine;
    u32 width;
  };
  const Case routines[] = {{L::draw_sprite_rows_svga_8, 8}, {L::draw_sprite_rows_svga_16, 16},
                           {L::draw_sprite_rows_svga_32, 32}};
  for (const Case& k : routines)
    for (const u8 code : {0, 2, 4, 6})
      for (const u32 rows : {1u, 3u, 40u}) {
        SCOPED_TRACE("width " + std::to_string(k.width) + ", code " + std::to_string(code) + ", " +
                     std::to_string(rows) + " rows");
        const std::size_t n = count_band(k.routine, code, rows, k.width);
        EXPECT_GE(n, rows - 1);
        EXPECT_LE(n, rows);
      }
}

}  // namespace
}  // namespace kolv::testing
