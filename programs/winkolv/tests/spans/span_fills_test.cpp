/*
 * Checks the rectangle fills, single rows and columns, and outlines for each release by drawing
 * into a small image and reading the pixels back. A test passes signed corners to draw(), which
 * loads the registers, runs the routine and checks that they are all kept; drawn() then lists the
 * pixels to compare with shapes built by box(). The routines clip to the fill clip size, set once
 * in the constructor to the image's 43 x 52. The overview variants take map pixels and need the
 * scale tables filled first.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "spans/overview_layout.h"

namespace kolv {
namespace {

// A 43 x 52 image of dots; a drawing is read back as rows of '.' and '#'.
template <class L>
class SpanFills : public ReleaseHarness<L> {
 public:
  static constexpr u32 image = 0x3000000;
  static constexpr u32 width = 43, height = 52;
  SpanFills() {
    this->put(L::fill_clip_width, width);
    this->put(L::fill_clip_height, height);
    // Eight bytes beyond the image are filled too, so a write past its end can be noticed.
    for (u32 i = 0; i < width * height + 8; ++i) this->set_byte(image + i, '.');
  }
  // Runs `r` on the rectangle with colour '#' and expects every register
  // back as it was.
  void draw(recomp::Routine r, i32 x1, i32 y1, i32 x2, i32 y2) {
    this->t.poison_registers();
    this->t.c.eax = static_cast<u32>(x1);
    this->t.c.ebx = static_cast<u32>(y1);
    this->t.c.ecx = static_cast<u32>(x2);
    this->t.c.edx = static_cast<u32>(y2);
    // Only the low byte is the colour. A fill that stores dwords must spread it over all four
    // bytes, or the other pixels would not read back as '#'.
    this->t.c.esi = 0x1200 | '#';
    this->t.c.edi = image;
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before);
  }
  // The drawn pixels as (x, y) pairs in row order.
  std::vector<std::pair<u32, u32>> drawn() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x)
        if (this->byte(image + y * width + x) == '#') out.push_back({x, y});
    return out;
  }
  // Both corners are inclusive, and pixels come in the row order of drawn() so the lists compare
  // directly.
  static std::vector<std::pair<u32, u32>> box(u32 x1, u32 y1, u32 x2, u32 y2) {
    std::vector<std::pair<u32, u32>> out;
    for (u32 y = y1; y <= y2; ++y)
      for (u32 x = x1; x <= x2; ++x) out.push_back({x, y});
    return out;
  }
};

TYPED_TEST_SUITE(SpanFills, Releases);

TYPED_TEST(SpanFills, FillsAreClippedLeftAndTopBySignRightAndBottomUnsigned) {
  using L = TypeParam;
  using F = TestFixture;
  struct Case {
    const char* what;
    i32 x1, y1, x2, y2;
    std::vector<std::pair<u32, u32>> want;
  };
  // A negative left or top becomes 0, while a negative right or bottom counts as a huge unsigned
  // number and becomes the last column or row. So x from 40 to -3 draws 40 to 42, not nothing.
  const Case cases[] = {
      {"inside", 2, 3, 8, 4, F::box(2, 3, 8, 4)},  // 7 wide: a dword and three bytes
      {"4 wide", 0, 0, 3, 0, F::box(0, 0, 3, 0)},
      {"3 wide", 40, 51, 42, 51, F::box(40, 51, 42, 51)},
      {"x2 before x1", 5, 0, 4, 3, {}},
      {"y2 before y1", 0, 5, 3, 4, {}},
      {"negative x2: to the last column", 40, 1, -3, 1, F::box(40, 1, 42, 1)},
      {"negative left, far right", -5, 0, 43 + 3, 0, F::box(0, 0, 42, 0)},
      {"negative bottom: to the last row", 1, 49, 1, -1, F::box(1, 49, 1, 51)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 i = 0; i < F::width * F::height; ++i) this->set_byte(F::image + i, '.');
    this->draw(L::fill_solid_spans, k.x1, k.y1, k.x2, k.y2);
    EXPECT_EQ(this->drawn(), k.want);
    // The first byte after the image; the loop above does not refill it, so damage from an earlier
    // case would show as well.
    EXPECT_EQ(this->byte(F::image + F::width * F::height), '.');
  }
}

TYPED_TEST(SpanFills, RowsColumnsAndOutlines) {
  using L = TypeParam;
  using F = TestFixture;
  using Pixels = std::vector<std::pair<u32, u32>>;
  // The set removes corners shared by two sides. It orders by x first, so the result is sorted
  // again by row: (3, 3) has to come before (2, 8).
  auto join = [](std::initializer_list<Pixels> parts) {
    std::set<std::pair<u32, u32>> all;
    for (const Pixels& p : parts) all.insert(p.begin(), p.end());
    Pixels out(all.begin(), all.end());
    std::sort(out.begin(), out.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    return out;
  };
  struct Case {
    const char* what;
    recomp::Routine routine;
    i32 x1, y1, x2, y2;
    Pixels want;
  };
  // The open outline leaves out a side that lies on the image's edge. With x1 = 0 and y2 = 51 the
  // left and bottom sides are missing, and a rectangle as large as the image draws nothing.
  const Case cases[] = {
      {"row (EDX ignored)", L::fill_row_span, 3, 7, 6, 30, F::box(3, 7, 6, 7)},
      {"column (ECX ignored)", L::fill_column_span, 3, 7, 30, 9, F::box(3, 7, 3, 9)},
      {"outline", L::draw_span_rectangle_outline, 2, 3, 6, 8,
       join({F::box(2, 3, 6, 3), F::box(2, 8, 6, 8), F::box(2, 3, 2, 8), F::box(6, 3, 6, 8)})},
      {"outline of a point", L::draw_span_rectangle_outline, 5, 5, 5, 5, F::box(5, 5, 5, 5)},
      {"open outline on the border", L::draw_open_rectangle_outline, 0, 0, 42, 51, {}},
      {"open outline: top and right", L::draw_open_rectangle_outline, 0, 10, 20, 51,
       join({F::box(0, 10, 20, 10), F::box(20, 10, 20, 51)})},
      {"open outline inside", L::draw_open_rectangle_outline, 2, 3, 6, 8,
       join({F::box(2, 3, 6, 3), F::box(2, 8, 6, 8), F::box(2, 3, 2, 8), F::box(6, 3, 6, 8)})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 i = 0; i < F::width * F::height; ++i) this->set_byte(F::image + i, '.');
    this->draw(k.routine, k.x1, k.y1, k.x2, k.y2);
    EXPECT_EQ(this->drawn(), k.want);
  }
}

// draw() also expects the registers back here, so the converted coordinates must not replace the
// caller's map pixels.
TYPED_TEST(SpanFills, OverviewVariantsTakeMapPixels) {
  using L = TypeParam;
  using F = TestFixture;
  // A map of 64 x 64 tiles: 1024 map pixels to 43 columns and 52 rows.
  for (u32 i = 0; i < overview_table_entries; ++i) {
    this->set_dword(L::overview_x_table + 4 * i, std::min(i * 43 / 1024, 43u));
    this->set_dword(L::overview_y_table + 4 * i, std::min(i * 52 / 1024, 52u));
  }
  struct Case {
    const char* what;
    recomp::Routine routine;
    i32 x1, y1, x2, y2;
    std::vector<std::pair<u32, u32>> want;
  };
  // For the fill, 48 and 96 become columns 2 and 4, and 40 and 60 become rows 2 and 3. In the last
  // case 5000 looks up 43 and 52, one past the image, which the fill's own clip brings back to 42
  // and 51.
  const Case cases[] = {
      {"fill", L::fill_overview_rectangle, 48, 40, 96, 60, F::box(2, 2, 4, 3)},
      {"outline", L::draw_overview_rectangle_outline, 48, 40, 48, 40, F::box(2, 2, 2, 2)},
      {"open outline", L::draw_overview_open_outline, 0, 0, 1024, 1024, {}},
      // Indexes past the tables are clamped to their ends.
      {"past the tables", L::fill_overview_rectangle, -100, 1000, 5000, 5000, F::box(0, 50, 42, 51)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 i = 0; i < F::width * F::height; ++i) this->set_byte(F::image + i, '.');
    this->draw(k.routine, k.x1, k.y1, k.x2, k.y2);
    EXPECT_EQ(this->drawn(), k.want);
  }
}

}  // namespace
}  // namespace kolv
