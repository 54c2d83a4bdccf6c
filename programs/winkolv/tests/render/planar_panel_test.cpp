#include <vector>

#include "render/planar_panel.h"
#include "render_fixture.h"

namespace kolv {
namespace {

// The DOS release's two-button panel with its picture and button images
// numbered by their own offsets.
class PlanarPanel : public RenderHarness<Dos> {
 public:
  static u8 panel_byte(u32 i) { return static_cast<u8>(i * 7 + i / 256); }
  PlanarPanel() {
    for (u32 i = 0; i < 8848; ++i) set_byte(Dos::two_button_panel + i, panel_byte(i));
  }
  // The slot's 14 rows of 38 bytes hold image `image`'s rows.
  void expect_slot(u32 slot, u32 image) {
    for (u32 r = 0; r < 14; ++r)
      for (u32 x = 0; x < 38; ++x)
        ASSERT_EQ(byte(Dos::two_button_panel + slot + 112 * r + x), panel_byte(image + 38 * r + x)) << r << " " << x;
  }
};

TEST_F(PlanarPanel, TheButtonStatesFillBothSlots) {
  struct Case {
    recomp::Routine routine;
    u32 left, right;
  };
  const Case cases[] = {{Dos::draw_panel_right_button_down, 7252, 7784},
                        {Dos::draw_panel_left_button_down, 8316, 6720},
                        {Dos::draw_panel_buttons_up, 7252, 6720}};
  for (const Case& k : cases) {
    run(k.routine);
    expect_slot(4600, k.left);
    expect_slot(4658, k.right);
    // The columns between and around the slots keep the picture.
    EXPECT_EQ(byte(Dos::two_button_panel + 4600 - 1), panel_byte(4599));
    EXPECT_EQ(byte(Dos::two_button_panel + 4600 + 38), panel_byte(4638));
    EXPECT_EQ(byte(Dos::two_button_panel + 4658 + 38), panel_byte(4696));
  }
}

TEST_F(PlanarPanel, AButtonCopyStepsItsRows) {
  t.c.esi = Dos::two_button_panel + 6720;
  t.c.edi = scratch;
  t.c.ecx = 3;
  run(Dos::copy_button_image);
  EXPECT_EQ(t.c.esi, Dos::two_button_panel + 6720 + 3 * 38);
  EXPECT_EQ(t.c.edi, scratch + 3 * 112);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(byte(scratch + 2 * 112 + 37), panel_byte(6720 + 2 * 38 + 37));
}

TEST_F(PlanarPanel, ThePageGetsThePicturePlaneByPlane) {
  // An ordinary guest buffer as the page: each word store shows there
  // directly, and the port writes are recorded.
  t.c.esi = Dos::two_button_panel;
  t.c.edi = scratch;
  t.c.ecx = 60;
  run(Dos::copy_panel_to_planar_page);
  EXPECT_EQ(t.c.esi, Dos::two_button_panel + 60 * 112);
  EXPECT_EQ(t.c.edi, scratch + 5764 + 60 * 82);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.edx, 0x3C5u);
  // The last word stored: pixels 107 and 111 of the last row.
  EXPECT_EQ(recomp::al(t.c), panel_byte(59 * 112 + 107));
  EXPECT_EQ(recomp::ah(t.c), panel_byte(59 * 112 + 111));
  const auto& ports = t.ports();
  ASSERT_EQ(ports.size(), 1u + 60 * 4);
  EXPECT_EQ(ports[0], (recomp::testing::PortAccess{0x3C4, 1, true, 2}));
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(ports[1 + k], (recomp::testing::PortAccess{0x3C5, 1, true, 1u << (k % 4)}));
  // The last plane's stores are what the buffer keeps: pixel 4k + 3.
  for (u32 row : {0u, 59u})
    for (u32 k = 0; k < 28; ++k)
      ASSERT_EQ(byte(scratch + 5764 + 82 * row + k), panel_byte(112 * row + 4 * k + 3)) << row << " " << k;
}

TEST_F(PlanarPanel, ShowingThePanelFillsBothPagesThroughTheVideoWindow) {
  stub(Dos::set_up_planar_screen, keeping(kept::all));
  put(Dos::visible_page_segment, u16{0xA000});
  put(Dos::hidden_page_address, 0xA4020u);
  auto& vga = t.machine.vga;
  vga.mode = 0x13;
  vga.sequencer.set(4, 0x06);  // unchained
  vga.planar_window_active = true;
  vga.planes.assign(4 * 65536, 0);
  t.poison_registers();
  const CpuState before = t.c;
  run(Dos::show_two_button_panel);
  expect_registers_kept(before);
  EXPECT_EQ(calls_of(Dos::set_up_planar_screen).size(), 1u);
  // Each page: one map-mask select and four plane masks per row.
  EXPECT_EQ(t.ports().size(), 2u * (1 + 60 * 4));
  for (const u32 page : {0u, 0x4020u})
    for (u32 row = 0; row < 60; ++row)
      for (u32 x = 0; x < 112; ++x)
        ASSERT_EQ(vga.planes[(x % 4) * 65536 + page + 5764 + 82 * row + x / 4], panel_byte(112 * row + x))
            << page << " " << row << " " << x;
  EXPECT_EQ(vga.sequencer.value[2], 8);
}

}  // namespace
}  // namespace kolv
