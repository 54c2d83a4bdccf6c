// The service points the planar page's image drawing passes: its plane,
// row and pixel loops turn back through one on each pass, so due timer
// callbacks run while a large image is drawn.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "../display_driver/driver_fixture.h"
#include "dos_video/planar_images.h"

namespace kolv::testing {
namespace {

constexpr u32 planar_counted_image = 0x300000;
constexpr u32 planar_counted_number = 12;

// The range of service points a set of loops passes: a loop of n passes
// turns back n - 1 times, and passes n checks when it checks once per pass.
struct ServicePointRange {
  std::size_t low = 0, high = 0;
  void loop(std::size_t passes, std::size_t times = 1) {
    if (passes == 0) return;
    low += (passes - 1) * times;
    high += passes * times;
  }
};

class PlanarImageServicePoints : public ::testing::Test, public PlanarPageMachine {
 protected:
  using L = Dos;

  PlanarImageServicePoints() : PlanarPageMachine(0x11) {
    set_dword(L::view_clip_left.address, 0);
    set_dword(L::clip_top.address, 0);
    set_dword(L::view_width.address, 320);
    set_dword(L::view_height.address, 200);
    put(L::drawing_x_shift, 0);
    for (u32 b = 0; b < 256; ++b) set_byte(L::colour_remap_table + b, b ^ 0x80);
    const u32 methods[] = {L::planar_row_copy.address, L::planar_row_transparent.address,
                           L::planar_row_remap.address, L::planar_row_transparent_remap.address};
    for (u32 k = 0; k < 4; ++k) set_dword(L::PlanarRowMethodTable + 4 * k, methods[k]);
    stub(L::ensure_image_resident, {.body = {}, .kept = kept_registers::callee_saved});
    stub(L::report_drawing_fault, {.body = {}, .kept = kept_registers::none});
  }
  // An image of `rows` rows of `groups` 8-pixel groups in plane order, every
  // row coded `code`; its pixels alternate 0 and colours.
  void add_image(u32 rows, u32 groups, u8 code) {
    set_byte(planar_counted_image, rows);
    set_byte(planar_counted_image + 1, groups);
    for (u32 r = 0; r < rows; ++r) set_byte(planar_counted_image + 2 + r, code);
    const u32 block = (planar_counted_image + rows + 5) & ~3u;
    for (u32 i = 0; i < 4 * rows * 2 * groups; ++i) set_byte(block + i, i % 3 == 0 ? 0 : 0x20 + i % 0x40);
    set_dword(L::image_pointer_table + 4 * planar_counted_number, planar_counted_image);
  }
  // Draws the image at (x, y) and gives the service points it passed.
  std::size_t count_drawing(recomp::Routine r, i32 x, i32 y) {
    t.forget_calls();
    t.c.eax = static_cast<u32>(x);
    t.c.ebx = static_cast<u32>(y);
    t.c.ecx = planar_counted_number;
    t.count_service_points();
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    return n;
  }
};

TEST_F(PlanarImageServicePoints, TheGeneralDrawingPassesOnePerPlaneRowAndPixelPass) {
  struct Case {
    const char* what;
    u8 code;
    u32 rows, groups;
    std::size_t pixel_passes;  // per plane row: stored bytes by byte, or byte pairs
  };
  const Case cases[] = {
      {"one transparent row of one group", 2, 1, 1, 2},
      {"transparent, 6 rows of 4 groups", 2, 6, 4, 8},
      {"transparent, 3 rows of 16 groups", 2, 3, 16, 32},
      {"remap, 6 rows of 4 groups (two bytes a pass)", 4, 6, 4, 4},
      {"transparent remap, 5 rows of 3 groups", 6, 5, 3, 6},
      {"copy: one string move a row", 0, 6, 4, 0},
      {"copy, 40 rows of 1 group", 0, 40, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    add_image(k.rows, k.groups, k.code);
    ServicePointRange want;
    want.loop(4);
    want.loop(k.rows, 4);
    // The row method's jump back into the row loop may be a check of its own.
    want.high += 4 * k.rows;
    want.loop(k.pixel_passes, 4 * k.rows);
    const std::size_t n = count_drawing(L::draw_planar_image, 40, 30);
    EXPECT_GE(n, want.low);
    EXPECT_LE(n, want.high);
  }
}

TEST_F(PlanarImageServicePoints, AClippedImageCountsOnlyItsVisibleRowsAndGroups) {
  // 10 rows of 6 groups at the view's bottom right: 4 rows and 3 groups show.
  set_dword(L::view_width.address, 64);
  set_dword(L::view_height.address, 100);
  add_image(10, 6, 2);
  ServicePointRange want;
  want.loop(4);
  want.loop(4, 4);
  want.high += 4 * 4;
  want.loop(6, 4 * 4);
  const std::size_t n = count_drawing(L::draw_planar_image, 40, 96);
  EXPECT_GE(n, want.low);
  EXPECT_LE(n, want.high);
  // Wholly outside: nothing drawn, no loop entered.
  EXPECT_EQ(count_drawing(L::draw_planar_image, 40, 100), 0u);
}

TEST_F(PlanarImageServicePoints, TheSilhouettePassesOnePerPlaneRowAndBytePair) {
  for (const auto& [rows, groups] : {std::pair<u32, u32>{1, 1}, {6, 4}, {3, 20}}) {
    SCOPED_TRACE(std::to_string(rows) + " rows of " + std::to_string(groups) + " groups");
    add_image(rows, groups, 0);
    ServicePointRange want;
    want.loop(4);
    want.loop(rows, 4);
    want.loop(groups, 4 * rows);
    put(L::silhouette_flag, 0);
    const std::size_t n = count_drawing(L::draw_planar_image_silhouette, 40, 30);
    EXPECT_GE(n, want.low);
    EXPECT_LE(n, want.high);
  }
}

TEST_F(PlanarImageServicePoints, TheFastEntriesPassOnePerPlaneAndRow) {
  struct Case {
    const char* what;
    recomp::Routine routine;
    u32 groups, rows;
    u32 bytes;  // stored bytes of a plane row: a byte loop may check each
  };
  const Case cases[] = {
      {"16 wide, 1 row", L::draw_planar_image_16, 2, 1, 4},
      {"16 wide, 9 rows", L::draw_planar_image_16, 2, 9, 4},
      {"32 wide, 5 rows", L::draw_planar_image_32, 4, 5, 8},
      {"8 wide, rows counted by LOOP", L::draw_planar_image_8, 1, 7, 0},
      {"8 wide transparent", L::draw_planar_image_8_transparent, 1, 6, 2},
      {"8 wide, half", L::draw_planar_image_8_half, 1, 12, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    add_image(k.rows, k.groups, 0);
    ServicePointRange want;
    want.loop(4);
    want.loop(k.rows, 4);
    want.high += 4 * k.rows * k.bytes;
    const std::size_t n = count_drawing(k.routine, 40, 30);
    EXPECT_GE(n, want.low);
    EXPECT_LE(n, want.high);
    EXPECT_TRUE(slot_calls(0).empty()) << "drawn by the fast path itself";
  }
}

}  // namespace
}  // namespace kolv::testing
