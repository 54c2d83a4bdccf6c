// The 2D picture for the window and the script: the primary surface through
// the palette in use, a 16-bit primary straight from guest memory, the still
// picture of DrawDibDraw, the movie band and the captured RGB picture.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "guest_harness.h"
#include "host/ddraw/directdraw.h"
#include "host/machine_state.h"
#include "host/video/frame_building.h"
#include "child_process.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// A primary of the size and depth, its pixels set by `pixel(x, y)`.
u32 make_primary(testing::GuestHarness& t, u32 width, u32 height, u32 bits, u32 (*pixel)(u32, u32)) {
  t.machine.directdraw.display_bits_per_pixel = bits;
  const u32 object = create_surface(t.c, width, height);
  const SurfaceRecord& s = t.machine.directdraw.surfaces.at(object);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      const u32 at = s.pixels + (y * width + x) * s.bytes_per_pixel;
      if (bits == 8)
        wr8(t.c, at, pixel(x, y));
      else
        wr16(t.c, at, pixel(x, y));
    }
  t.machine.directdraw.primary = object;
  return object;
}

u32 diagonal(u32 x, u32 y) { return (x + y) & 0xFF; }

TEST(Frame2d, NoPrimaryNoFrame) {
  testing::GuestHarness t;
  EXPECT_FALSE(build_2d_frame(t.c));
  EXPECT_FALSE(capture_screen_rgb(t.c));
  t.machine.directdraw.primary = 0x12340;  // not a known surface
  EXPECT_FALSE(build_2d_frame(t.c));
}

TEST(Frame2d, AnEightBitPrimaryGoesThroughThePaletteInUse) {
  testing::GuestHarness t;
  make_primary(t, 4, 2, 8, diagonal);
  // Without a palette: grey levels.
  std::optional<Frame2d> frame = build_2d_frame(t.c);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pitch, 8u);
  EXPECT_EQ(frame->width, 4u);
  EXPECT_EQ(frame->height, 2u);
  EXPECT_EQ(frame->pixels[3], pack_rgb565(3, 3, 3));
  EXPECT_EQ(frame->pixels[4 + 3], pack_rgb565(4, 4, 4));

  PaletteColours palette{};
  palette[4] = {0xFF, 0x80, 0x08};
  t.machine.directdraw.palettes[0x5550] = palette;
  t.machine.directdraw.palette_in_use = 0x5550;
  frame = build_2d_frame(t.c);
  EXPECT_EQ(frame->pixels[4 + 3], 0xFC01);  // 11111 100000 00001
  EXPECT_EQ(frame->pixels[0], 0);

  // A palette object that isn't known counts as none.
  t.machine.directdraw.palette_in_use = 0x6660;
  EXPECT_EQ(build_2d_frame(t.c)->pixels[4 + 3], pack_rgb565(4, 4, 4));
}

TEST(Frame2d, ASixteenBitPrimaryIsShownFromGuestMemory) {
  testing::GuestHarness t;
  const u32 primary = make_primary(t, 3, 2, 16, [](u32 x, u32 y) { return 0x1000 * y + x; });
  const std::optional<Frame2d> frame = build_2d_frame(t.c);
  ASSERT_TRUE(frame);
  EXPECT_EQ(reinterpret_cast<const u8*>(frame->pixels), t.c.memory + t.machine.directdraw.surfaces.at(primary).pixels);
  EXPECT_EQ(frame->pitch, 6u);
  EXPECT_EQ(frame->pixels[3 + 2], 0x1002);
  EXPECT_TRUE(t.machine.directdraw.frame_buffer.empty());

  const std::optional<RgbFrame> rgb = capture_screen_rgb(t.c);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->width, 3u);
  EXPECT_EQ(rgb->height, 2u);
  // 0x1002: red 2, green 0, blue 2 of 31.
  EXPECT_EQ(std::vector<u8>(rgb->pixels.begin() + 15, rgb->pixels.end()), (std::vector<u8>{16, 0, 16}));
}

TEST(Frame2d, TheStillPictureComesFirst) {
  testing::GuestHarness t;
  make_primary(t, 640, 480, 8, diagonal);
  std::vector<u16> still(640 * 480, 0xF800);
  t.machine.directdraw.video_frame = still;
  const std::optional<Frame2d> frame = build_2d_frame(t.c);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels, t.machine.directdraw.video_frame->data());
  const std::optional<RgbFrame> rgb = capture_screen_rgb(t.c);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->pixels[0], 255);
  EXPECT_EQ(rgb->pixels[1], 0);
}

TEST(Frame2d, CapturedEightBitPicturesCarryThePalettesColours) {
  testing::GuestHarness t;
  make_primary(t, 2, 1, 8, [](u32 x, u32) { return x * 200; });
  PaletteColours palette{};
  palette[200] = {1, 2, 3};
  t.machine.directdraw.palettes[0x5550] = palette;
  t.machine.directdraw.palette_in_use = 0x5550;
  const std::optional<RgbFrame> rgb = capture_screen_rgb(t.c);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->pixels, (std::vector<u8>{0, 0, 0, 1, 2, 3}));
  EXPECT_FALSE(capture_wide_frame(t.c));
}

TEST(Frame2d, ADibDrawCountsAFrame) {
  testing::GuestHarness t;
  const u32 header = 0x100000;
  wr32(t.c, header, 40);
  wr32(t.c, header + 4, 1);
  wr32(t.c, header + 8, 1);
  wr16(t.c, header + 14, 24);
  t.machine.directdraw.text_screen = 0x123000;
  EXPECT_TRUE(draw_dib_frame(t.c, header, 0));
  EXPECT_EQ(t.machine.directdraw.flip_counter, 1u);
  EXPECT_FALSE(t.machine.directdraw.text_screen);
  wr16(t.c, header + 14, 16);
  EXPECT_FALSE(draw_dib_frame(t.c, header, 0));
  EXPECT_EQ(t.machine.directdraw.flip_counter, 1u);
}

// A movie file held open by the game, as the guest file table holds it.
struct MovieOpen {
  testing::TempFolder folder;
  void open_in(MachineState& m, const char* name) {
    const fs::path path = folder.path / name;
    const int descriptor = ::open(path.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(descriptor, 0);
    m.file_table.emplace(0x44 + 4 * static_cast<u32>(m.file_table.size()), HostFile(descriptor));
  }
};

TEST(MovieBand, TheThinnerBlackBorderOfAMoviePicture) {
  struct Case {
    const char* name;
    u32 top_black, bottom_black;  // rows of black above and below the picture
    std::optional<u32> rows;
  };
  const Case cases[] = {
      {"60 above, 40 below", 60, 40, 40},
      {"40 above, 60 below", 40, 60, 40},
      {"no border", 0, 0, 0},
      {"nothing in the top half", 240, 0, 0xFFFFFFFFu},
      {"nothing in the bottom half", 10, 240, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GuestHarness t;
    MovieOpen movie;
    movie.open_in(t.machine, "INTRO.JV");
    static u32 top, bottom;
    top = c.top_black;
    bottom = c.bottom_black;
    make_primary(t, 640, 480, 8, [](u32 x, u32 y) { return (y >= top && y < 480 - bottom && x == 7) ? 9u : 0u; });
    EXPECT_EQ(movie_border_rows(t.c), c.rows);
  }
}

TEST(MovieBand, OnlyWhileAMovieFileIsOpen) {
  testing::GuestHarness t;
  make_primary(t, 640, 480, 8, [](u32, u32 y) { return y >= 60 ? 5u : 0u; });
  MovieOpen files;
  EXPECT_FALSE(movie_border_rows(t.c));
  files.open_in(t.machine, "KOLV.DAT");
  EXPECT_FALSE(movie_border_rows(t.c));
  files.open_in(t.machine, "intro.jv");
  EXPECT_EQ(movie_border_rows(t.c), 0u);  // the picture reaches the bottom

  // A palette whose colour 5 is black hides the picture.
  PaletteColours black{};
  t.machine.directdraw.palettes[0x5550] = black;
  t.machine.directdraw.palette_in_use = 0x5550;
  EXPECT_EQ(movie_border_rows(t.c), 0xFFFFFFFFu);

  // A still picture, the DOS release, or a primary that isn't 8-bit: no band.
  t.machine.directdraw.video_frame.emplace(640 * 480);
  EXPECT_FALSE(movie_border_rows(t.c));
  t.machine.directdraw.video_frame.reset();
  t.machine.dos_release_running = true;
  EXPECT_FALSE(movie_border_rows(t.c));
  t.machine.dos_release_running = false;
  make_primary(t, 640, 480, 16, diagonal);
  EXPECT_FALSE(movie_border_rows(t.c));
}

}  // namespace
}  // namespace recomp
