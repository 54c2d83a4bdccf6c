// Turned and scaled images in both resolutions: quarter turns against the
// image itself, any turn drawn across a bank boundary (or at every plane of
// the planar page) against the same drawing away from it, the row and column
// loops against chosen boundaries, clipping, and the ways out.
#include <climits>
#include <string>

#include "turned_images_fixture.h"

namespace kolv::testing {
namespace {

using turned_images::edge_entry;

constexpr u32 turned_number = 6;

struct Spot {
  i32 x, y;
};

class TurnedImageDrawing : public ::testing::Test, public TurnedImageMachine {
 protected:
  TurnedImageDrawing() {
    set_screen_window(0, 0, 5);
    set_clip(0, 0, 640, 480);
  }
  void clear_screen() {
    std::fill(video.begin(), video.end(), turned_background);
    load_window();
  }
  void clear_planar_page() {
    for (u32 i = 0; i < 0x10000; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(turned_window + i, p, turned_background);
  }
  void draw(bool high, i32 x, i32 y, u32 scale, u32 angle) {
    t.forget_calls();
    t.forget_ports();
    bank_calls.clear();
    t.poison_registers();
    const u32 edi = t.c.edi, ebp = t.c.ebp;
    t.c.eax = static_cast<u32>(x);
    t.c.ebx = static_cast<u32>(y);
    t.c.ecx = turned_number;
    t.c.edx = scale;
    t.c.esi = angle;
    run(high ? L::draw_rotated_image_svga : L::draw_rotated_image_vga);
    EXPECT_EQ(t.c.edi, edi);
    EXPECT_EQ(t.c.ebp, ebp);
    if (high) save_window();
  }
  u8 screen(bool high, i32 x, i32 y) {
    return high ? page_pixel(x, y) : pixel(get(L::draw_page_address) + static_cast<u32>(y) * 82, static_cast<u32>(x));
  }
};

// Screen position of image pixel (column i, row j) after a quarter turn,
// drawn at natural size about (x, y) with half = w / 2.
Spot quarter_turn(u32 quarter, i32 x, i32 y, i32 half, i32 i, i32 j) {
  switch (quarter & 3) {
    case 0:
      return {x - half + 2 + i, y - half + 2 + j};
    case 1:
      return {x + j + 2 - half, y + half - 2 - i};
    case 2:
      return {x + half - 2 - i, y + half - 2 - j};
    default:
      return {x + half - 2 - j, y + i + 2 - half};
  }
}

// The image's zero pixels keep the screen.
u8 holed_pattern(u32 row, u32 column) { return row == 3 && column == 5 ? 0 : turned_pattern(row, column); }

TEST_F(TurnedImageDrawing, QuarterTurnsShowTheImageTurned) {
  struct Case {
    u32 angle, quarter;
    Spot banked, planar;
  };
  // The banked centres put rows across the boundaries after row 102 (x 256)
  // and row 204 (x 512).
  const Case cases[] = {{0, 0, {256, 102}, {100, 50}},     {64, 1, {250, 100}, {101, 60}},
                        {128, 2, {510, 204}, {150, 100}},  {192, 3, {300, 60}, {203, 120}},
                        {256 + 64, 1, {256, 105}, {50, 150}}, {0x7FFFFF00, 0, {40, 40}, {40, 40}}};
  for (bool high : {true, false}) {
    add_image(turned_number, 12, 2, !high, holed_pattern);
    if (!high) unchain_vga();
    put(L::draw_page_address, 0xA4020);
    if (!high) set_clip(0, 0, 320, 200);
    for (const Case& k : cases) {
      const Spot centre = high ? k.banked : k.planar;
      const std::string where = std::string(high ? "banked" : "planar") + " angle " + std::to_string(k.angle);
      if (high)
        clear_screen();
      else
        clear_planar_page();
      draw(high, centre.x, centre.y, 16, k.angle);
      std::vector<std::vector<int>> expected(64, std::vector<int>(64, turned_background));
      for (i32 j = 0; j < 12; ++j)
        for (i32 i = 0; i < 16; ++i) {
          const Spot s = quarter_turn(k.quarter, 32, 32, 8, i, j);
          expected[s.y][s.x] = holed_pattern(j, i) == 0 ? turned_background : holed_pattern(j, i);
        }
      for (i32 dy = 0; dy < 64; ++dy)
        for (i32 dx = 0; dx < 64; ++dx)
          ASSERT_EQ(screen(high, centre.x - 32 + dx, centre.y - 32 + dy), expected[dy][dx])
              << where << " at " << dx - 32 << ", " << dy - 32;
    }
  }
}

// Any turn and scale draws the same wherever it lands: across the banked
// page's 64 KB boundaries, and at each of the four planes.
TEST_F(TurnedImageDrawing, DrawsTheSameAcrossBanksAndPlanes) {
  struct Case {
    u32 angle, scale;
  };
  const Case cases[] = {{32, 16}, {100, 16}, {13, 24}, {170, 8}, {224, 20}, {63, 32}};
  for (bool high : {true, false}) {
    add_image(turned_number, 14, 2, !high);
    if (!high) {
      unchain_vga();
      put(L::draw_page_address, 0xA4020);
      set_clip(0, 0, 320, 200);
    }
    for (const Case& k : cases) {
      const Spot reference = high ? Spot{120, 40} : Spot{60, 60};
      if (high)
        clear_screen();
      else
        clear_planar_page();
      draw(high, reference.x, reference.y, k.scale, k.angle);
      std::vector<u8> shape;
      for (i32 dy = -40; dy < 40; ++dy)
        for (i32 dx = -40; dx < 40; ++dx) shape.push_back(screen(high, reference.x + dx, reference.y + dy));
      ASSERT_GT(std::count_if(shape.begin(), shape.end(), [](u8 v) { return v != turned_background; }), 40);
      for (i32 shift = 0; shift < (high ? 36 : 8); ++shift) {
        const Spot at = high ? Spot{250 + shift % 9, 85 + shift} : Spot{100 + shift, 100};
        if (high)
          clear_screen();
        else
          clear_planar_page();
        draw(high, at.x, at.y, k.scale, k.angle);
        u32 n = 0;
        for (i32 dy = -40; dy < 40; ++dy)
          for (i32 dx = -40; dx < 40; ++dx)
            ASSERT_EQ(screen(high, at.x + dx, at.y + dy), shape[n++])
                << (high ? "banked" : "planar") << " angle " << k.angle << " scale " << k.scale << " at " << at.x
                << ", " << at.y << " offset " << dx << ", " << dy;
      }
    }
  }
}

// The clip rectangle cuts the drawing; a span cut down to one pixel is drawn.
TEST_F(TurnedImageDrawing, ClipRectangleCutsTheDrawing) {
  struct Case {
    i32 left, top, right, bottom;
  };
  const Spot c{200, 150};
  const Case cases[] = {{0, 0, c.x - 8 + 3, 480}, {c.x + 9, 0, 640, 480}, {0, c.y + 3, 640, c.y + 5},
                        {c.x - 2, c.y - 2, c.x + 2, c.y + 2}};
  add_image(turned_number, 12, 2, false);
  for (const Case& k : cases) {
    clear_screen();
    set_clip(k.left, k.top, k.right, k.bottom);
    draw(true, c.x, c.y, 16, 0);
    u32 drawn = 0;
    for (i32 y = c.y - 20; y < c.y + 20; ++y)
      for (i32 x = c.x - 20; x < c.x + 20; ++x) {
        const i32 i = x - (c.x - 8 + 2), j = y - (c.y - 8 + 2);
        const bool inside = x >= k.left && x < k.right && y >= k.top && y < k.bottom;
        const int expected = inside && i >= 0 && i < 16 && j >= 0 && j < 12 ? turned_pattern(j, i) : turned_background;
        drawn += expected != turned_background;
        ASSERT_EQ(page_pixel(x, y), expected) << k.left << " " << k.top << " at " << x << ", " << y;
      }
    EXPECT_GT(drawn, 0u);
  }
}

// The banked row loop against chosen boundaries: equal or crossed
// boundaries and spans wholly outside the clip columns are skipped (the
// pointer then moves on by itself, switching to the next bank past the
// window's end), others are clamped and filled from the start position of
// their first pixel.
TEST_F(TurnedImageDrawing, RowLoopFillsTheSpansBetweenTheBoundaries) {
  add_image(turned_number, 12, 2, false);
  set_clip(50, 0, 150, 480);
  stub(L::trace_edge_by_rows, {.body = {}, .kept = kept_registers::none, .popped_bytes = 4});
  struct Span {
    u32 row;
    i32 left, right;
    u32 pointer, u, v;
  };
  std::vector<Span> spans;
  stub(L::draw_affine_row, {.body =
                                [this, &spans](CpuState& c) {
                                  const StubCall& call = t.calls().back();
                                  const u32 pointer = recomp::get(c, L::affine_screen_pointer);
                                  spans.push_back({0, static_cast<i32>(call.eax), static_cast<i32>(call.ecx), pointer,
                                                   recomp::get(c, L::affine_u_start),
                                                   recomp::get(c, L::affine_v_start)});
                                  recomp::put(c, L::affine_screen_pointer, pointer + 640);
                                },
                            .kept = kept_registers::ebp});
  // The outline of the 16 x 12 image about (100, 100): rows 92..110.
  struct Bounds {
    i32 left, right;
    bool drawn;
    i32 first, last;
  };
  std::vector<Bounds> bounds(19, Bounds{90, 110, true, 90, 110});
  bounds[0] = {95, 95, false, 0, 0};
  bounds[1] = {96, 94, false, 0, 0};
  bounds[2] = {20, 49, false, 0, 0};
  bounds[3] = {150, 160, false, 0, 0};
  bounds[4] = {10, 400, true, 50, 149};
  bounds[5] = {30, 50, true, 50, 50};
  bounds[10] = {100, 100, false, 0, 0};  // row 102, whose end is the bank's end
  for (u32 k = 0; k < bounds.size(); ++k) {
    set_dword(edge_entry(92 + k, 0), static_cast<u32>(bounds[k].left));
    set_dword(edge_entry(92 + k, 1), static_cast<u32>(bounds[k].right));
  }
  draw(true, 100, 100, 16, 0);
  EXPECT_EQ(calls_of(L::trace_edge_by_rows).size(), 4u);
  EXPECT_EQ(bank_calls, (std::vector<u32>{5, 6}));
  std::vector<Span> expected;
  for (u32 k = 0; k < bounds.size(); ++k) {
    if (!bounds[k].drawn) continue;
    const u32 row = 92 + k;
    const u32 x = static_cast<u32>(bounds[k].first);
    expected.push_back({0, bounds[k].first, bounds[k].last, 0xA0000 + ((row * 640) & 0xFFFF),
                        8 * 256 + 128 + (x - 100) * 256 + 2, 8 * 256 + 128 + (row - 100) * 256 + 2});
  }
  ASSERT_EQ(spans.size(), expected.size());
  for (u32 k = 0; k < spans.size(); ++k) {
    EXPECT_EQ(spans[k].left, expected[k].left) << k;
    EXPECT_EQ(spans[k].right, expected[k].right) << k;
    EXPECT_EQ(spans[k].pointer, expected[k].pointer) << k;
    EXPECT_EQ(spans[k].u, expected[k].u) << k;
    EXPECT_EQ(spans[k].v, expected[k].v) << k;
  }
  EXPECT_EQ(get(L::affine_u_step), 256u);
  EXPECT_EQ(get(L::affine_v_step), 0u);
}

// The planar column loop the same way: skipped columns still move the plane
// mask and, every fourth column, the byte.
TEST_F(TurnedImageDrawing, ColumnLoopFillsTheSpansBetweenTheBoundaries) {
  add_image(turned_number, 12, 2, true);
  unchain_vga();
  put(L::draw_page_address, 0xA4020);
  set_clip(0, 50, 320, 150);
  stub(L::trace_edge_by_columns, {.body = {}, .kept = kept_registers::none, .popped_bytes = 4});
  struct Span {
    i32 top, bottom;
    u32 pointer, mask, u, v;
  };
  std::vector<Span> spans;
  stub(L::draw_affine_column, {.body =
                                   [this, &spans](CpuState& c) {
                                     const StubCall& call = t.calls().back();
                                     spans.push_back({static_cast<i32>(call.eax), static_cast<i32>(call.ecx),
                                                      recomp::get(c, L::affine_screen_pointer),
                                                      recomp::get(c, L::affine_plane_mask),
                                                      recomp::get(c, L::affine_u_start),
                                                      recomp::get(c, L::affine_v_start)});
                                   },
                               .kept = kept_registers::ebp});
  // The outline of the image about (101, 100): columns 93..111.
  struct Bounds {
    i32 top, bottom;
    bool drawn;
    i32 first, last;
  };
  std::vector<Bounds> bounds(19, Bounds{92, 110, true, 92, 110});
  bounds[0] = {95, 95, false, 0, 0};
  bounds[1] = {20, 49, false, 0, 0};
  bounds[2] = {150, 151, false, 0, 0};
  bounds[3] = {10, 400, true, 50, 149};
  bounds[6] = {96, 94, false, 0, 0};
  bounds[7] = {30, 50, true, 50, 50};
  for (u32 k = 0; k < bounds.size(); ++k) {
    set_dword(edge_entry(93 + k, 0), static_cast<u32>(bounds[k].top));
    set_dword(edge_entry(93 + k, 1), static_cast<u32>(bounds[k].bottom));
  }
  draw(false, 101, 100, 16, 0);
  EXPECT_EQ(calls_of(L::trace_edge_by_columns).size(), 4u);
  std::vector<Span> expected;
  for (u32 k = 0; k < bounds.size(); ++k) {
    if (!bounds[k].drawn) continue;
    const u32 column = 93 + k;
    const u32 y = static_cast<u32>(bounds[k].first);
    expected.push_back({bounds[k].first, bounds[k].last, 0xA4020 + column / 4, 1u << (column & 3),
                        8 * 256 + 128 + (column - 101) * 256 + 2, 8 * 256 + 128 + (y - 100) * 256 + 2});
  }
  ASSERT_EQ(spans.size(), expected.size());
  for (u32 k = 0; k < spans.size(); ++k) {
    EXPECT_EQ(spans[k].top, expected[k].top) << k;
    EXPECT_EQ(spans[k].bottom, expected[k].bottom) << k;
    EXPECT_EQ(spans[k].pointer, expected[k].pointer) << k;
    EXPECT_EQ(spans[k].mask, expected[k].mask) << k;
    EXPECT_EQ(spans[k].u, expected[k].u) << k;
    EXPECT_EQ(spans[k].v, expected[k].v) << k;
  }
  EXPECT_EQ(get(L::affine_u_step), 0u);
  EXPECT_EQ(get(L::affine_v_step), 256u);
}

// A scale of 0 or less does nothing at all; an image that can't be turned
// is drawn plainly with its corner at the centre point (high resolution) or
// not at all; an outline wholly outside the clip is prepared, not traced.
TEST_F(TurnedImageDrawing, WaysOutDrawNothingOrThePlainImage) {
  stub(L::draw_sprite_dos, {.body = {}, .kept = kept_registers::none});
  stub(L::trace_edge_by_rows, {.body = {}, .kept = kept_registers::none, .popped_bytes = 4});
  stub(L::trace_edge_by_columns, {.body = {}, .kept = kept_registers::none, .popped_bytes = 4});
  struct Case {
    const char* what;
    u32 rows, groups, scale;
    i32 x;
    bool prepared, plain;
  };
  const Case cases[] = {
      {"scale 0", 12, 2, 0, 100, false, false},
      {"negative scale", 12, 2, static_cast<u32>(-16), 100, false, false},
      {"most negative scale", 12, 2, 0x80000000u, 100, false, false},
      {"64 across", 12, 8, 16, 100, false, true},
      {"64 high", 64, 2, 16, 100, false, true},
      {"higher than wide", 20, 2, 16, 100, true, true},
      {"no width", 4, 0, 16, 100, true, true},
      {"right of the clip", 12, 2, 16, 700, true, false},
      {"left of the clip", 12, 2, 16, -30, true, false},
  };
  for (bool high : {true, false})
    for (const Case& k : cases) {
      add_image(turned_number, k.rows, k.groups, !high);
      fill_buffer(0x77);
      clear_screen();
      draw(high, k.x, 0x12345, k.scale, 0x1C0);
      const std::string where = std::string(k.what) + (high ? " banked" : " planar");
      EXPECT_EQ(buffer(0, 0) != 0x77, k.prepared) << where;
      const std::vector<StubCall> plain = calls_of(L::draw_sprite_dos);
      ASSERT_EQ(plain.size(), high && k.plain ? 1u : 0u) << where;
      if (!plain.empty()) {
        EXPECT_EQ(plain[0].eax & 0xFFFF, static_cast<u32>(k.x)) << where;
        EXPECT_EQ(plain[0].ebx & 0xFFFF, 0x2345u) << where;
        EXPECT_EQ(plain[0].ecx & 0xFFFF, turned_number) << where;
      }
      EXPECT_TRUE(calls_of(L::trace_edge_by_rows).empty()) << where;
      EXPECT_TRUE(calls_of(L::trace_edge_by_columns).empty()) << where;
      EXPECT_TRUE(bank_calls.empty()) << where;
    }
}

}  // namespace
}  // namespace kolv::testing
