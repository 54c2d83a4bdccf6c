// The service points of the turned images: the affine fills pass one per
// pixel, the edge tracers one per traced row or column, and the drawing
// loops one per screen row (banked page) or column (planar page).
#include <cstddef>
#include <string>

#include "turned_images_fixture.h"

namespace kolv::testing {
namespace {

using turned_images::edge_entry;

class TurnedImageServicePoints : public ::testing::Test, public TurnedImageMachine {
 protected:
  TurnedImageServicePoints() {
    set_screen_window(0, 0, 5);
    set_clip(0, 0, 640, 480);
    fill_buffer(0);
  }
  std::size_t count_run(recomp::Routine r) {
    t.forget_calls();
    t.count_service_points();
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    return n;
  }
  // A loop of `passes` passes turns back one time fewer.
  static void expect_passes(std::size_t n, std::size_t passes) {
    EXPECT_GE(n + 1, passes);
    EXPECT_LE(n, passes);
  }
};

TEST_F(TurnedImageServicePoints, TheAffineFillsPassOnePerPixel) {
  struct Case {
    const char* what;
    bool row;
    u32 pointer;
    u32 first, last;
  };
  const Case cases[] = {
      {"a row of 1 in one bank", true, 0xA0000 + 640 * 10, 30, 30},
      {"a row of 20 in one bank", true, 0xA0000 + 640 * 10, 30, 49},
      {"a row of 300 in one bank", true, 0xA0000 + 640 * 10, 0, 299},
      {"a row of 12 across a bank", true, 0xA0000 + 0xFF00, 250, 261},
      {"a row of 64 across a bank", true, 0xA0000 + 0xFF00, 200, 263},
      {"a column of 1", false, 0xA4005, 3, 3},
      {"a column of 6", false, 0xA4005, 3, 8},
      {"a column of 150", false, 0xA4005, 20, 169},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (!k.row) unchain_vga();
    put(L::affine_plane_mask, 4);
    put(L::affine_screen_pointer, k.pointer);
    put(L::affine_u_start, 5 * 256 + 2);
    put(L::affine_v_start, 5 * 256 + 2);
    put(L::affine_u_step, 0x40);
    put(L::affine_v_step, 0x10);
    t.c.eax = k.first;
    t.c.ecx = k.last;
    expect_passes(count_run(k.row ? L::draw_affine_row : L::draw_affine_column), k.last - k.first + 1);
  }
}

TEST_F(TurnedImageServicePoints, TheEdgeTracersPassOnePerTracedStep) {
  struct Case {
    const char* what;
    i32 a0, b0, a1, b1;  // a: the traced axis
    std::size_t steps;
    std::size_t stored;  // the steps inside the clip: past its end nothing is
                         // stored, and the walk may stop there
  };
  const Case cases[] = {
      {"two steps", 10, 5, 11, 9, 2, 2},
      {"seven steps", 10, 5, 16, 40, 7, 7},
      {"over the clip's end", 90, 5, 130, 50, 41, 10},
      {"flat: nothing traced", 10, 5, 10, 40, 0, 0},
      {"backwards: nothing traced", 20, 5, 10, 40, 0, 0},
      {"past the clip's end", 200, 5, 230, 40, 0, 0},
  };
  set_clip(0, 0, 100, 100);
  for (const bool by_rows : {true, false})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(by_rows ? "by rows, " : "by columns, ") + k.what);
      for (u32 i = 0; i < 520; ++i) set_dword(edge_entry(i, 0), 0), set_dword(edge_entry(i, 1), 0);
      t.c.eax = 1;
      if (by_rows) {
        t.c.edx = static_cast<u32>(k.b0), t.c.ebx = static_cast<u32>(k.a0), t.c.ecx = static_cast<u32>(k.b1);
        recomp::push32(t.c, static_cast<u32>(k.a1));
      } else {
        t.c.edx = static_cast<u32>(k.a0), t.c.ebx = static_cast<u32>(k.b0), t.c.ecx = static_cast<u32>(k.a1);
        recomp::push32(t.c, static_cast<u32>(k.b1));
      }
      const std::size_t n = count_run(by_rows ? L::trace_edge_by_rows : L::trace_edge_by_columns);
      EXPECT_GE(n + 1, k.stored);
      EXPECT_LE(n, k.steps);
    }
}

// The drawing routines with the preparation, the tracers and the fills as
// stand-ins: the count is that of the row or column loop alone.
TEST_F(TurnedImageServicePoints, TheDrawingLoopsPassOnePerRowOrColumnOfTheOutline) {
  u32 prepared = 0;
  for (const recomp::Routine r : {L::prepare_rotated_image_svga, L::prepare_rotated_image_vga})
    stub(r, {.body = [&prepared](CpuState& c) { c.eax = prepared; }, .kept = kept_registers::ebp});
  for (const recomp::Routine r : {L::trace_edge_by_rows, L::trace_edge_by_columns})
    stub(r, {.body = {}, .kept = kept_registers::none, .popped_bytes = 4});
  stub(L::draw_affine_row, {.body =
                                [](CpuState& c) {
                                  recomp::put(c, L::affine_screen_pointer,
                                              recomp::get(c, L::affine_screen_pointer) + 640);
                                },
                            .kept = kept_registers::ebp});
  stub(L::draw_affine_column, {.body = {}, .kept = kept_registers::ebp});
  stub(L::draw_image_svga, {.body = {}, .kept = kept_registers::none});
  put(L::draw_page_address, 0xA4020);
  // Every boundary pair drawable, but for every third entry (skipped).
  for (u32 i = 0; i < 520; ++i) {
    set_dword(edge_entry(i, 0), i % 3 == 0 ? 60 : 40);
    set_dword(edge_entry(i, 1), 60);
  }
  struct Case {
    const char* what;
    u32 width, height;
    i32 y;  // centre row (banked page) or column (planar page); the other 100
    u32 scale;
    std::size_t passes;
  };
  const Case cases[] = {
      {"16 wide: 19 rows of the outline", 16, 12, 100, 16, 19},
      {"8 wide: 11", 8, 8, 100, 16, 11},
      {"56 wide: 59", 56, 30, 100, 16, 59},
      {"16 wide at the clip's start: 13 of 19", 16, 12, 2, 16, 13},
      {"scale 0: nothing drawn", 16, 12, 100, 0, 0},
      {"higher than wide: drawn unturned", 8, 16, 100, 16, 0},
  };
  for (const bool high : {true, false})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(high ? "banked, " : "planar, ") + k.what);
      if (!high) unchain_vga();
      set_clip(0, 0, high ? 640 : 320, high ? 480 : 200);
      prepared = (k.height << 16) | k.width;
      t.c.eax = static_cast<u32>(high ? 100 : k.y);
      t.c.ebx = static_cast<u32>(high ? k.y : 100);
      t.c.ecx = 6;
      t.c.edx = k.scale;
      t.c.esi = 0;
      expect_passes(count_run(high ? L::draw_rotated_image_svga : L::draw_rotated_image_vga), k.passes);
    }
}

}  // namespace
}  // namespace kolv::testing
