// Glide drawn by the graphics card (Mesa's software OpenGL through the SDL
// stand-in's EGL context): recorded frames agree with the processor
// rasteriser, the state mapping's edge cases, the texture sweep, and the
// linear frame buffer through framebuffers. Skipped where no OpenGL context
// can be made.
#include "host/glide/glide_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <variant>

#include "glide_test_support.h"
#include "host/glide/glide_drawing.h"
#include "raster_scenes.h"

namespace recomp {
namespace {

using testing::GlideMachine;
using testing::raster_vertex;

// Guest address of the lock information record, passed as the last argument of each lock. The lock
// writes the address of the guest frame buffer at offset 4.
constexpr u32 record = 0x300000;

// The largest difference among red, green and blue; the top byte is ignored. 0x203040 against
// 0x1030FF gives 16, 0 and 191, so 191.
int channel_difference(u32 a, u32 b) {
  int largest = 0;
  for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return largest;
}

// Opens a window and Glide on the graphics card, and reads pictures back for comparison. `sdl` is
// declared before `g`, so it is built first and destroyed last, after the machine that uses it.
struct GlideGlTest : ::testing::Test {
  testing::StandinSdl sdl;
  GlideMachine g;

  // Glide opened at `scale` on the graphics card; false without OpenGL.
  bool open(u32 scale) {
    if (!g.open_window(sdl, "gpu") || g.t.machine.video->mode == PresentMode::processor) return false;
    EXPECT_EQ(g.open(scale, 2), "Glide at " + std::to_string(640 * scale) + "x" + std::to_string(480 * scale) +
                                    ", drawn by the graphics card\n");
    // Glide can fall back to the processor even when the window has OpenGL, so the renderer itself
    // is checked too.
    return g.glide().gl != nullptr;
  }
  GlideGlRenderer& renderer() { return *g.glide().gl; }
  std::vector<u32> buffer(std::size_t index) {
    std::vector<u32> pixels = read_glide_front_gl(renderer(), index);
    // The top byte is cleared so that pixels compare directly with 0x00RRGGBB values.
    for (u32& p : pixels) p &= 0x00FFFFFF;
    return pixels;
  }
  std::vector<u32> back() { return buffer(g.glide().back_index); }
  // Reads the whole buffer back for a single pixel; a loop over pixels should call back() once
  // instead.
  u32 back_pixel(std::size_t x, std::size_t y) { return back()[y * g.glide().width + x]; }

  // Draws one triangle with the state into the back buffer, cleared first to
  // `background` with the depth buffer at its farthest.
  void draw(const RenderState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
            u32 background = 0, std::shared_ptr<const TextureLevels> texture = nullptr) {
    GlideState& s = g.glide();
    // Depth is kept as 1/w, so 0 is the farthest value and anything in front of it passes "less".
    clear_glide_buffer_gl(renderer(), s.back_index, true, background, true, 0.0f);
    // The queue is filled directly instead of through queue_triangle, so the triangle is drawn
    // with exactly `state` and `texture`, whatever Glide's current state is. Its index 0 refers to
    // the single entry here.
    s.queue.states = {{std::move(texture), state}};
    s.queue.triangles = {{0, {a, b, c}}};
    flush_glide_queue(g.t.machine, s);
  }
};

// A macro because GTEST_SKIP returns from the function it stands in: in a helper function it would
// leave the test body running.
#define REQUIRE_GL(scale) \
  if (!open(scale)) GTEST_SKIP() << "no OpenGL context can be made here (Mesa's EGL is needed)"

// A smooth texture (so that the two renderers' sampling positions matter
// little) of `size` texels and its smaller levels.
std::shared_ptr<TextureLevels> gradient_texture(std::size_t size, bool with_alpha) {
  auto t = std::make_shared<TextureLevels>();
  // Halves the size down to 1, where the next division gives 0 and ends the loop: 64 makes seven
  // levels.
  for (std::size_t s = size; s >= 1; s /= 2) {
    TextureLevel level{std::vector<u32>(s * s), s, s};
    for (std::size_t y = 0; y < s; ++y)
      for (std::size_t x = 0; x < s; ++x) {
        // Scaled by the level's own size, so the same place has nearly the same colour in every
        // level: texel 32 of 64 and texel 16 of 32 both give 127. A different choice of level then
        // changes the picture little.
        const u32 u = static_cast<u32>(x * 255 / s), v = static_cast<u32>(y * 255 / s);
        // Red rises and blue falls along x, and green rises along y. With alpha, it runs from 96
        // to at most 223, so blending never becomes fully transparent or opaque.
        level.texels[y * s + x] = (with_alpha ? (96 + u / 2) << 24 : 0xFF000000u) | u << 16 | v << 8 | (255 - u);
      }
    t->levels.push_back(std::move(level));
  }
  return t;
}

// The same recorded queues drawn by both renderers at scale 2 over the same
// background. Pixels on triangle edges and texel boundaries may differ
// (different coverage and sampling rules); the pictures agree when at most
// 3% of the pixels differ by more than 24 in a channel and the mean
// difference is below 3.
TEST_F(GlideGlTest, RecordedFramesAgreeWithTheProcessorRasteriser) {
  REQUIRE_GL(2);
  // The fixed seed gives the same triangles on each run.
  std::mt19937 rng(11);
  RenderState gouraud_depth;
  gouraud_depth.depth_mode = 1;
  gouraud_depth.depth_mask = true;
  DrawQueue random_triangles;
  random_triangles.states.push_back({nullptr, gouraud_depth});
  for (int i = 0; i < 200; ++i) random_triangles.triangles.push_back(testing::random_triangle(rng, 0));

  RenderState keyed = testing::opaque_texturing();
  keyed.chroma_key_on = true;
  keyed.chroma_key = 0x00FF00FF;
  keyed.alpha_test_function = 4;  // greater
  keyed.alpha_reference = 100;
  keyed.alpha_combine = {1, 0, 0, 0, false};
  // The loop below paints about a third of the largest level's texels, in runs of eight, with the
  // key colour so that the chroma key cuts holes in the mesh.
  auto keyed_texture = gradient_texture(64, false);
  for (TextureLevel& level : keyed_texture->levels)
    for (std::size_t i = 0; i < level.texels.size(); ++i)
      if ((i / 8 + i / (8 * level.width)) % 3 == 0) level.texels[i] = 0xFFFF00FF;
  DrawQueue keyed_mesh = testing::screen_mesh({keyed_texture, keyed}, 8, 6, 1);
  // Vertices left of x = 320 get alpha 50, which fails the test "greater than 100"; the others get
  // 200 and pass. Both outcomes appear in one picture.
  for (QueuedTriangle& t : keyed_mesh.triangles)
    for (RasterVertex& v : t.vertices) v.alpha = v.x < 320 ? 50.0f : 200.0f;

  struct Scene {
    const char* name;
    DrawQueue queue;
  };
  const Scene scenes[] = {
      {"gouraud, depth tested", random_triangles},
      {"opaque texturing", testing::screen_mesh({gradient_texture(64, false), testing::opaque_texturing()}, 16, 12, 1)},
      {"blended and fogged", testing::screen_mesh({gradient_texture(64, true), testing::blended_fogged_texturing()},
                                                 16, 12, 2)},
      {"depth tested layers",
       testing::screen_mesh({gradient_texture(32, false), testing::depth_tested_texturing()}, 8, 6, 3)},
      {"chroma key and alpha test", keyed_mesh},
  };
  WorkerPool pool = spawn_worker_pool(2);
  GlideState& s = g.glide();
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    // The processor's frame starts at depth INFINITY and the card's, below, at 0: the first is w
    // and the second 1/w, and both mean farthest.
    testing::RasterFrame frame = testing::make_raster_frame(2, 0x203040, INFINITY);
    // A copy, because the scene's queue is needed again for the graphics card.
    DrawQueue queue = scene.queue;
    testing::draw_queue(frame, queue, pool);

    clear_glide_buffer_gl(renderer(), s.back_index, true, 0x203040, true, 0.0f);
    s.queue = scene.queue;
    flush_glide_queue(g.t.machine, s);
    const std::vector<u32> drawn = back();

    // The loop below indexes both pictures by the same i, so a size mismatch has to stop the test.
    ASSERT_EQ(drawn.size(), frame.colour.size());
    std::size_t far_off = 0, changed = 0;
    double total = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const int d = channel_difference(drawn[i], frame.colour[i]);
      far_off += d > 24;
      total += d;
      // Counts the pixels the processor drew over the background. Without the check below, two
      // empty pictures would agree perfectly.
      changed += frame.colour[i] != 0x203040;
    }
    EXPECT_GT(changed, drawn.size() / 4);  // the scene draws something
    // At 1280x960 the picture has 1228800 pixels, so 36864 may be far off and more than 307200
    // must have been drawn on.
    EXPECT_LE(far_off, drawn.size() * 3 / 100);
    EXPECT_LT(total / static_cast<double>(drawn.size()), 3.0);
  }
}

TEST_F(GlideGlTest, TheStateMapsOntoTheGraphicsCard) {
  REQUIRE_GL(1);
  // The pixel read, (20, 20), is well inside this triangle, away from edges where coverage rules
  // matter. In the order a, b, c its area counts as positive; the cases that swap b and c make it
  // negative. Alpha 128 is what the blending and alpha test cases work on.
  const RasterVertex a = raster_vertex(0, 0, 255, 128, 0, 128), b = raster_vertex(200, 0, 255, 128, 0, 128),
                     c = raster_vertex(0, 200, 255, 128, 0, 128);
  const auto with = [](auto change) {
    RenderState s;
    change(s);
    return s;
  };
  // Only entries 6 and 7 matter at w = 3. The black triangle gets 0.625 * 255 = 159 of the white
  // fog, which is 0x9F in each channel.
  RenderState fog_table = with([](RenderState& s) {
    s.fog_mode = 2;
    s.fog_colour = 0xFFFFFF;
    s.fog_table[6] = 0;
    s.fog_table[7] = 255;
  });
  struct Case {
    const char* name;
    RenderState state;
    u32 background;
    u32 expected;  // at (20, 20)
    RasterVertex a, b, c;
  };
  // The expected colours can be worked out by hand. Blend (2, 0) over 0x808080: 255 * 128 / 255 =
  // 0x80 and 128 * 128 / 255 = 0x40. Blend (1, 5) with alpha 128 over blue: 0x80 and 0x40 from the
  // triangle, and 255 - 128 = 0x7F of the background's blue. The inverted constant is 255 minus
  // each channel, so 0x10 becomes 0xEF. An untextured triangle is keyed as if its texels were
  // white: key black keeps it and key white drops it.
  const Case cases[] = {
      {"plain", {}, 0, 0xFF8000, a, b, c},
      {"collinear", {}, 0, 0, a, b, raster_vertex(400, 0)},
      {"cull 1 keeps positive area", with([](RenderState& s) { s.cull_mode = 1; }), 0, 0xFF8000, a, b, c},
      {"cull 1 drops negative area", with([](RenderState& s) { s.cull_mode = 1; }), 0, 0, a, c, b},
      {"cull 2 drops positive area", with([](RenderState& s) { s.cull_mode = 2; }), 0, 0, a, b, c},
      {"cull 2 keeps negative area", with([](RenderState& s) { s.cull_mode = 2; }), 0, 0xFF8000, a, c, b},
      {"depth less over a cleared buffer", with([](RenderState& s) { s.depth_mode = 1; }), 0, 0xFF8000, a, b, c},
      {"depth never", with([](RenderState& s) { s.depth_mode = 1, s.depth_function = 0; }), 0, 0, a, b, c},
      {"blend (2, 0) multiplies by the frame", with([](RenderState& s) { s.blend_source = 2; }), 0x808080, 0x804000,
       a, b, c},
      {"blend (1, 5) mixes by alpha", with([](RenderState& s) { s.blend_source = 1, s.blend_destination = 5; }),
       0x0000FF, 0x80407F, a, b, c},
      {"chroma key black, untextured", with([](RenderState& s) { s.chroma_key_on = true; }), 0, 0xFF8000, a, b, c},
      {"chroma key white, untextured",
       with([](RenderState& s) { s.chroma_key_on = true, s.chroma_key = 0xFFFFFF; }), 0x000010, 0x000010, a, b, c},
      {"fog mode 1 at alpha 255",
       with([](RenderState& s) { s.fog_mode = 1, s.fog_colour = 0x00FF40; }), 0, 0x00FF40,
       raster_vertex(0, 0, 255, 128, 0, 255), raster_vertex(200, 0, 255, 128, 0, 255),
       raster_vertex(0, 200, 255, 128, 0, 255)},
      {"fog mode 3 is none", with([](RenderState& s) { s.fog_mode = 3, s.fog_colour = 0x00FF40; }), 0, 0xFF8000, a, b,
       c},
      // w = 3: entry 6 mixed 0.625 of the way to entry 7.
      {"fog table at w = 3", fog_table, 0, 0x9F9F9F, raster_vertex(0, 0, 0, 0, 0, 255, 1.0f / 3),
       raster_vertex(200, 0, 0, 0, 0, 255, 1.0f / 3), raster_vertex(0, 200, 0, 0, 0, 255, 1.0f / 3)},
      {"alpha test greater fails", with([](RenderState& s) { s.alpha_test_function = 4, s.alpha_reference = 200; }),
       0x123456, 0x123456, a, b, c},
      {"constant colour, inverted",
       with([](RenderState& s) { s.colour_combine = {1, 0, 1, 0, true}, s.constant_colour = 0xFF102030; }), 0,
       0xEFDFCF, a, b, c},
      {"clip window", with([](RenderState& s) { s.clip_min_x = 30; }), 0x010101, 0x010101, a, b, c},
      {"colour mask off", with([](RenderState& s) { s.colour_mask = false; }), 0x010101, 0x010101, a, b, c},
  };
  for (const Case& k : cases) {
    // draw() clears colour and depth first, so no case depends on the one before.
    draw(k.state, k.a, k.b, k.c, k.background);
    // A difference of 1 is allowed for rounding on the card.
    EXPECT_LE(channel_difference(back_pixel(20, 20), k.expected), 1)
        << k.name << ": " << std::hex << back_pixel(20, 20);
  }
}

TEST_F(GlideGlTest, ClearsAndTheDepthBuffer) {
  REQUIRE_GL(2);
  // A clear with depth 0xFFFF leaves the farthest depth: any 1/w above 0
  // passes "less"; a clear with depth 1 leaves 1/w = 1, the nearest.
  g.call("_grDepthBufferMode@4", {1});
  g.call("_grDepthMask@4", {1});
  for (const auto& [depth, drawn] : {std::pair{0xFFFFu, true}, std::pair{1u, false}}) {
    g.call("_grBufferClear@12", {0x00112233, 0, depth});
    // The last pixel at scale 2, so the clear has to reach the far corner of the scaled buffer.
    EXPECT_EQ(back_pixel(1279, 959), 0x112233u);
    // 1/w = 0.5 lies between the two cleared depths: nearer than 0, so it is drawn, but farther
    // than 1, so it is rejected.
    RasterVertex a = raster_vertex(0, 0, 255, 255, 255, 255, 0.5f), b = a, c = a;
    b.x = 640;
    c.y = 480;
    // Unlike draw(), this takes Glide's current state, which is how the depth mode and mask set by
    // the guest calls above take effect.
    queue_triangle(g.glide(), a, b, c);
    flush_glide_queue(g.t.machine, g.glide());
    EXPECT_EQ(back_pixel(10, 10), drawn ? 0xFFFFFFu : 0x112233u) << depth;
  }
  // Both masks off: the clear only flushes.
  g.call("_grDepthMask@4", {0});
  g.call("_grColorMask@8", {0, 0});
  g.call("_grBufferClear@12", {0x00445566, 0, 0});
  // The picture left by the last pass of the loop, whose triangle was rejected, is still there.
  EXPECT_EQ(back_pixel(10, 10), 0x112233u);
}

TEST_F(GlideGlTest, TexturesLiveUntilTheSwapAfterGlideLetsGoOfThem) {
  REQUIRE_GL(1);
  GlideState& s = g.glide();
  // The texture coordinates run from 0 to 256 over 64 pixels, with the texture's first texel at
  // the corner pixel that is read back.
  const RasterVertex a = raster_vertex(0, 0, 0, 0, 0, 255, 1, 0, 0), b = raster_vertex(64, 0, 0, 0, 0, 255, 1, 256, 0),
                     c = raster_vertex(0, 64, 0, 0, 0, 255, 1, 0, 256);
  // Level after level: each loads its texture at the same place, draws
  // with it and swaps. The cache never holds more than the live texture.
  for (u32 level = 0; level < 20; ++level) {
    auto texture = gradient_texture(16, false);
    // The level number goes into the blue channel of the first texel, so the pixel read back tells
    // which texture was really drawn.
    texture->levels[0].texels[0] = 0xFF000000u | level;
    s.texture_cache[0] = texture;
    s.texture_source = 0;
    s.render = testing::opaque_texturing();
    // Without filtering the first texel reaches the screen unmixed with its neighbours.
    s.render.bilinear = false;
    queue_triangle(s, a, b, c);
    // Drops the test's own reference; otherwise it, and not Glide, would decide how long the
    // texture lives.
    texture.reset();
    g.call("_grBufferSwap@4", {1});
    // A count of 1 after every swap means that the previous level's texture was deleted although
    // the new one uses the same key.
    EXPECT_EQ(renderer().textures.size(), 1u) << level;
    // The swap exchanged the buffers, so the picture just drawn is now in the one that isn't the
    // back buffer.
    EXPECT_EQ(buffer(1 - s.back_index)[0] & 0xFF, level) << level;
  }
  // Once Glide's own cache lets go of it, the next swap deletes it.
  s.texture_cache.clear();
  g.call("_grBufferSwap@4", {1});
  EXPECT_TRUE(renderer().textures.empty());
  // A texture without levels draws untextured.
  s.texture_cache[0] = std::make_shared<TextureLevels>();
  s.render.colour_combine = {1, 0, 0, 0, false};
  // With the combine set above, the vertex colour 9, 9, 9 comes through unchanged as 0x090909.
  queue_triangle(s, raster_vertex(0, 0, 9, 9, 9), raster_vertex(64, 0, 9, 9, 9), raster_vertex(0, 64, 9, 9, 9));
  flush_glide_queue(g.t.machine, s);
  EXPECT_EQ(back_pixel(2, 2), 0x090909u);
  EXPECT_TRUE(renderer().textures.empty());
}

// Creation failures fall back to the processor with the reason; the
// OpenGL table is the window's with one entry point replaced.
TEST_F(GlideGlTest, ARendererThatCantBeMadeLeavesGlideToTheProcessor) {
  // REQUIRE_GL isn't used because it would also open Glide; here each case opens it itself, after
  // the window's table has been changed.
  if (!g.open_window(sdl, "gpu") || g.t.machine.video->mode == PresentMode::processor)
    GTEST_SKIP() << "no OpenGL context can be made here (Mesa's EGL is needed)";
  const GlFunctions real = *g.t.machine.video->gl;
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*change)(GlFunctions&);
    const char* message;
  };
  const Case cases[] = {
      {"incomplete framebuffer",
       [](GlFunctions& gl) { gl.glCheckFramebufferStatus = [](gl::Enum) -> gl::Enum { return 0x8CDD; }; },
       "a 1280x960 buffer can't be drawn to (status 0x8cdd)"},
      {"error while setting up", [](GlFunctions& gl) { gl.glGetError = []() -> gl::Enum { return 0x502; }; },
       "OpenGL error 0x502 while setting up"},
  };
  for (const Case& c : cases) {
    // Each case starts from the real table, so the changes don't add up.
    GlFunctions changed = real;
    c.change(changed);
    auto made = create_glide_gl_renderer(changed, 2);
    // The result holds either a renderer or the reason for failing. This has to stop the test,
    // since std::get on the wrong alternative throws.
    ASSERT_TRUE(std::holds_alternative<std::string>(made)) << c.name;
    EXPECT_EQ(std::get<std::string>(made), c.message);

    const std::shared_ptr<const GlFunctions> window_table = g.t.machine.video->gl;
    // The same failure again, this time through Glide's own opening: it has to read the changed
    // table from the window, print the reason to stderr and carry on with the processor.
    g.t.machine.video->gl = std::make_shared<const GlFunctions>(changed);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(g.open(2, 1), "Glide at 1280x960, drawn by the processor\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("Glide is drawn by the processor: ") + c.message + "\n");
    // The working table goes back before the next case.
    g.t.machine.video->gl = window_table;
    EXPECT_FALSE(g.glide().gl);
    // The processor's colour buffers exist at the full scaled size, so drawing can go on without a
    // renderer.
    EXPECT_EQ(g.glide().colour[0].size(), 1280u * 960u);
  }
}

// Access to the guest's view of the frame buffer: 640x480 pixels of 16 bits, so (10, 20) is at
// byte 2 * (20 * 640 + 10) = 25620 whatever the scale. Type 0 locks for reading and 1 for writing;
// buffer 0 is the front and 1 the back.
struct GlideGlLfbTest : GlideGlTest {
  u16 pixel(u32 x, u32 y) { return rd16(g.t.c, g.glide().lfb_address + 2 * (y * 640 + x)); }
  void put(u32 x, u32 y, u16 value) { wr16(g.t.c, g.glide().lfb_address + 2 * (y * 640 + x), value); }
  u32 lock(u32 type, u32 buffer) { return g.call("_grLfbLock@24", {type, buffer, 0, 0, 0, record}); }
  u32 unlock(u32 type, u32 buffer) { return g.call("_grLfbUnlock@8", {type, buffer}); }
};

TEST_F(GlideGlLfbTest, ReadsAndWritesGoThroughTheFramebuffers) {
  REQUIRE_GL(3);
  GlideState& s = g.glide();
  // The two buffers get different colours so that a lock of the wrong one shows.
  clear_glide_buffer_gl(renderer(), 1 - s.back_index, true, 0xFF8040, false, 0);
  clear_glide_buffer_gl(renderer(), s.back_index, true, 0x0000FF, false, 0);
  EXPECT_EQ(lock(0, 0), 1u);
  // 0xFF8040 in 5-6-5 bits: red 31, green 0x80 >> 2 = 32 and blue 0x40 >> 3 = 8 make 0xF800 +
  // 0x0400 + 8 = 0xFC08.
  EXPECT_EQ(pixel(10, 20), 0xFC08);
  EXPECT_EQ(pixel(639, 479), 0xFC08);
  EXPECT_EQ(rd32(g.t.c, record + 4), s.lfb_address);
  EXPECT_EQ(lock(0, 1), 1u);
  EXPECT_EQ(pixel(0, 0), 0x001F);

  // A write of the front buffer: one pixel, scaled up, shown without a swap.
  const std::vector<u32> before = buffer(1 - s.back_index);
  EXPECT_EQ(lock(1, 0), 1u);
  // A write lock fills the guest buffer with the key colour; the unlock copies only pixels that no
  // longer hold it.
  EXPECT_EQ(pixel(320, 240), lfb_key_colour);
  put(5, 5, 0x07E0);
  put(639, 479, 0xFFFF);
  EXPECT_EQ(unlock(1, 0), 1u);
  EXPECT_EQ(s.shown_count, 1u);
  std::vector<u32> expected = before;
  // At scale 3 guest pixel (5, 5) covers 15 to 17 in both directions, and (639, 479) covers 1917
  // to 1919 by 1437 to 1439, ending exactly at the buffer's corner. Everything else must match the
  // picture from before the lock.
  for (std::size_t y = 15; y < 18; ++y)
    for (std::size_t x = 15; x < 18; ++x) expected[y * 1920 + x] = 0x00FF00;
  for (std::size_t y = 1437; y < 1440; ++y)
    for (std::size_t x = 1917; x < 1920; ++x) expected[y * 1920 + x] = 0xFFFFFF;
  EXPECT_TRUE(buffer(1 - s.back_index) == expected);

  // An unlock of a frame where nothing was written leaves it as it was.
  lock(1, 0);
  unlock(1, 0);
  EXPECT_TRUE(buffer(1 - s.back_index) == expected);
}

TEST_F(GlideGlLfbTest, FramesWithout3DStartFromTheLast3DFrameWithoutItsPointer) {
  REQUIRE_GL(2);
  GlideState& s = g.glide();
  // The window's pointer position is set before the lock, because the area saved for later
  // restoring is placed around it. The pointer itself is 4x4 guest pixels of blue.
  const auto draw_pointer = [&](u32 x, u32 y) {
    g.t.machine.window.pointer_x = x;
    g.t.machine.window.pointer_y = y;
    lock(1, 1);
    for (u32 dy = 0; dy < 4; ++dy)
      for (u32 dx = 0; dx < 4; ++dx) put(x + dx, y + dy, 0x001F);
    unlock(1, 1);
  };
  const auto with_pointer_at = [&](u32 x, u32 y) {
    std::vector<u32> picture(1280 * 960, 0x112233);
    // At scale 2 the pointer becomes 8x8 pixels starting at (2x, 2y).
    for (u32 row = 2 * y; row < 2 * y + 8; ++row) std::fill_n(picture.begin() + row * 1280 + 2 * x, 8, 0x0000FF);
    return picture;
  };

  g.call("_grBufferClear@12", {0x00112233, 0, 0});  // frame F: 3D
  draw_pointer(100, 100);
  // The area starts 16 guest pixels left of and above the pointer and is 48x64: (84, 84) and 48x64
  // doubled give this rectangle, which contains the pointer drawn at 200 to 207.
  EXPECT_EQ(s.gl_saved_rect, (LfbRect{168, 168, 96, 128}));
  g.call("_grBufferSwap@4", {1});

  draw_pointer(300, 300);  // no 3D: F's picture without its pointer
  EXPECT_TRUE(back() == with_pointer_at(300, 300));
  g.call("_grBufferSwap@4", {1});

  // The front buffer turns white, but the background was already saved by the frame before, so
  // neither this white nor the pointer at (300, 300) may appear below.
  clear_glide_buffer_gl(renderer(), 1 - s.back_index, true, 0xFFFFFF, false, 0);  // not taken again
  draw_pointer(10, 10);
  EXPECT_TRUE(back() == with_pointer_at(10, 10));
  g.call("_grBufferSwap@4", {1});
  // Frames without 3D keep the saved background through their swaps.
  EXPECT_TRUE(s.gl_background_saved);

  // A clear counts as 3D drawing, so the swap after it drops the saved background and a later
  // 2D-only frame has to take a new one.
  g.call("_grBufferClear@12", {0x00445566, 0, 0});
  g.call("_grBufferSwap@4", {1});
  EXPECT_FALSE(s.gl_background_saved);
}

}  // namespace
}  // namespace recomp
