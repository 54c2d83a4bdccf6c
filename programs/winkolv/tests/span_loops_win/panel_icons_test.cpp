/*
 * Checks the routines that copy an icon from the level block into the sidebar or panel picture.
 * Each takes the image number in EAX and the place, as an offset into its picture, in EDI, and
 * finds the picture through a pointer in the game's memory. The fixture sets both pointers and
 * fills one image with counting bytes, so every copied byte tells where it came from. The first
 * test takes each routine's size from a table and runs it at both resolutions; the second moves
 * the panel picture between calls.
 */
#include <vector>

#include "../render/render_fixture.h"
#include "span_loops_win/panel_icons.h"

namespace kolv {
namespace {

template <class L>
class PanelIcons : public RenderHarness<L> {
 public:
  static constexpr u32 sidebar = 0x2100000;
  static constexpr u32 panel = 0x2200000;
  static constexpr u32 icon = 9;
  PanelIcons() {
    this->put(L::side_panel_picture, sidebar);
    this->put(L::bottom_bar_picture, panel);
    // Image 9 of 240 bytes (the largest icon: 28 x 10 or 56 x 20 is 560),
    // its bytes counting up.
    std::vector<typename RenderHarness<L>::Image> images(12, {1, 1});
    // 20 rows of 56 bytes, 1120 in all, just what the 28 x 10 icon reads at double size.
    images[icon] = {20, 56};
    // A step of 7 repeats only after 256 bytes, so a byte skipped or read twice shows up at once.
    this->level_block(images, [](u32 n, u32 i) { return static_cast<u8>(n == icon ? i * 7 + 1 : 0xEE); });
  }
};
TYPED_TEST_SUITE(PanelIcons, Releases);

// Width and stride double at high resolution, but the doubled row count is given by itself because
// it is not always twice the single one: the DOS 6 x 8 icon has 20 rows there, not 16.
struct Shape {
  const char* name;
  bool sidebar, refresh;
  u32 width, rows, stride;  // single size
  u32 rows_double;
};

template <class L>
std::vector<std::pair<recomp::Routine, Shape>> shapes() {
  return {{L::copy_sidebar_icon_12x10, {"sidebar 12x10", true, false, 12, 10, 48, 20}},
          {L::copy_panel_icon_12x10, {"panel 12x10", false, true, 12, 10, 272, 20}},
          {L::copy_panel_icon_14x12, {"panel 14x12", false, true, 14, 12, 272, 24}},
          {L::copy_panel_icon_28x10, {"panel 28x10", false, true, 28, 10, 272, 20}}};
}

TYPED_TEST(PanelIcons, EachIconIsCopiedRowByRowAtItsSize) {
  using L = TypeParam;
  auto all = shapes<L>();
  if constexpr (L::is_dos) all.push_back({Dos::copy_panel_icon_6x8, {"panel 6x8", false, false, 6, 8, 272, 20}});
  for (const u8 high : {0, 1}) {
    this->put(L::high_resolution_flag, high);
    for (const auto& [routine, s] : all) {
      SCOPED_TRACE(s.name);
      SCOPED_TRACE(int{high});
      const u32 base = s.sidebar ? TestFixture::sidebar : TestFixture::panel;
      const u32 width = high ? 2 * s.width : s.width;
      const u32 rows = high ? s.rows_double : s.rows;
      const u32 stride = high ? 2 * s.stride : s.stride;
      // Three rows down and five columns in, so there are bytes to check on both sides of every
      // row. In the single-size sidebar this is 3 * 48 + 5 = 149.
      const u32 place = 3 * stride + 5;
      for (u32 i = 0; i < (rows + 4) * stride + 64; ++i) this->set_byte(base + i, 0xAA);
      // Cleared each time, so a 3 afterwards comes from this call and routines that do not ask for
      // a refresh must leave 0.
      this->set_byte(L::panel_refresh_counters, 0);
      this->t.poison_registers();
      this->t.c.eax = TestFixture::icon;
      this->t.c.edi = place;
      const CpuState before = this->t.c;
      this->run(routine);
      this->expect_registers_kept(before, kept::ecx | kept::esi | kept::edi);
      EXPECT_EQ(this->t.c.ecx, 0u);
      EXPECT_EQ(this->t.c.esi, this->image_pixels(TestFixture::icon) + rows * width);
      // The destination ends one whole stride below the start of the last row, not at the last
      // byte written.
      EXPECT_EQ(this->t.c.edi, base + place + rows * stride);
      EXPECT_EQ(this->byte(L::panel_refresh_counters), s.refresh ? 3 : 0);
      // Counts on from row to row without a gap, as the image's rows lie packed. At width 12 the
      // second row starts with byte 12, value 85.
      u32 n = 0;
      for (u32 r = 0; r < rows; ++r) {
        ASSERT_EQ(this->byte(base + place + r * stride - 1), 0xAA) << r;
        for (u32 x = 0; x < width; ++x, ++n)
          ASSERT_EQ(this->byte(base + place + r * stride + x), static_cast<u8>(n * 7 + 1)) << r << " " << x;
        ASSERT_EQ(this->byte(base + place + r * stride + width), 0xAA) << r;
      }
    }
  }
}

TYPED_TEST(PanelIcons, TheStatusBarPictureIsReadAtEveryCall) {
  using L = TypeParam;
  const u32 other = 0x2300000;
  this->t.c.eax = TestFixture::icon;
  this->t.c.edi = 0;
  this->run(L::copy_panel_icon_12x10);
  // Only the pointer changes between the calls, so an address kept from the first call would leave
  // the new picture empty.
  this->put(L::bottom_bar_picture, other);
  this->t.c.eax = TestFixture::icon;
  this->t.c.edi = 0;
  this->run(L::copy_panel_icon_12x10);
  EXPECT_EQ(this->byte(TestFixture::panel), 1);
  EXPECT_EQ(this->byte(other), 1);
  // The last byte of a single-size icon, row 9, column 11, is source byte 9 * 12 + 11 = 119. Its
  // value 834 is cut to 66.
  EXPECT_EQ(this->byte(other + 272 * 9 + 11), static_cast<u8>(119 * 7 + 1));
}

}  // namespace
}  // namespace kolv
