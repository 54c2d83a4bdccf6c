// The OpenGL presenter on Mesa's software rasteriser, through EGL without a
// window: the window read back is compared with the frame the processor path
// shows on the SDL3 stand-in (letterbox), with the band of a movie, and with
// the overlay on top.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guest_harness.h"
#include "host/gl/gl_functions.h"
#include "host/gl/presenter.h"
#include "host/machine_state.h"
#include "host/video/frame_building.h"
#include "host/video/presentation.h"
#include "scoped_environment.h"
#include "video_test_support.h"

#ifdef KOLV_HAVE_EGL
#include "egl_context.h"
#endif

namespace recomp {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// A picture of 4 x 4 blocks in many colours, so that no two ways of picking
// the nearest texel can differ inside a block.
std::vector<u16> block_picture() {
  std::vector<u16> picture(640 * 480);
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) {
      const u32 block = (y / 4) * 160 + x / 4;
      picture[y * 640 + x] = static_cast<u16>(block * 2654435761u >> 16);
    }
  return picture;
}

// The frame the processor path shows on the stand-in in a window of w x h.
std::vector<u32> processor_frame(int w, int h, const std::vector<u16>& picture) {
  testing::StandinSdl sdl;
  testing::ScopedEnvironment environment;
  environment.set("RECOMP_GLIDE", "cpu");
  testing::GuestHarness t;
  t.machine.video = create_game_window_on(sdl.library, "Kolv", {});
  sdl.set_window_size(w, h);
  t.machine.directdraw.video_frame = picture;
  present_and_pump_events(t.c);
  int shown_w, shown_h;
  return sdl.shown(shown_w, shown_h);
}

// Within 1 in each component: drivers widen 5-6-5 by rounding or by
// repeating the top bits, which differ by at most that.
bool close(u32 a, u32 b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 1) return false;
  return true;
}

u32 rgb_at(const RgbFrame& frame, int x, int y) {
  const u8* p = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)) * 3];
  return 0xFF000000u | u32{p[0]} << 16 | u32{p[1]} << 8 | p[2];
}

#ifdef KOLV_HAVE_EGL

int window_width = 0, window_height = 0;
bool window_size(sdl3::Window*, int* w, int* h) {
  *w = window_width;
  *h = window_height;
  return true;
}
bool flush(sdl3::Renderer*) { return true; }

// An OpenGL 3.3 core context on a pbuffer the size of the window.
struct EglWindow {
  testing::EglContext egl;
  EGLSurface surface = EGL_NO_SURFACE;

  bool open() { return egl.open() && resize(1280, 960); }
  bool resize(int w, int h) {
    window_width = w;
    window_height = h;
    if (w <= 0 || h <= 0) return true;  // a minimised window keeps its old buffer
    return egl.make_current(surface, w, h);
  }
  ~EglWindow() { egl.close(surface); }
};

// The presenter in a window record of its own, with nearest-texel textures
// so that its pictures compare pixel for pixel.
struct PresenterTest : ::testing::Test {
  EglWindow egl;
  HostVideo v;
  sdl3::Surface overlay{};
  std::vector<u8> overlay_pixels = std::vector<u8>(1920 * 1440 * 4, 0);
  int dummy_window = 0;

  void SetUp() override {
    if (!egl.open()) GTEST_SKIP() << "no EGL display can be made here (Mesa's surfaceless EGL is needed)";
    std::optional<GlFunctions> gl = load_gl_functions(reinterpret_cast<GlProcLoader>(&eglGetProcAddress));
    ASSERT_TRUE(gl);
    v.gl = std::make_shared<const GlFunctions>(*gl);
    PresenterBuild built = build_presenter_program(*v.gl);
    ASSERT_TRUE(built.program) << built.log;
    v.program = built.program->program;
    v.turn_location = built.program->turn_location;
    v.key_location = built.program->key_location;
    v.vertex_array = built.program->vertex_array;
    v.picture_texture = create_picture_texture(*v.gl, gl::nearest);
    v.overlay_texture = create_picture_texture(*v.gl, gl::nearest);
    overlay.w = 1920;
    overlay.h = 1440;
    overlay.pitch = 1920 * 4;
    overlay.pixels = overlay_pixels.data();
    v.overlay_surface = &overlay;
    v.window = reinterpret_cast<sdl3::Window*>(&dummy_window);
    v.sdl.get_window_size_in_pixels = window_size;
    v.sdl.flush_renderer = flush;
    v.mode = PresentMode::gl;
  }

  RgbFrame draw(const std::vector<u16>& picture, bool overlay_on = false) {
    const FrameSource source{.kind = FrameSource::Kind::pixels, .width = 640, .height = 480, .format = gl::rgb,
                             .type = gl::unsigned_short_5_6_5, .pixels = picture.data()};
    EXPECT_TRUE(draw_gl_frame(v, source, overlay_on));
    std::optional<RgbFrame> frame = read_gl_window_picture(v);
    EXPECT_TRUE(frame);
    return frame ? *frame : RgbFrame{};
  }
};

TEST_F(PresenterTest, TheLetterboxMatchesTheProcessorPath) {
  const std::vector<u16> picture = block_picture();
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 960}, {1920, 1080}, {1280, 1024}, {640, 480}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    ASSERT_TRUE(egl.resize(w, h));
    const RgbFrame shown = draw(picture);
    ASSERT_EQ(shown.width, static_cast<u32>(w));
    ASSERT_EQ(shown.height, static_cast<u32>(h));
    const std::vector<u32> expected = processor_frame(w, h, picture);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differing += !close(rgb_at(shown, x, y), expected[static_cast<std::size_t>(y) * w + x]);
    EXPECT_EQ(differing, 0);
  }
  // The bars of the edge cases: 240 pixels left and right of 1440 x 1080,
  // 32 above and below 1280 x 960.
  ASSERT_TRUE(egl.resize(1920, 1080));
  RgbFrame shown = draw(picture);
  EXPECT_EQ(rgb_at(shown, 239, 500), 0xFF000000u);
  EXPECT_NE(rgb_at(shown, 240, 500), 0xFF000000u);
  EXPECT_EQ(rgb_at(shown, 1680, 500), 0xFF000000u);
  ASSERT_TRUE(egl.resize(1280, 1024));
  shown = draw(picture);
  EXPECT_EQ(rgb_at(shown, 600, 31), 0xFF000000u);
  EXPECT_EQ(rgb_at(shown, 600, 992), 0xFF000000u);
}

TEST_F(PresenterTest, AMovieBandFillsTheWindow) {
  const std::vector<u16> picture = block_picture();
  v.mode = PresentMode::gl_cropped;
  v.crop_top = 60;
  v.crop_height = 360;
  const RgbFrame shown = draw(picture);
  const RgbFrame reference = rgb_frame_from_565(picture, 640, 480, 640);
  const auto source = [&](int x, int y) { return rgb_at(reference, x, y); };
  for (int y = 0; y < 960; y += 7) {
    for (int x = 0; x < 1280; x += 5) {
      SCOPED_TRACE(::testing::Message() << x << ", " << y);
      const u32 pixel = rgb_at(shown, x, y);
      if (y < 120 || y >= 840) {
        ASSERT_EQ(pixel, 0xFF000000u);
      } else {
        // Rows 60-419 at twice their size; 5-6-5 widened by rounding here
        // and by truncation in the reference, so within 8 of it.
        const u32 expected = source(x / 2, 60 + (y - 120) / 2);
        for (int shift : {0, 8, 16})
          ASSERT_NEAR(static_cast<int>(pixel >> shift & 0xFF), static_cast<int>(expected >> shift & 0xFF), 8);
      }
    }
  }
  // The band of a movie not yet measured (height 0) shows the whole picture.
  v.crop_top = 240;
  v.crop_height = 0;
  const RgbFrame whole = draw(picture);
  EXPECT_TRUE(close(rgb_at(whole, 0, 0), processor_frame(1280, 960, picture)[0]));
}

TEST_F(PresenterTest, TheOverlayGoesOnTopWithPremultipliedAlpha) {
  const std::vector<u16> picture = block_picture();
  const RgbFrame plain = draw(picture);
  // Overlay rows and columns 300-599 hold red 100 at alpha 128 (premultiplied);
  // the rest is transparent.
  for (int y = 300; y < 600; ++y)
    for (int x = 300; x < 600; ++x) {
      u8* p = &overlay_pixels[(static_cast<std::size_t>(y) * 1920 + x) * 4];
      p[0] = 100;
      p[3] = 128;
    }
  const RgbFrame covered = draw(picture, true);
  EXPECT_TRUE(v.last_overlay);
  EXPECT_EQ(rgb_at(covered, 100, 100), rgb_at(plain, 100, 100));  // transparent: unchanged
  EXPECT_EQ(rgb_at(covered, 1000, 900), rgb_at(plain, 1000, 900));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{250, 250}, {300, 210}, {390, 390}}) {
    const u32 under = rgb_at(plain, x, y), over = rgb_at(covered, x, y);
    const auto blended = [](u32 base, int add) { return add + static_cast<int>(base) * 127 / 255; };
    EXPECT_NEAR(static_cast<int>(over >> 16 & 0xFF), blended(under >> 16 & 0xFF, 100), 1) << x << ", " << y;
    EXPECT_NEAR(static_cast<int>(over >> 8 & 0xFF), blended(under >> 8 & 0xFF, 0), 1) << x << ", " << y;
  }
  // Read back, the window is drawn again with the overlay as last time.
  const std::optional<RgbFrame> again = read_gl_window_picture(v);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels, covered.pixels);
}

TEST_F(PresenterTest, BeforeAnyFrameOnlyBlack) {
  std::optional<RgbFrame> shown = read_gl_window_picture(v);
  ASSERT_TRUE(shown);
  EXPECT_EQ(std::count(shown->pixels.begin(), shown->pixels.end(), 0), static_cast<long>(shown->pixels.size()));

  overlay_pixels[0] = 200;  // the overlay's top-left pixel, opaque
  overlay_pixels[3] = 255;
  ASSERT_TRUE(draw_gl_frame(v, {.kind = FrameSource::Kind::keep}, true));
  shown = read_gl_window_picture(v);
  EXPECT_EQ(rgb_at(*shown, 0, 0), 0xFFC80000u);
  EXPECT_EQ(rgb_at(*shown, 2, 0), 0xFF000000u);
}

TEST_F(PresenterTest, AMinimisedWindowDrawsNothing) {
  const std::vector<u16> picture = block_picture();
  draw(picture);
  egl.resize(0, 0);
  const FrameSource keep{.kind = FrameSource::Kind::keep};
  EXPECT_FALSE(draw_gl_frame(v, keep, false));
  EXPECT_FALSE(read_gl_window_picture(v));
  egl.resize(1280, 0);
  const std::optional<RgbFrame> empty = read_gl_window_picture(v);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 1280u);
  EXPECT_EQ(empty->height, 0u);
  EXPECT_TRUE(empty->pixels.empty());
  // The processor draws: the presenter stays out of it.
  v.mode = PresentMode::processor;
  EXPECT_FALSE(draw_gl_frame(v, keep, false));
  EXPECT_FALSE(read_gl_window_picture(v));
}

TEST_F(PresenterTest, TheKeyDiscardsPureMagentaOnly) {
  const GlFunctions& gl = *v.gl;
  const u8 texels[] = {255, 0, 255, 255, 250, 0, 255, 255};  // magenta, then almost magenta
  gl.glBindTexture(gl::texture_2d, v.picture_texture);
  gl.glPixelStorei(gl::unpack_alignment, 1);
  gl.glTexImage2D(gl::texture_2d, 0, gl::rgba8, 2, 1, 0, gl::rgba, gl::unsigned_byte, texels);
  egl.resize(2, 1);
  gl.glViewport(0, 0, 2, 1);
  gl.glClearColor(0, 0.5f, 0, 1);
  gl.glClear(gl::color_buffer_bit);
  gl.glUseProgram(v.program);
  gl.glUniform1i(v.turn_location, 1);
  gl.glUniform1i(v.key_location, 1);
  gl.glBindVertexArray(v.vertex_array);
  gl.glDrawArrays(gl::triangles, 0, 3);
  u8 read[6] = {};
  gl.glPixelStorei(gl::pack_alignment, 1);
  gl.glReadPixels(0, 0, 2, 1, gl::rgb, gl::unsigned_byte, read);
  EXPECT_EQ(std::vector<u8>(read, read + 6), (std::vector<u8>{0, 128, 0, 250, 0, 255}));
}

TEST_F(PresenterTest, ShaderAndLoaderFailuresGiveTheirTexts) {
  const GlBuildResult broken = compile_shader(*v.gl, gl::fragment_shader, "#version 330 core\nthis is no shader");
  EXPECT_FALSE(broken.ok);
  EXPECT_FALSE(broken.log.empty());
  EXPECT_LE(broken.log.size(), 2048u);
  const GlBuildResult program = build_program(*v.gl, "#version 330 core\nvoid main() {}", "nonsense", {"a_at"});
  EXPECT_FALSE(program.ok);
  EXPECT_FALSE(program.log.empty());

  static GlProcLoader real = reinterpret_cast<GlProcLoader>(&eglGetProcAddress);
  const GlProcLoader without_scissor = [](const char* name) -> GlProc {
    return std::string_view(name) == "glScissor" ? nullptr : real(name);
  };
  CaptureStderr();
  EXPECT_FALSE(load_gl_functions(without_scissor));
  EXPECT_EQ(GetCapturedStderr(), "this OpenGL has no glScissor\n");
  EXPECT_EQ(gl_get_string(*v.gl, 0x1234), "");  // no such string: empty
  EXPECT_NE(gl_get_string(*v.gl, gl::renderer), "");
}

#else

TEST(PresenterTest, NeedsEgl) { GTEST_SKIP() << "built without EGL: the OpenGL presenter's tests need Mesa's EGL"; }

#endif

}  // namespace
}  // namespace recomp
