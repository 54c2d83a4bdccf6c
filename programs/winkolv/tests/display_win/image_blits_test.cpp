/*
 * Tests how the display layer clips and blits cached images, switches resolution and sets up and
 * releases its surfaces. The clip test works on a point and a rectangle in guest memory, which the
 * routine rewrites in place. The blit tests seed one image record in the surface table and read
 * the result from the recorded BltFast calls. The mode tests stub the clearing and releasing
 * routines, so that repeated calls show which work is done only once.
 */
#include <vector>

#include "display_fixture.h"
#include "display_win/directx.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::wr32;
namespace kept = recomp::testing::kept_registers;

// The point takes two dwords and the rectangle four, so at 16 bytes apart they do not overlap.
constexpr u32 point = 0x20000000, rect = 0x20000010;

struct ClipCase {
  const char* what;
  u32 high_resolution;
  i32 top, bottom;  // the game's clip rows
  i32 x, y, width, height;
  u32 result;
  i32 left_out, top_out, right_out, bottom_out, x_out, y_out;
};

TEST_F(DisplayTest, ClipBlitRectCutsToTheClipWindowAndTheGameRows) {
  // In low resolution game row r is screen row 2r + 40, so rows 0 to 200 become 40 to 440. A
  // 16-row image at y 430 keeps 440 - 430 = 10 rows. One at y 30 loses its first 10 and moves to y
  // 40. The result is 0 when no row or column is left, but the point and rectangle have been
  // changed even then.
  const ClipCase cases[] = {
      {"low: inside", 0, 0, 200, 100, 100, 16, 16, 1, 0, 0, 16, 16, 100, 100},
      {"low: above row 40", 0, 0, 200, 10, 30, 16, 16, 1, 0, 10, 16, 16, 10, 40},
      {"low: below row 440", 0, 0, 200, 10, 430, 16, 16, 1, 0, 0, 16, 10, 10, 430},
      {"low: wholly below", 0, 0, 200, 10, 440, 16, 16, 0, 0, 0, 16, 0, 10, 440},
      {"high: x 630", 1, 0, 480, 630, 0, 16, 16, 1, 0, 0, 10, 16, 630, 0},
      {"low: x 630", 0, 0, 200, 630, 100, 16, 16, 1, 0, 0, 10, 16, 630, 100},
      {"high: the game's rows", 1, 20, 400, 10, 10, 16, 16, 1, 0, 10, 16, 16, 10, 20},
      {"high: left of the window", 1, 0, 480, 2, 0, 16, 16, 1, 6, 0, 16, 16, 8, 0},
      {"high: all left", 1, 0, 480, -20, 0, 16, 16, 0, 28, 0, 16, 16, 8, 0},
      {"high: all above", 1, 20, 480, 50, 0, 16, 20, 0, 0, 20, 16, 20, 50, 20},
  };
  put(c, L::clip_window_right, 640);
  for (const ClipCase& k : cases) {
    SCOPED_TRACE(k.what);
    put(c, L::display_high_resolution, k.high_resolution);
    // Only the cases at x 2 and x -20 get a window edge at 8. For x 2 the cut is 6 columns, and
    // for x -20 it is 28, past the image's right edge at 16.
    put(c, L::clip_window_left, k.x < 8 ? 8 : 0);
    wr32(c, L::clip_top.address, static_cast<u32>(k.top));
    wr32(c, L::view_height.address, static_cast<u32>(k.bottom));
    wr32(c, point, static_cast<u32>(k.x));
    wr32(c, point + 4, static_cast<u32>(k.y));
    const u32 values[] = {0, 0, static_cast<u32>(k.width), static_cast<u32>(k.height)};
    for (u32 i = 0; i < 4; ++i) wr32(c, rect + 4 * i, values[i]);
    t.poison_registers();
    // Copied after the poisoning, so a callee-saved register that is not restored differs from its
    // marked value.
    const CpuState before = c;
    EXPECT_EQ(call(L::clip_blit_rect, {point, rect}), k.result);
    EXPECT_EQ(static_cast<i32>(rd32(c, rect)), k.left_out);
    EXPECT_EQ(static_cast<i32>(rd32(c, rect + 4)), k.top_out);
    EXPECT_EQ(static_cast<i32>(rd32(c, rect + 8)), k.right_out);
    EXPECT_EQ(static_cast<i32>(rd32(c, rect + 12)), k.bottom_out);
    EXPECT_EQ(static_cast<i32>(rd32(c, point)), k.x_out);
    EXPECT_EQ(static_cast<i32>(rd32(c, point + 4)), k.y_out);
    EXPECT_EQ(c.ebx, before.ebx);
    EXPECT_EQ(c.esi, before.esi);
    EXPECT_EQ(c.edi, before.edi);
    EXPECT_EQ(c.ebp, before.ebp);
  }
}

// The table is indexed by image number, so the record of image 500 is at byte offset 2000. It
// describes a 16 x 8 surface, and the clip area is the full 640 x 480.
class ImageBlits : public DisplayTest {
 public:
  ImageBlits() {
    use_flip_chain();
    put(c, L::display_high_resolution, 1);
    put(c, L::clip_window_right, 640);
    wr32(c, L::view_height.address, 480);
    image_surface = make_surface(16, 8);
    wr32(c, record + image_surface::surface, image_surface);
    wr32(c, record + image_surface::width, 16);
    wr32(c, record + image_surface::height, 8);
    wr32(c, L::image_surface_table + 4 * 500, record);
  }
  static constexpr u32 record = 0x22000000;
  u32 image_surface = 0;
};

TEST_F(ImageBlits, TheKeyedBlitReturnsBltFastsResult) {
  answer(surface, 0x1c, 7);
  EXPECT_EQ(call(L::draw_image_keyed, {630, 20, 500}), 7u);
  const ComCall blit = surface.calls_to(0x1c).at(0);
  EXPECT_EQ(blit.object(), get(c, L::screen_surface));
  // Argument 0 is the object, then come x, y, the source surface, the source rectangle and the
  // flags. 0x11 is the wait flag 0x10 with the source colour key flag 1.
  EXPECT_EQ((std::vector<u32>{blit.argument(1), blit.argument(2), blit.argument(3), blit.argument(5)}),
            (std::vector<u32>{630, 20, image_surface, 0x11}));
  EXPECT_EQ(rd32(c, blit.argument(4) + 8), 10u);  // the clipped right edge
}

TEST_F(ImageBlits, NothingVisibleOrNoScreenSurfaceMeansNoBlit) {
  // x 640 is the first column beyond the window, so the clip leaves nothing to copy.
  EXPECT_EQ(call(L::draw_image_keyed, {640, 20, 500}), 0u);
  put(c, L::screen_surface, 0);
  EXPECT_EQ(call(L::draw_image_keyed, {10, 20, 500}), 0u);
  call(L::draw_image_opaque, {10, 20, 500});
  EXPECT_TRUE(surface.calls_to(0x1c).empty());
}

TEST_F(ImageBlits, TheOpaqueBlitHasNoKeyAndReportsAFailure) {
  call(L::draw_image_opaque, {10, 20, 500});
  EXPECT_EQ(surface.calls_to(0x1c).at(0).argument(5), 0x10u);
  EXPECT_TRUE(hook_calls.empty());
  // A failing HRESULT. The successful draw before it left the hook list empty, so the one text
  // below belongs to this call.
  answer(surface, 0x1c, 0x80004005);
  call(L::draw_image_opaque, {10, 20, 500});
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_opaque_blit_failed}));
}

TEST_F(ImageBlits, TheSecondOpaqueEntryTakesTheImageInEax) {
  // This entry takes the image number in EAX, so the test pushes the arguments and drops the 12
  // bytes itself. The third dword is a decoy: reading the image from the stack would look up slot
  // 0xDEAD instead of 500.
  c.eax = 500;
  recomp::push_arguments(c, {30, 40, 0xDEAD});
  ASSERT_TRUE(t.run(L::draw_image_opaque_from_eax.address));
  c.esp += 12;
  const ComCall blit = surface.calls_to(0x1c).at(0);
  EXPECT_EQ(blit.argument(1), 30u);
  EXPECT_EQ(blit.argument(3), image_surface);
}

TEST_F(ImageBlits, TheFullScreenCopyTakesThePrimary) {
  call(L::blit_full_screen);
  const ComCall blit = surface.calls_to(0x1c).at(0);
  EXPECT_EQ(blit.object(), get(c, L::screen_surface));
  EXPECT_EQ(blit.argument(3), get(c, L::primary_surface));
  EXPECT_EQ(rd32(c, blit.argument(4) + 8), 640u);
  EXPECT_EQ(rd32(c, blit.argument(4) + 12), 480u);
  EXPECT_EQ(blit.argument(5), 0x10u);
}

class DisplayModes : public DisplayTest {
 public:
  DisplayModes() {
    for (const Routine r : {L::report_video_memory, L::clear_display_surfaces, L::release_tile_surfaces,
                            L::release_image_surfaces, L::start_game_timer})
      t.stub(r.address, {.body = {}, .kept = kept::callee_saved});
  }
  std::vector<i32> clip_window() {
    return {get(c, L::clip_window_left), get(c, L::clip_window_top), get(c, L::clip_window_right),
            get(c, L::clip_window_bottom)};
  }
};

// The second call of each pair finds the mode already set and must do nothing, or the steps would
// appear twice. The low-resolution window is 400 rows high, from 40 to 440: the 200 game rows
// doubled.
TEST_F(DisplayModes, ASwitchReleasesTheModesSurfacesOnce) {
  put(c, L::display_high_resolution, 0);
  const std::vector<u32> steps = {L::report_video_memory.address, L::clear_display_surfaces.address,
                                  L::release_tile_surfaces.address, L::release_image_surfaces.address};
  call(L::select_high_resolution_display);
  call(L::select_high_resolution_display);
  EXPECT_EQ(called(), steps);
  EXPECT_EQ(get(c, L::display_high_resolution), 1u);
  EXPECT_EQ(clip_window(), (std::vector<i32>{0, 0, 640, 480}));
  EXPECT_EQ(c.eax, 0u);

  t.forget_calls();
  call(L::select_low_resolution_display);
  call(L::select_low_resolution_display);
  EXPECT_EQ(called(), steps);
  EXPECT_EQ(get(c, L::display_high_resolution), 0u);
  EXPECT_EQ(clip_window(), (std::vector<i32>{0, 40, 640, 440}));
}

// The state starts as the opposite of what is expected, so each zero afterwards must have been
// written. The slots checked are the last of each table, 7556 and 479, which shows that the
// clearing reaches the end.
TEST_F(DisplayModes, TheLayerStartsOnceInLowResolution) {
  put(c, L::display_high_resolution, 1);
  put(c, L::display_suspended, 1);
  put(c, L::surfaces_released, 1);
  wr32(c, L::image_surface_table + 4 * 7556, 5);  // the scratch slot is cleared too
  wr32(c, L::tile_surface_table + 4 * 479, 6);
  call(L::init_display_layer);
  EXPECT_EQ(get(c, L::display_layer_ready), 1u);
  EXPECT_EQ(get(c, L::display_suspended) | get(c, L::surfaces_released), 0u);
  EXPECT_EQ(rd32(c, L::image_surface_table + 4 * 7556), 0u);
  EXPECT_EQ(rd32(c, L::tile_surface_table + 4 * 479), 0u);
  EXPECT_EQ(get(c, L::display_high_resolution), 0u);
  EXPECT_EQ(allocated.size(), 1u);
  EXPECT_EQ(get(c, L::frame_buffer), allocated[0]);
  // Both pointers start at the same single block.
  EXPECT_EQ(get(c, L::frame_buffer_copy), allocated[0]);
  EXPECT_EQ(called().front(), L::start_game_timer.address);

  // A mark in the table shows that a second start returns before it clears anything.
  wr32(c, L::tile_surface_table, 6);
  t.forget_calls();
  EXPECT_EQ(call(L::init_display_layer), 0u);
  EXPECT_EQ(rd32(c, L::tile_surface_table), 6u);
  EXPECT_TRUE(called().empty());
}

TEST_F(DisplayTest, TheFrameBufferIsAllocatedOnce) {
  call(L::allocate_frame_buffer);
  call(L::allocate_frame_buffer);
  ASSERT_EQ(allocated.size(), 1u);
  EXPECT_EQ(get(c, L::frame_buffer), allocated[0]);
}

// An empty table needs no calls. Then three slots are filled, one with a record that has no
// surface: its block is freed without a Release, which is the method at offset 8. Release and free
// follow the order of the slots, and the loop stops at 7555, so the scratch slot keeps its value.
TEST_F(DisplayTest, ReleasingImageSurfacesEmptiesEverySlot) {
  call(L::release_image_surfaces);
  EXPECT_TRUE(called().empty());

  const u32 first = make_surface(4, 4), last = make_surface(4, 4);
  const u32 records[] = {0x22000000, 0x22000010, 0x22000020};
  wr32(c, records[0], first);
  wr32(c, records[2], last);  // records[1] has no surface
  wr32(c, L::image_surface_table + 4 * 3, records[0]);
  wr32(c, L::image_surface_table + 4 * 100, records[1]);
  wr32(c, L::image_surface_table + 4 * 7555, records[2]);
  put(c, L::scratch_image_slot, 0x22000030);
  call(L::release_image_surfaces);
  std::vector<u32> released;
  for (const ComCall& call : surface.calls_to(8)) released.push_back(call.object());
  EXPECT_EQ(released, (std::vector<u32>{first, last}));
  EXPECT_EQ(freed, (std::vector<u32>{records[0], records[1], records[2]}));
  for (const u32 slot : {3u, 100u, 7555u}) EXPECT_EQ(rd32(c, L::image_surface_table + 4 * slot), 0u);
  EXPECT_EQ(get(c, L::scratch_image_slot), 0x22000030u);
}

}  // namespace
}  // namespace kolv::testing
