// The rasteriser's pixel pipeline, one pixel at a time, its texel fetches,
// and the shortcut of plain opaque texturing against the general path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "host/glide_raster/pixel_pipeline.h"
#include "raster_scenes.h"

namespace recomp {
namespace {

// Serves both as a stored depth and as a texture coordinate, so comparisons and texel indexing are
// tried with a value that is not equal even to itself.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Plays both sides of a test: going in it holds the stored colour and depth, coming out it holds
// what the pipeline left there.
struct Pixel {
  u32 colour;
  float depth;
};

// Runs one pixel with the attributes red 10, green 20, blue 30, alpha 40 and
// w = 1 / oow through the pipeline.
Pixel run_pixel(const RenderState& r, u32 colour, float depth, float oow = 1.0f, float alpha = 40.0f,
                const TextureLevel* level = nullptr) {
  // A null level makes the draw untextured, which is what the table of stages below relies on.
  const TriangleDraw triangle{&r, level, 1.0f, 1.0f};
  SpanAttributes at;
  at.red = 10, at.green = 20, at.blue = 30, at.alpha = alpha, at.oow = oow;
  Pixel p{colour, depth};
  // The span is one pixel long and writes straight into p's two fields, so a rejected pixel comes
  // back exactly as it went in. The empty braces stand for the last argument, which gets no values
  // of its own here.
  draw_span(triangle, &p.colour, &p.depth, 1, at, {});
  return p;
}

TEST(PixelPipeline, OnePixelThroughEachStage) {
  struct Case {
    const char* what;
    std::function<void(RenderState&)> set;
    float depth;        // stored before
    // The depth compared and written is w = 1 / oow, so an oow of 0.5 writes 2 and one of 0.25
    // writes 4.
    float oow, alpha;   // of the pixel
    // Three values recur: 0x0A141E is the vertex colour 10, 20, 30 passed through unchanged,
    // 0x123456 means that the pixel was dropped or masked, and 0 means that black was really
    // written.
    u32 colour;         // expected; the stored colour before is 0x123456
    float depth_after;  // expected
  };
  // Each row changes only the settings it names and leaves the rest at their defaults. Additive
  // blending, for example, adds channel by channel: 0x0A + 0x12 = 0x1C, 0x14 + 0x34 = 0x48 and
  // 0x1E + 0x56 = 0x74. The chroma key is not compared with the vertex colour: an untextured pixel
  // counts as white there, so a white key drops it although its colour is 0x0A141E. With the
  // colour mask off the depth is still written.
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
         // The vertex alpha 40 would pass "less than 50", so the pixel can only be dropped if the
         // test reads the output of the alpha combine.
         r.alpha_test_function = 1, r.alpha_reference = 50, r.alpha_combine = {0, 0, 0, 0, true};
       },
       0, 1, 40, 0x123456, 0},  // inverted zero is 255, not below 50
      {"combine function 9 with factor one gives 0",
       [](RenderState& r) {
         // Black has to come out of the combine itself, since a dropped pixel would have left
         // 0x123456.
         r.colour_combine = {9, 8, 0, 0, false};
       },
       0, 1, 40, 0x000000, 0},
      {"local plus constant other",
       [](RenderState& r) {
         // The fields are function, factor, local, other and invert. The sum per channel is 10 + 2
         // = 0x0C, 20 + 3 = 0x17 and 30 + 4 = 0x22; the constant's top byte is its alpha and takes
         // no part.
         r.colour_combine = {4, 8, 0, 2, false}, r.constant_colour = 0x01020304;
       },
       0, 1, 40, 0x0C1722, 0},
      {"inverted local",
       [](RenderState& r) {
         // Inverting takes each channel from 255: 245, 235 and 225 are 0xF5, 0xEB and 0xE1.
         r.colour_combine = {1, 0, 0, 0, true};
       },
       0, 1, 40, 0xF5EBE1, 0},
      {"local alpha from the constant",
       [](RenderState& r) {
         // Local is the constant here, and its alpha 0x7F is copied into red, green and blue.
         r.colour_combine = {2, 0, 1, 0, false}, r.constant_colour = 0x7F000000;
       },
       0, 1, 40, 0x7F7F7F, 0},
      {"an unknown function keeps the local colour",
       [](RenderState& r) {
         // The constant is white by default, so treating 12 like function 4 would give white
         // instead of the vertex colour.
         r.colour_combine = {12, 8, 0, 2, false};
       },
       0, 1, 40, 0x0A141E, 0},
      {"additive blending", [](RenderState& r) { r.blend_source = 4, r.blend_destination = 4; }, 0, 1, 40, 0x1C4874, 0},
      {"additive blending saturates",
       [](RenderState& r) {
         // Local is the constant, so white is added to 0x123456. Blue alone would reach 0x155, and
         // without a limit the carry would spill into green.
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
    // A fresh state for every row keeps one row's settings out of the next.
    RenderState r;
    c.set(r);
    const Pixel p = run_pixel(r, 0x123456, c.depth, c.oow, c.alpha);
    EXPECT_EQ(p.colour, c.colour) << c.what << std::hex << " got " << p.colour;
    // Not-a-number never compares equal, so EXPECT_EQ would fail even when the depth was left
    // alone.
    if (std::isnan(c.depth_after))
      EXPECT_TRUE(std::isnan(p.depth)) << c.what;
    else
      EXPECT_EQ(p.depth, c.depth_after) << c.what;
  }
}

TEST(PixelPipeline, HalfTransparentBlendingGivesAboutHalfOfEach) {
  RenderState r;
  // Only the colour comes from the constant. The alpha combine keeps its default, so blending uses
  // the vertex alpha 128 and not the constant's 0xFF, which would give pure red.
  r.colour_combine = {1, 0, 1, 0, false};
  r.constant_colour = 0xFFFF0000;  // red
  // Source factor 1 is the source alpha and destination factor 5 is one minus it: red keeps about
  // 255 * 128 / 255 = 128 and blue about 127. The tolerance of 1 leaves room for rounding.
  r.blend_source = 1;
  r.blend_destination = 5;
  const Pixel p = run_pixel(r, 0x0000FF, 0, 1, 128);  // over blue
  EXPECT_NEAR(static_cast<int>(p.colour >> 16), 128, 1);
  EXPECT_EQ(p.colour >> 8 & 0xFF, 0u);
  EXPECT_NEAR(static_cast<int>(p.colour & 0xFF), 127, 1);
}

TEST(PixelPipeline, TexelFetches) {
  TextureLevel row{std::vector<u32>(64), 64, 1};
  // Each texel holds its own column, so the value fetched tells which texel was chosen.
  for (u32 i = 0; i < 64; ++i) row.texels[i] = i;
  struct Nearest {
    float s;
    bool clamp;
    u32 texel;
  };
  // Coordinates round down before they wrap or clamp: -0.25 becomes column -1, which wraps to 63
  // or clamps to 0. 3e9 is a multiple of 64 and would wrap to 0 by plain arithmetic; the expected
  // 63 is what remains of the largest 32-bit integer, so huge values are limited before they wrap.
  // Not-a-number reads column 0.
  const Nearest nearest[] = {{-0.25f, false, 63}, {-0.25f, true, 0}, {64.5f, false, 0},
                             {64.5f, true, 63},   {3.99f, false, 3}, {nan, false, 0},
                             {3e9f, false, 63},   {-3e9f, false, 0}, {-3e9f, true, 0}};
  for (const Nearest& n : nearest)
    EXPECT_EQ(fetch_texel(row, n.s, 0.0f, false, n.clamp, false), n.texel) << n.s << " " << n.clamp;

  const u32 a = 0x10203040, b = 0xFFFFFFFF, c = 0x00000000, d = 0x80808080;
  const TextureLevel quad{{a, b, c, d}, 4, 1};
  // Texel centres lie at halves, so s = 0.25 falls a quarter texel left of texel 0's centre,
  // between texels -1 and 0. With t = 0.5 on the centre of the only row, nothing is mixed
  // vertically.
  EXPECT_EQ(fetch_texel(quad, 0.25f, 0.5f, true, true, false), a);  // clamped at the left edge: texel 0 twice
  // Mixes channel by channel with f parts of 256 from y and the rest from x, rounding down. A
  // channel cannot exceed 255, so nothing carries into its neighbour.
  const auto mix = [](u32 x, u32 y, u32 f) {
    u32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= (((x >> shift & 0xFF) * (256 - f) + (y >> shift & 0xFF) * f) >> 8) << shift;
    return out;
  };
  // 0.25 - 0.5 = -0.25 lies three quarters of the way from texel -1 to texel 0, hence 192 of 256
  // parts for a; wrapping turns texel -1 into d.
  EXPECT_EQ(fetch_texel(quad, 0.25f, 0.5f, true, false, false), mix(d, a, 192));  // wrapped: the last and the first
  EXPECT_EQ(fetch_texel(quad, 1.0f, 0.5f, true, false, false), mix(a, b, 128));
  // A literal beside the lambda, so that an error shared by mix and the fetch would still show.
  // The top channel, for instance, is (0x10 + 0xFF) / 2 = 135 = 0x87.
  EXPECT_EQ(fetch_texel(quad, 1.0f, 0.5f, true, false, false), 0x878F979Fu);

  const TextureLevel square{{a, b, c, d}, 2, 2};
  // The expected value mixes along s within each row and then mixes the two rows, rounding down at
  // each step.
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
  // Copied only after the random fill, so both frames start with the same bits.
  testing::RasterFrame general = shortcut;
  // The band is as high as the frame, so the split gives a single band. A band points into the
  // frame's own buffers, which is why the frame comes in by reference; it must outlive the band
  // and must not be resized.
  const auto band = [](testing::RasterFrame& f) {
    return split_bands(f.colour, f.depth, f.width, f.height, f.height, 1.0f)[0];
  };
  const BandJob shortcut_band = band(shortcut), general_band = band(general);

  // The triangles pile up in the same two frames, so later depth tests also meet depths that
  // earlier triangles wrote.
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
    // The alpha combine varies freely although the state must still qualify for the shortcut:
    // plain opaque texturing has no use for the resulting alpha.
    s.render.alpha_combine = {static_cast<u32>(rng() % 10), static_cast<u32>(rng() % 13), 0, 1, false};
    s.render.constant_colour = static_cast<u32>(rng());
    s.texture = testing::random_texture(rng, std::size_t{1} << (rng() % 7), true);
    const QueuedTriangle t = testing::random_triangle(rng, 0, 400.0f);
    const TriangleDraw draw{&s.render, &s.texture->levels[0], 1, 1};
    // Without this check a state that missed the shortcut would compare the general path with
    // itself and prove nothing.
    ASSERT_TRUE(plain_opaque_texturing(draw));
    draw_triangle_in_band(shortcut_band, s, t);
    draw_triangle_in_band(general_band, s, t, draw_span_general);
  }
  // Compares bits rather than values, so even the sign of a zero depth has to agree.
  EXPECT_EQ(std::memcmp(shortcut.colour.data(), general.colour.data(), shortcut.colour.size() * 4), 0);
  EXPECT_EQ(std::memcmp(shortcut.depth.data(), general.depth.data(), shortcut.depth.size() * 4), 0);
}

// ---- Whole pictures of every stage, pinned ----

// Random numbers from the generator's own output, the same with every
// standard library.
struct Dice {
  std::mt19937 rng;
  // n must not be 0, because it is the divisor. One number is taken from the generator per call,
  // which keeps the sequence predictable.
  u32 below(u32 n) { return static_cast<u32>(rng() % n); }
  bool coin() { return (rng() & 1) != 0; }
  // Dropping 8 bits leaves 24, which a float holds exactly; scaling by 2 to the power -24 gives a
  // fraction from 0 to just below 1.
  float uniform(float low, float high) { return low + (high - low) * static_cast<float>(rng() >> 8) * 0x1p-24f; }
  // The list must not be empty, since its size becomes the divisor in below().
  u32 pick(std::initializer_list<u32> values) { return values.begin()[below(static_cast<u32>(values.size()))]; }
};

// Which stages a scene draws with random settings; the others keep the
// state of a freshly opened Glide (plain opaque texturing for the shortcut).
enum Stages : u32 {
  depth_stage = 1,
  texture_stage = 2,
  chroma_stage = 4,
  alpha_stage = 8,  // alpha combine and alpha test
  colour_stage = 16,
  fog_stage = 32,
  blend_stage = 64,
  // Kept out of every_stage because it replaces the starting state instead of adding one more
  // random stage.
  shortcut_state = 128,
  every_stage = 127,
};

CombineUnit random_combine(Dice& d) {
  // Braced initialisers are evaluated from left to right, so the draws happen in field order on
  // every compiler. Reordering the fields or the list would change the pinned digests. 12 is in
  // the list as a function the pipeline does not know.
  return {d.pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 12}), d.below(14), d.below(3), d.below(4), d.coin()};
}

// A texture of power-of-two sides, not always square, with its levels down
// to 1 x 1 (or none at all), its texels from a few colours so that a chroma
// key can meet them.
std::shared_ptr<TextureLevels> pinned_texture(Dice& d, const u32 (&colours)[4]) {
  auto t = std::make_shared<TextureLevels>();
  // About one texture in twelve is present but has no levels, a case that has to draw as
  // untextured.
  if (d.below(12) == 0) return t;
  std::size_t w = std::size_t{1} << d.below(7), h = std::size_t{1} << d.below(7);
  const float longer = static_cast<float>(std::max(w, h));
  // The longer side gets scale 1 and the other its share: 64 by 16 gives 1 and 0.25.
  t->s_scale = static_cast<float>(w) / longer;
  t->t_scale = static_cast<float>(h) / longer;
  // Each side halves but stops at 1, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1. The exit
  // comes after the push, so the 1 x 1 level is included.
  for (;;) {
    TextureLevel level{std::vector<u32>(w * h), w, h};
    for (u32& texel : level.texels) texel = colours[d.below(4)];
    t->levels.push_back(std::move(level));
    if (w == 1 && h == 1) break;
    w = std::max<std::size_t>(w / 2, 1);
    h = std::max<std::size_t>(h / 2, 1);
  }
  return t;
}

RasterState pinned_state(Dice& d, u32 stages) {
  RasterState s;
  RenderState& r = s.render;
  // Assigns the whole render state, so it has to come before the random settings below or it would
  // wipe them out.
  if (stages & shortcut_state) r = testing::opaque_texturing();
  u32 colours[4];
  // Drawn whether or not a stage uses them. From here on the number and order of draws are part of
  // the pinned pictures: one draw more or less shifts everything that follows.
  for (u32& c : colours) c = static_cast<u32>(d.rng());
  if (stages & (texture_stage | shortcut_state)) {
    s.texture = pinned_texture(d, colours);
    r.bilinear = d.coin();
    r.clamp_s = d.coin();
    r.clamp_t = d.coin();
  }
  if (stages & (depth_stage | shortcut_state)) {
    r.depth_mode = d.below(3);
    // 8 lies above the last real function, 7, and so covers the case that always passes.
    r.depth_function = d.below(9);
    r.depth_mask = d.coin();
    r.colour_mask = d.below(5) != 0;
  }
  if (stages & chroma_stage) {
    r.chroma_key_on = d.coin();
    // Half the keys are one of the texture's four colours and the other half white, the colour an
    // untextured pixel is compared as.
    r.chroma_key = d.coin() ? colours[d.below(4)] | 0xFF000000u : 0x00FFFFFF;
  }
  if (stages & alpha_stage) {
    r.alpha_combine = random_combine(d);
    r.alpha_test_function = d.below(9);
    r.alpha_reference = d.uniform(0.0f, 255.0f);
  }
  if (stages & colour_stage) r.colour_combine = random_combine(d);
  // Both combine units read this one constant, so it is drawn once if either stage is on.
  if (stages & (alpha_stage | colour_stage)) r.constant_colour = static_cast<u32>(d.rng());
  if (stages & fog_stage) {
    r.fog_mode = d.below(8);
    r.fog_colour = static_cast<u32>(d.rng());
    for (u8& entry : r.fog_table) entry = static_cast<u8>(d.rng());
  }
  if (stages & blend_stage) {
    r.blend_source = d.pick({0, 1, 2, 3, 4, 5, 6, 7, 15, 9});
    r.blend_destination = d.pick({0, 1, 2, 3, 4, 5, 6, 7, 15, 9});
  }
  return s;
}

// Within 90 pixels of a point around the screen (some off it), colours a
// little outside 0 to 255 (iterated values are not limited before use), w
// from about 0.8 to 50, texture coordinates beyond the texture.
QueuedTriangle pinned_triangle(Dice& d, u32 state) {
  QueuedTriangle t;
  // The index of the triangle's state in the queue that holds both.
  t.state = state;
  const float x = d.uniform(-40.0f, 680.0f), y = d.uniform(-30.0f, 510.0f);
  for (RasterVertex& v : t.vertices) {
    // One value after another: the order of a call's arguments is the
    // compiler's choice.
    v.x = x + d.uniform(-90.0f, 90.0f);
    v.y = y + d.uniform(-90.0f, 90.0f);
    v.red = d.uniform(-20.0f, 275.0f);
    v.green = d.uniform(-20.0f, 275.0f);
    v.blue = d.uniform(-20.0f, 275.0f);
    v.alpha = d.uniform(-20.0f, 275.0f);
    v.oow = d.uniform(0.02f, 1.2f);
    // The attribute is the coordinate divided by w. Multiplying by the vertex's own oow, which
    // must therefore be drawn first, makes the coordinate come back as -300 to 600 after the
    // division.
    v.sow = d.uniform(-300.0f, 600.0f) * v.oow;
    v.tow = d.uniform(-300.0f, 600.0f) * v.oow;
  }
  return t;
}

// Takes the running hash as a parameter, so that several buffers can be chained into one digest.
// The product wraps at 64 bits by the rules of unsigned arithmetic. It reads the buffers as raw
// bytes, so the result depends on the machine's byte order.
u64 fnv1a(const void* data, std::size_t size, u64 hash) {
  const auto* bytes = static_cast<const u8*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

// Scenes of 150 random triangles, each with its own random state, over a
// frame of random colours and depths: the digest of the colours and depths
// they leave. The digests were taken from the portable pipeline before the
// eight-pixel routines came; any change to what a pixel gets shows.
TEST(PixelPipeline, PicturesOfEveryStageStayAsPinned) {
  struct Scene {
    const char* what;
    u32 stages;
    u32 scale;
    u64 digest;
  };
  const Scene scenes[] = {
      {"every stage", every_stage, 1, 0xe3e183a337594857},
      {"every stage at scale 2", every_stage, 2, 0x9a03afb5fcebf3df},
      {"depth", depth_stage, 1, 0x2280c8a5f7cc9b9d},
      {"texture fetches and chroma key", texture_stage | chroma_stage | colour_stage, 1, 0x30e5cb5dbecf25e0},
      {"alpha combine and test", alpha_stage | texture_stage, 1, 0xf589437cd037ced3},
      {"colour combine", colour_stage | texture_stage, 1, 0xaa48b9d3944f8258},
      {"fog", fog_stage | colour_stage, 1, 0x8b3f5a4d1a335588},
      {"blending", blend_stage | alpha_stage | texture_stage, 1, 0xd4d6aad44cfa4feb},
      {"plain opaque texturing", shortcut_state, 1, 0xea9829045a23e5c6},
  };
  u32 seed = 1;
  for (const Scene& scene : scenes) {
    // The seed follows the scene's place in the list, so new scenes belong at the end: one
    // inserted earlier would change the pictures of those after it.
    Dice d{std::mt19937(seed++)};
    testing::RasterFrame f = testing::make_raster_frame(scene.scale);
    for (std::size_t i = 0; i < f.colour.size(); ++i) {
      f.colour[i] = static_cast<u32>(d.rng()) & 0xFFFFFF;
      f.depth[i] = d.uniform(0.0f, 30.0f);
    }
    DrawQueue q;
    for (u32 i = 0; i < 150; ++i) {
      // The state is drawn before its triangle, and state i goes with triangle i. Swapping the two
      // lines would use up the random numbers in another order and change the digests.
      q.states.push_back(pinned_state(d, scene.stages));
      q.triangles.push_back(pinned_triangle(d, i));
    }
    // Kept so that the pixels changed can be counted below.
    const std::vector<u32> before = f.colour;
    WorkerPool pool = spawn_worker_pool(1);
    testing::draw_queue(f, q, pool);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += f.colour[i] != before[i];
    // Guards against a digest that pins an almost untouched frame: at scale 1 more than 30720 of
    // the 307200 pixels must differ.
    EXPECT_GT(changed, f.colour.size() / 10) << scene.what;
    const u64 digest =
        fnv1a(f.depth.data(), f.depth.size() * 4, fnv1a(f.colour.data(), f.colour.size() * 4, 0xCBF29CE484222325ull));
    EXPECT_EQ(digest, scene.digest) << scene.what << std::hex << ": 0x" << digest;
  }
}

// Where the processor has AVX2, the routines that work on eight pixels at a
// time leave the same bits as the portable pipeline: random states of every
// stage and of the shortcut, spans of every length.
TEST(PixelPipeline, EightPixelsAtATimeEqualOneAtATime) {
  // Without AVX2 there are no eight-pixel routines to compare, so the test is skipped rather than
  // passed.
  if (!span_drawing_uses_avx2()) GTEST_SKIP() << "this processor has no AVX2";
  Dice d{std::mt19937(77)};
  testing::RasterFrame wide = testing::make_raster_frame(1);
  for (std::size_t i = 0; i < wide.colour.size(); ++i) {
    wide.colour[i] = static_cast<u32>(d.rng());
    wide.depth[i] = d.uniform(0.0f, 30.0f);
  }
  testing::RasterFrame portable = wide;
  const auto band = [](testing::RasterFrame& f) {
    return split_bands(f.colour, f.depth, f.width, f.height, f.height, 1.0f)[0];
  };
  const BandJob wide_band = band(wide), portable_band = band(portable);
  for (int i = 0; i < 600; ++i) {
    // 200 of the 600 triangles take the shortcut's state and the other 400 random settings of
    // every stage.
    const RasterState s = pinned_state(d, i % 3 == 0 ? shortcut_state : every_stage);
    // The state index is unused here, since the state is handed over directly.
    const QueuedTriangle t = pinned_triangle(d, 0);
    draw_triangle_in_band(wide_band, s, t, draw_span);
    draw_triangle_in_band(portable_band, s, t, draw_span_portable);
  }
  std::size_t differing = 0;
  for (std::size_t i = 0; i < wide.colour.size(); ++i)
    differing +=
        wide.colour[i] != portable.colour[i] || std::memcmp(&wide.depth[i], &portable.depth[i], sizeof(float)) != 0;
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace recomp
