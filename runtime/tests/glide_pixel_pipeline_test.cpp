// The rasteriser's pixel pipeline, one pixel at a time, its texel fetches,
// and the shortcut of plain opaque texturing against the general path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "host/glide_raster/pixel_pipeline.h"
#include "raster_scenes.h"

namespace recomp {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

struct Pixel {
  u32 colour;
  float depth;
};

// Runs one pixel with the attributes red 10, green 20, blue 30, alpha 40 and
// w = 1 / oow through the pipeline.
Pixel run_pixel(const RenderState& r, u32 colour, float depth, float oow = 1.0f, float alpha = 40.0f,
                const TextureLevel* level = nullptr) {
  const TriangleDraw triangle{&r, level, 1.0f, 1.0f};
  SpanAttributes at;
  at.red = 10, at.green = 20, at.blue = 30, at.alpha = alpha, at.oow = oow;
  Pixel p{colour, depth};
  draw_span(triangle, &p.colour, &p.depth, 1, at, {});
  return p;
}

TEST(PixelPipeline, OnePixelThroughEachStage) {
  struct Case {
    const char* what;
    std::function<void(RenderState&)> set;
    float depth;        // stored before
    float oow, alpha;   // of the pixel
    u32 colour;         // expected; the stored colour before is 0x123456
    float depth_after;  // expected
  };
  const Case cases[] = {
      {"no state: the vertex colour, no depth write", [](RenderState&) {}, 5.0f, 1, 40, 0x0A141E, 5.0f},
      {"less against a cleared depth draws a finite w",
       [](RenderState& r) { r.depth_mode = 1, r.depth_function = 1, r.depth_mask = true; }, inf, 0.5f, 40, 0x0A141E,
       2.0f},
      {"greater against a cleared depth draws nothing",
       [](RenderState& r) { r.depth_mode = 1, r.depth_function = 4, r.depth_mask = true; }, inf, 0.5f, 40, 0x123456,
       inf},
      {"depth mode 0 still writes w", [](RenderState& r) { r.depth_function = 0, r.depth_mask = true; }, 1.0f, 0.5f, 40,
       0x0A141E, 2.0f},
      {"not equal passes against not-a-number", [](RenderState& r) { r.depth_mode = 1, r.depth_function = 5; }, nan, 1,
       40, 0x0A141E, nan},
      {"equal fails against not-a-number", [](RenderState& r) { r.depth_mode = 1, r.depth_function = 2; }, nan, 1, 40,
       0x123456, nan},
      {"never", [](RenderState& r) { r.depth_mode = 1, r.depth_function = 0, r.depth_mask = true; }, 9.0f, 1, 40,
       0x123456, 9.0f},
      {"a depth function above 7 always passes", [](RenderState& r) { r.depth_mode = 3, r.depth_function = 99; }, -1.0f,
       1, 40, 0x0A141E, -1.0f},
      {"chroma key 0 keeps an untextured pixel", [](RenderState& r) { r.chroma_key_on = true; }, 0, 1, 40, 0x0A141E, 0},
      {"chroma key white drops an untextured pixel",
       [](RenderState& r) { r.chroma_key_on = true, r.chroma_key = 0x00FFFFFF; }, 0, 1, 40, 0x123456, 0},
      {"alpha test greater than 0 drops alpha 0", [](RenderState& r) { r.alpha_test_function = 4; }, 0, 1, 0, 0x123456,
       0},
      {"alpha test greater than 0 keeps alpha 1", [](RenderState& r) { r.alpha_test_function = 4; }, 0, 1, 1, 0x0A141E,
       0},
      {"alpha test against the combined alpha",
       [](RenderState& r) {
         r.alpha_test_function = 1, r.alpha_reference = 50, r.alpha_combine = {0, 0, 0, 0, true};
       },
       0, 1, 40, 0x123456, 0},  // inverted zero is 255, not below 50
      {"combine function 9 with factor one gives 0",
       [](RenderState& r) {
         r.colour_combine = {9, 8, 0, 0, false};
       },
       0, 1, 40, 0x000000, 0},
      {"local plus constant other",
       [](RenderState& r) {
         r.colour_combine = {4, 8, 0, 2, false}, r.constant_colour = 0x01020304;
       },
       0, 1, 40, 0x0C1722, 0},
      {"inverted local",
       [](RenderState& r) {
         r.colour_combine = {1, 0, 0, 0, true};
       },
       0, 1, 40, 0xF5EBE1, 0},
      {"local alpha from the constant",
       [](RenderState& r) {
         r.colour_combine = {2, 0, 1, 0, false}, r.constant_colour = 0x7F000000;
       },
       0, 1, 40, 0x7F7F7F, 0},
      {"an unknown function keeps the local colour",
       [](RenderState& r) {
         r.colour_combine = {12, 8, 0, 2, false};
       },
       0, 1, 40, 0x0A141E, 0},
      {"additive blending", [](RenderState& r) { r.blend_source = 4, r.blend_destination = 4; }, 0, 1, 40, 0x1C4874, 0},
      {"additive blending saturates",
       [](RenderState& r) {
         r.blend_source = 4, r.blend_destination = 4, r.colour_combine = {1, 0, 1, 0, false};
       },
       0, 1, 40, 0xFFFFFF, 0},  // the constant colour is white
      {"zero and zero", [](RenderState& r) { r.blend_source = 0, r.blend_destination = 0; }, 0, 1, 40, 0, 0},
      {"one minus destination alpha counts as zero",
       [](RenderState& r) { r.blend_source = 7, r.blend_destination = 4; }, 0, 1, 40, 0x123456, 0},
      {"fog from the vertex alpha", [](RenderState& r) { r.fog_mode = 1, r.fog_colour = 0xFF8000; }, 0, 1, 255,
       0xFF8000, 0},
      {"fog mode 3 is no fog", [](RenderState& r) { r.fog_mode = 3, r.fog_colour = 0xFF8000; }, 0, 1, 255, 0x0A141E, 0},
      {"table fog below w 1 uses entry 0",
       [](RenderState& r) { r.fog_mode = 2, r.fog_colour = 0x00FF00, r.fog_table[0] = 255; }, 0, 2.0f, 40, 0x00FF00, 0},
      {"table fog at w 8/7 uses entry 1",
       [](RenderState& r) { r.fog_mode = 2, r.fog_colour = 0x00FF00, r.fog_table[0] = 255; }, 0, 7.0f / 8.0f, 40,
       0x0A141E, 0},
      {"table fog at a huge w uses the last entry",
       [](RenderState& r) { r.fog_mode = 6, r.fog_colour = 0x0000FF, r.fog_table[63] = 255; }, 0, 1e-30f, 40, 0x0000FF,
       0},
      {"colour mask off", [](RenderState& r) { r.colour_mask = false, r.depth_mask = true; }, 0, 0.25f, 40, 0x123456,
       4.0f},
  };
  for (const Case& c : cases) {
    RenderState r;
    c.set(r);
    const Pixel p = run_pixel(r, 0x123456, c.depth, c.oow, c.alpha);
    EXPECT_EQ(p.colour, c.colour) << c.what << std::hex << " got " << p.colour;
    if (std::isnan(c.depth_after))
      EXPECT_TRUE(std::isnan(p.depth)) << c.what;
    else
      EXPECT_EQ(p.depth, c.depth_after) << c.what;
  }
}

TEST(PixelPipeline, HalfTransparentBlendingGivesAboutHalfOfEach) {
  RenderState r;
  r.colour_combine = {1, 0, 1, 0, false};
  r.constant_colour = 0xFFFF0000;  // red
  r.blend_source = 1;
  r.blend_destination = 5;
  const Pixel p = run_pixel(r, 0x0000FF, 0, 1, 128);  // over blue
  EXPECT_NEAR(static_cast<int>(p.colour >> 16), 128, 1);
  EXPECT_EQ(p.colour >> 8 & 0xFF, 0u);
  EXPECT_NEAR(static_cast<int>(p.colour & 0xFF), 127, 1);
}

TEST(PixelPipeline, TexelFetches) {
  TextureLevel row{std::vector<u32>(64), 64, 1};
  for (u32 i = 0; i < 64; ++i) row.texels[i] = i;
  struct Nearest {
    float s;
    bool clamp;
    u32 texel;
  };
  const Nearest nearest[] = {{-0.25f, false, 63}, {-0.25f, true, 0}, {64.5f, false, 0},
                             {64.5f, true, 63},   {3.99f, false, 3}, {nan, false, 0},
                             {3e9f, false, 63},   {-3e9f, false, 0}, {-3e9f, true, 0}};
  for (const Nearest& n : nearest)
    EXPECT_EQ(fetch_texel(row, n.s, 0.0f, false, n.clamp, false), n.texel) << n.s << " " << n.clamp;

  const u32 a = 0x10203040, b = 0xFFFFFFFF, c = 0x00000000, d = 0x80808080;
  const TextureLevel quad{{a, b, c, d}, 4, 1};
  EXPECT_EQ(fetch_texel(quad, 0.25f, 0.5f, true, true, false), a);  // clamped at the left edge: texel 0 twice
  const auto mix = [](u32 x, u32 y, u32 f) {
    u32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= (((x >> shift & 0xFF) * (256 - f) + (y >> shift & 0xFF) * f) >> 8) << shift;
    return out;
  };
  EXPECT_EQ(fetch_texel(quad, 0.25f, 0.5f, true, false, false), mix(d, a, 192));  // wrapped: the last and the first
  EXPECT_EQ(fetch_texel(quad, 1.0f, 0.5f, true, false, false), mix(a, b, 128));
  EXPECT_EQ(fetch_texel(quad, 1.0f, 0.5f, true, false, false), 0x878F979Fu);

  const TextureLevel square{{a, b, c, d}, 2, 2};
  EXPECT_EQ(fetch_texel(square, 1.0f, 1.0f, true, false, false), mix(mix(a, b, 128), mix(c, d, 128), 128));
}

// Random triangles with random states that take the shortcut: the shortcut
// and the general path leave the same colours and depths.
TEST(PixelPipeline, TheShortcutEqualsTheGeneralPath) {
  std::mt19937 rng(99);
  testing::RasterFrame shortcut = testing::make_raster_frame(1);
  for (std::size_t i = 0; i < shortcut.colour.size(); ++i) {
    shortcut.colour[i] = static_cast<u32>(rng()) & 0xFFFFFF;
    shortcut.depth[i] = static_cast<float>(rng() % 1000) / 100.0f;
  }
  testing::RasterFrame general = shortcut;
  const auto band = [](testing::RasterFrame& f) {
    return split_bands(f.colour, f.depth, f.width, f.height, f.height, 1.0f)[0];
  };
  const BandJob shortcut_band = band(shortcut), general_band = band(general);

  for (int i = 0; i < 300; ++i) {
    RasterState s;
    s.render = testing::opaque_texturing();
    s.render.bilinear = rng() % 2;
    s.render.clamp_s = rng() % 2;
    s.render.clamp_t = rng() % 2;
    s.render.depth_mode = rng() % 2;
    s.render.depth_function = rng() % 8;
    s.render.depth_mask = rng() % 2;
    s.render.colour_mask = rng() % 4 != 0;
    s.render.alpha_combine = {static_cast<u32>(rng() % 10), static_cast<u32>(rng() % 13), 0, 1, false};
    s.render.constant_colour = static_cast<u32>(rng());
    s.texture = testing::random_texture(rng, std::size_t{1} << (rng() % 7), true);
    const QueuedTriangle t = testing::random_triangle(rng, 0, 400.0f);
    const TriangleDraw draw{&s.render, &s.texture->levels[0], 1, 1};
    ASSERT_TRUE(plain_opaque_texturing(draw));
    draw_triangle_in_band(shortcut_band, s, t);
    draw_triangle_in_band(general_band, s, t, draw_span_general);
  }
  EXPECT_EQ(std::memcmp(shortcut.colour.data(), general.colour.data(), shortcut.colour.size() * 4), 0);
  EXPECT_EQ(std::memcmp(shortcut.depth.data(), general.depth.data(), shortcut.depth.size() * 4), 0);
}

}  // namespace
}  // namespace recomp
