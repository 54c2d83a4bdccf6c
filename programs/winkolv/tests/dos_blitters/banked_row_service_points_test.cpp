// The service points of the banked screen's image-row bands: the row loop
// and the 4-pixel group loops turn back through one on each pass; the
// unrolled widths have the row loop only. The image drawing's band loop
// passes one per band or split line.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "../display_driver/driver_fixture.h"
#include "dos_blitters/banked_images.h"

namespace kolv::testing {
namespace {

using L = Dos;

// One code byte per row; the 0x100 bytes before the pixels are more than the 40 rows of the
// largest band here.
constexpr u32 counted_codes = 0x200000;
constexpr u32 counted_pixels = 0x200100;

// Adds up the service points that nested loops may pass. A loop may leave on its last pass without
// turning back, so each run of it counts passes - 1 to passes. For 6 rows of 16 pixels, loop(6)
// and loop(4, 6) give 5 + 18 = 23 to 6 + 24 = 30.
struct ServicePointRange {
  std::size_t low = 0, high = 0;
  void loop(std::size_t passes, std::size_t times = 1) {
    // Without this, passes - 1 would wrap for an empty loop.
    if (passes == 0) return;
    low += (passes - 1) * times;
    high += passes * times;
  }
};

class BankedRowServicePoints : public ::testing::Test, public DriverMachine<Dos> {
 protected:
  BankedRowServicePoints() {
    for (u32 b = 0; b < 256; ++b) set_byte(L::ColourRemapTable + b, b ^ 0x80);
    // Each line holds the address of a method table, then its four routines in table order.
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
    // The row routines find their pixel methods through these tables, so they must be filled
    // before a band is run.
    for (const auto& m : tables)
      for (u32 k = 0; k < 4; ++k) set_dword(m[0] + 4 * k, m[1 + k]);
    put(L::current_svga_bank, 0);
    stub(L::set_svga_bank, {.body = {}, .kept = kept_registers::all});
  }
  // A band of `rows` rows coded `code`, `width` stored pixels each, drawn at
  // the top left of the window; the service points it passed.
  std::size_t count_band(recomp::Routine r, u8 code, u32 rows, u32 width) {
    for (u32 k = 0; k < rows; ++k) set_byte(counted_codes + k, code);
    // Each fifth pixel is 0, so the transparent methods meet both skipped and drawn pixels, even
    // within a group of four.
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
    // EBP must end just past the last code, which shows that the band took one code per row and
    // the count covers all of them.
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
    // The group loop runs afresh in each row: 20 rows of 64 pixels add 20 runs of 16 passes, so
    // the whole range is 319 to 340.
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
  // With no group loop the width must not affect the count: 40 rows pass 39 or 40 at each width.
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

// The image drawing with its band and split-line routines as stand-ins.
class BankedImageServicePoints : public ::testing::Test, public DriverMachine<Dos> {
 protected:
  static constexpr u32 image = 0x300000;
  static constexpr i32 origin_y = 8;

  BankedImageServicePoints() {
    // The test draws image 3, which has to lie below this count.
    put(L::image_pointer_count, 10u);
    // Lines that hold a bank boundary are 0; others count the whole lines
    // from them up to the next boundary.
    for (u32 y = 0; y < 480; ++y) set_byte(L::BankRunTable + y, run_of(y));
    set_dword(L::screen_origin, 16);
    set_dword(L::screen_origin + 4, static_cast<u32>(origin_y));
    put(L::svga_draw_page_bank, 5u);
    set_dword(L::view_clip_left.address, 0);
    set_dword(L::clip_top.address, 0);
    set_dword(L::view_width.address, 544);
    set_dword(L::view_height.address, 448);
    put(L::ImageSilhouetteFlag, 0);
    stub(L::ensure_image_resident, {.body = {}, .kept = kept_registers::none});
    stub(L::set_svga_bank, {.body = {}, .kept = kept_registers::all});
    // With the row routines replaced, only the service points of the band loop itself are counted.
    for (const recomp::Routine r : {L::draw_sprite_rows_svga, L::draw_sprite_rows_svga_8, L::draw_sprite_rows_svga_16,
                                    L::draw_sprite_rows_svga_32, L::draw_clipped_rows_svga,
                                    L::draw_silhouette_rows_svga, L::draw_split_row_svga,
                                    L::draw_silhouette_split_row_svga})
      stub(r, {.body = {}, .kept = kept_registers::esi | kept_registers::edi | kept_registers::ebp});
  }
  static u32 run_of(u32 y) {
    const u32 offset = 640 * y, bank_end = (offset / 0x10000 + 1) * 0x10000;
    return offset + 640 > bank_end ? 0 : (bank_end - offset) / 640;
  }
  // The bands and split lines of `rows` rows from screen line `line`.
  static std::size_t bands(u32 line, u32 rows) {
    std::size_t n = 0;
    while (rows > 0) {
      ++n;
      const u32 f = run_of(line);
      if (f == 0) {
        ++line, --rows;
      } else if (rows < f) {
        break;
      } else {
        line += f, rows -= f;
      }
    }
    return n;
  }
};

TEST_F(BankedImageServicePoints, TheBandLoopPassesOnePerBandOrSplitLine) {
  struct Case {
    const char* what;
    u32 rows, groups;
    i32 x, y;
    u8 silhouette;
  };
  const Case cases[] = {
      {"within one run", 5, 2, 100, 20, 0},
      {"around a boundary", 20, 2, 100, 95 - origin_y, 0},
      {"exactly one run", 101, 2, 100, 103 - origin_y, 0},
      {"from a boundary line, as a silhouette", 3, 2, 100, 204 - origin_y, 1},
      {"over four banks, 24 wide", 250, 3, 100, 0, 0},
      {"cut on the left, over two banks", 120, 4, -8, 40, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    set_byte(image, k.rows);
    set_byte(image + 1, k.groups);
    set_dword(L::ImagePointerTable + 4 * 3, image);
    put(L::ImageSilhouetteFlag, k.silhouette);
    const u32 line = static_cast<u32>(k.y + origin_y);
    // Cuts at the view's bottom only, which is enough because no case starts above the view. A
    // negative y would need its top rows taken off as well.
    const u32 visible = std::min<u32>(k.rows, 448 - static_cast<u32>(k.y));
    const std::size_t passes = bands(line, visible);
    t.forget_calls();
    t.c.eax = static_cast<u32>(k.x);
    t.c.ebx = static_cast<u32>(k.y);
    t.c.ecx = 3;
    t.count_service_points();
    run(L::draw_image_svga);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    EXPECT_GE(n + 1, passes);
    EXPECT_LE(n, passes);
    // Guards the table itself: a case with no visible rows would expect 0 passes and test nothing
    // of the loop.
    EXPECT_GE(passes, 1u);
  }
}

}  // namespace
}  // namespace kolv::testing
