/*
 * Checks how a pointer position on the minimap becomes a map point and then a view position, for
 * the DOS and Windows releases. One helper sets up the same small map for both, and each fixture
 * places the pointer, runs a routine and reads the result from memory or registers. The centring
 * routines set a scroll target, with 0xFFFF standing for no scroll under way, while the fixed DOS
 * minimap moves the camera directly.
 */
#include "core_services/minimap.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

// A 43 x 52 minimap picture of a map of 43 x 52 tiles of 32 pixels, so that
// one picture pixel is 32 map pixels.
template <class L>
void minimap_of_a_small_map(ReleaseHarness<L>& h, bool high_resolution) {
  // The order is height, top, width, left: the low-resolution box starts at (274, 146) and is 43
  // wide and 52 high.
  const u32 box[] = {52, 146, 43, 274};
  const u32 high_box[] = {104, 292, 86, 548};
  for (u32 k = 0; k < 4; ++k) h.set_dword(L::minimap_box + 4 * k, high_resolution ? high_box[k] : box[k]);
  h.put(L::minimap_width, 43);
  h.put(L::minimap_height, 52);
  h.put(L::map_pixel_width, 43 * 32);
  h.put(L::map_pixel_height, 52 * 32);
  h.put(L::high_resolution_flag, high_resolution);
  h.put(L::screen_height, 480);
  h.put(L::scroll_target_x, 0xFFFF);
  h.put(L::minimap_click_gate, 1);
}

class MinimapDos : public ReleaseHarness<Dos> {
 protected:
  MinimapDos() {
    stub(Dos::view_move_hook);
    minimap_of_a_small_map(*this, false);
  }
  void click(u16 x, u16 y) {
    put(Dos::mouse_x, x);
    put(Dos::mouse_y, y);
    run(Dos::center_view_on_minimap_point_dos);
  }
  // The key byte is found through the block offset, so the offset must be set before this is
  // called.
  void shift(bool held) { set_byte(Dos::keyboard_left_shift + get(Dos::keyboard_block_offset), held); }
};

TEST_F(MinimapDos, TheBoxTakesThePictureAndItsFarEdges) {
  struct Case {
    u16 x, y;
    bool taken;
  };
  // The box includes its far edges: 274 + 43 = 317 and 146 + 52 = 198 are taken, one more is not.
  const Case cases[] = {{274, 146, true}, {317, 198, true}, {273, 150, false},
                        {318, 150, false}, {280, 145, false}, {280, 199, false}};
  for (const Case& k : cases) {
    put(Dos::scroll_target_x, 0xFFFF);
    put(Dos::drag_clear_flag, 1);
    click(k.x, k.y);
    EXPECT_EQ(get(Dos::scroll_target_x) != 0xFFFF, k.taken) << k.x << "," << k.y;
    EXPECT_EQ(get(Dos::drag_clear_flag), 0);
  }
}

TEST_F(MinimapDos, AClickScrollsToThePointAndEndsFollowing) {
  put(Dos::camera_x, 500);
  put(Dos::camera_y, 600);
  put(Dos::tracked_object_id, 3);
  click(274 + 10, 146 + 20);  // map (320, 640)
  // 10 * 1376 / 43 = 320 and 20 * 1664 / 52 = 640; the offsets then turn the point into the view's
  // target.
  EXPECT_EQ(get(Dos::scroll_target_x), 320 - 112);
  EXPECT_EQ(get(Dos::scroll_target_y), 640 + 32);
  EXPECT_EQ(get(Dos::scroll_start_x), 500);
  EXPECT_EQ(get(Dos::scroll_start_y), 600);
  EXPECT_EQ(get(Dos::minimap_refresh_flag), 1);
  EXPECT_EQ(get(Dos::tracked_object_id), 0);
  EXPECT_EQ(calls(), std::vector<u32>{Dos::view_move_hook.address});
  for (u32 mark = 0; mark < 5; ++mark) EXPECT_EQ(byte(Dos::frame_marks + mark), 1) << mark;

  // A scroll under way keeps its start; the target is rounded to 4 unless
  // fine.
  put(Dos::camera_x, 0);
  put(Dos::map_pixel_width, 43 * 33);
  click(274 + 1, 146 + 20);  // x = 33
  // 33 - 112 is -79, or 0xFFB1 in 16 bits; dropping the low two bits gives 0xFFB0. The start stays
  // 500 although the camera is now at 0.
  EXPECT_EQ(get(Dos::scroll_target_x), 0xFFB0);
  EXPECT_EQ(get(Dos::scroll_start_x), 500);
  put(Dos::fine_scroll_flag, 1);
  click(274 + 1, 146 + 20);
  EXPECT_EQ(get(Dos::scroll_target_x), 0xFFB1);
}

TEST_F(MinimapDos, HighResolutionPlacesThePointDifferently) {
  minimap_of_a_small_map(*this, true);
  // The picture is twice as large, so two of its pixels span 32 map pixels: 20 * 1376 / 86 is
  // again 320.
  put(Dos::minimap_width, 86);
  put(Dos::minimap_height, 104);
  click(548 + 20, 292 + 40);  // map (320, 640)
  EXPECT_EQ(get(Dos::scroll_target_x), 320 - 272);
  EXPECT_EQ(get(Dos::scroll_target_y), 640 - 60);
}

TEST_F(MinimapDos, RefusedClicks) {
  // Shift: nothing at all, not even the drag flag.
  put(Dos::keyboard_block_offset, 0x40);
  shift(true);
  put(Dos::drag_clear_flag, 1);
  click(280, 150);
  EXPECT_EQ(get(Dos::drag_clear_flag), 1);
  EXPECT_EQ(get(Dos::scroll_target_x), 0xFFFF);
  EXPECT_EQ(byte(Dos::frame_marks), 0);
  shift(false);
  // The lock clears the drag flag only.
  put(Dos::map_input_lock, 1);
  click(280, 150);
  EXPECT_EQ(get(Dos::drag_clear_flag), 0);
  EXPECT_EQ(byte(Dos::frame_marks), 0);
  put(Dos::map_input_lock, 0);
  // The gates after the frame marks.
  struct Case {
    u8 gate, drag, panel;
  };
  // Each case closes one gate at a point inside the box, so the refusal comes from that gate
  // alone.
  for (const Case& k : {Case{0, 0, 0}, Case{1, 1, 0}, Case{1, 0, 1}}) {
    put(Dos::minimap_click_gate, k.gate);
    put(Dos::drag_active, k.drag);
    put(Dos::panel_pointer_mode, k.panel);
    put(Dos::drag_clear_flag, 1);
    click(280, 150);
    EXPECT_EQ(get(Dos::drag_clear_flag), 0);
    EXPECT_EQ(get(Dos::scroll_target_x), 0xFFFF);
    EXPECT_EQ(byte(Dos::frame_marks + 4), 1);
  }
  EXPECT_TRUE(calls().empty());
}

TEST_F(MinimapDos, TheFixedMinimapSetsTheCameraAtOnce) {
  put(Dos::map_tile_columns, 86);
  put(Dos::map_tile_rows, 105);
  put(Dos::scroll_target_x, 900);
  put(Dos::mouse_x, 17 + 10);
  put(Dos::mouse_y, 17 + 20);
  run(Dos::jump_view_to_minimap_point_dos);
  EXPECT_EQ(get(Dos::map_pixel_width), 1376);
  EXPECT_EQ(get(Dos::map_pixel_height), 1664);  // 1680 rounded down to 32
  EXPECT_EQ(get(Dos::camera_x), 160);           // 320 - 160
  EXPECT_EQ(get(Dos::camera_y), 544);           // 640 - 92, to 16
  // A pending scroll target is left alone, since this routine writes the camera itself.
  EXPECT_EQ(get(Dos::scroll_target_x), 900);
  EXPECT_EQ(get(Dos::minimap_refresh_flag), 1);
  // Not clamped: the box's left edge gives a camera below 0.
  put(Dos::minimap_refresh_flag, 0);
  put(Dos::mouse_x, 17);
  run(Dos::jump_view_to_minimap_point_dos);
  // 0 - 160 is -160, which is 0xFF60 in 16 bits.
  EXPECT_EQ(get(Dos::camera_x), 0xFF60);
  // While the minimap is being refreshed nothing moves.
  put(Dos::mouse_x, 17 + 10);
  // The jump before this set the refresh flag, which blocks this one; the drag flag is cleared
  // even so.
  put(Dos::drag_clear_flag, 1);
  run(Dos::jump_view_to_minimap_point_dos);
  EXPECT_EQ(get(Dos::camera_x), 0xFF60);
  EXPECT_EQ(get(Dos::drag_clear_flag), 0);
  EXPECT_EQ(calls_of(Dos::view_move_hook).size(), 2u);
}

class MinimapWin : public ReleaseHarness<Win> {
 protected:
  MinimapWin() {
    minimap_of_a_small_map(*this, false);
    put(Win::minimap_left, 2);  // counted from x = 272
    put(Win::minimap_top, 146);
  }
  // The 86 x 104 picture of the same map at 640 x 480, placed 4 right of 544.
  void high_resolution() {
    minimap_of_a_small_map(*this, true);
    put(Win::minimap_width, 86);
    put(Win::minimap_height, 104);
    put(Win::minimap_left, 4);
    put(Win::minimap_top, 292);
  }
  // True when the routine accepts the point, which it reports by a clear carry flag. The registers
  // are poisoned first so that a change to ecx or edx would show.
  bool map_point(u16 x, u16 y) {
    put(Win::mouse_x, x);
    put(Win::mouse_y, y);
    t.poison_registers();
    const CpuState before = t.c;
    run(Win::minimap_point_to_map);
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.edx, before.edx);
    return !t.c.cf;
  }
};

TEST_F(MinimapWin, PointerToMapPoint) {
  EXPECT_TRUE(map_point(274 + 10, 146 + 20));
  EXPECT_EQ(t.c.eax, 320u);
  EXPECT_EQ(t.c.ebx, 640u);
  EXPECT_EQ(t.c.esi, 640u);
  EXPECT_TRUE(map_point(274, 146));
  EXPECT_EQ(t.c.eax, 0u);
  // The picture's right and bottom edges give the map's size: refused.
  EXPECT_FALSE(map_point(274 + 43, 150));
  EXPECT_FALSE(map_point(280, 146 + 52));
  EXPECT_TRUE(map_point(274 + 42, 146 + 51));
  EXPECT_FALSE(map_point(273, 150));
  EXPECT_FALSE(map_point(280, 145));
  // The picture's position counts from 544 at high resolution.
  high_resolution();
  EXPECT_TRUE(map_point(548 + 43, 292 + 52));
  // The middle of the larger picture gives the middle of the map: 688 and 832.
  EXPECT_EQ(t.c.eax, 43u * 43 * 32 / 86);
  EXPECT_EQ(t.c.ebx, 52u * 52 * 32 / 104);
}

TEST_F(MinimapWin, CentringScrollsToTheClickedPoint) {
  put(Win::tracked_object_id, 3);
  put(Win::camera_x, 12);
  put(Win::mouse_x, 274 + 10);
  put(Win::mouse_y, 146 + 20);
  run(Win::center_view_on_minimap_point);
  EXPECT_EQ(get(Win::scroll_target_x), 320 - 112);
  EXPECT_EQ(get(Win::scroll_target_y), 640 - 92);
  EXPECT_EQ(get(Win::scroll_start_x), 12);
  EXPECT_EQ(get(Win::tracked_object_id), 0);
  EXPECT_EQ(get(Win::minimap_refresh_flag), 1);

  // The set-up also puts the scroll target back to 0xFFFF.
  high_resolution();
  put(Win::mouse_x, 548 + 20);
  put(Win::mouse_y, 292 + 40);
  run(Win::center_view_on_minimap_point);
  EXPECT_EQ(get(Win::scroll_target_x), 320 - 272);
  EXPECT_EQ(get(Win::scroll_target_y), 640 - 224);

  // Off the minimap, or with the block byte set: no change.
  for (u8 block : {0, 1}) {
    put(Win::minimap_click_block, block);
    put(Win::scroll_target_x, 0xFFFF);
    put(Win::minimap_refresh_flag, 0);
    // With the block byte set the pointer is on a valid point, so only that byte can stop the
    // scroll; x = 100 is left of the picture.
    put(Win::mouse_x, block ? 548 + 20 : 100);
    run(Win::center_view_on_minimap_point);
    EXPECT_EQ(get(Win::scroll_target_x), 0xFFFF);
    EXPECT_EQ(get(Win::minimap_refresh_flag), 0);
  }
}

}  // namespace
}  // namespace kolv::testing
